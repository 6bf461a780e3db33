#!/usr/bin/env bash
# A private PulseAudio server whose default source is a pipe, for tests that
# need a microphone on a machine without one.
#
#   virtual-mic.sh start DIR    start the server; DIR/native is its socket and
#                               DIR/mic.fifo takes float32 mono 48 kHz samples
#   virtual-mic.sh stop DIR     stop it
#   virtual-mic.sh unplug DIR   remove the pipe source, as if the microphone were unplugged
#   virtual-mic.sh plug DIR     bring it back as the default source
#
# Clients reach it with PULSE_SERVER=unix:DIR/native. The pipe has no clock:
# writers pace the samples in real time, and without a writer it yields nothing.
set -euo pipefail

command=${1:?usage: virtual-mic.sh start|stop|unplug|plug DIR}
dir=$(realpath -m "${2:?usage: virtual-mic.sh start|stop|unplug|plug DIR}")
export PULSE_SERVER="unix:$dir/native"
export PULSE_RUNTIME_PATH="$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime"
source_args="source_name=tonewise_mic file=$dir/mic.fifo format=float32le rate=48000 channels=1"

plug() {
  pactl load-module module-pipe-source $source_args >/dev/null
  pactl set-default-source tonewise_mic
}

case "$command" in
start)
  "$0" stop "$dir" 2>/dev/null || true
  mkdir -p "$dir/runtime"
  chmod 700 "$dir/runtime"
  # -n: no default script (as root it would try the system-wide set-up).
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=file:"$dir/pulseaudio.log" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    -L "module-null-sink sink_name=tonewise_silence" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/pulseaudio.pid"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "virtual-mic: PulseAudio did not start; see $dir/pulseaudio.log" >&2; exit 1; }
  plug
  ;;
stop)
  if [ -f "$dir/pulseaudio.pid" ]; then
    pid=$(cat "$dir/pulseaudio.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/pulseaudio.pid"
  fi
  ;;
unplug)
  pactl unload-module module-pipe-source
  ;;
plug)
  plug
  ;;
*)
  echo "usage: virtual-mic.sh start|stop|unplug|plug DIR" >&2
  exit 2
  ;;
esac
