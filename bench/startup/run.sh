#!/usr/bin/env bash
# Starts the application RUNS times (default 10) under Xvfb with OpenGL,
# listening to a private virtual microphone, and prints each run and the
# medians. Usage: bench/startup/run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(realpath "${1:?usage: run.sh BUILD_DIR [RUNS]}")
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
mic=$(mktemp -d)
home=$(mktemp -d)
trap '"$here/../../scripts/virtual-mic.sh" stop "$mic"; rm -rf "$mic" "$home"' EXIT
"$here/../../scripts/virtual-mic.sh" start "$mic"
export PULSE_SERVER="unix:$mic/native" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

results=$(mktemp)
echo "run  to-main  app-built  first-frame  first-audio-start  later-start  peak-RSS"
echo "     ms       ms         ms           ms (main thread)   ms           MiB"
for i in $(seq "$runs"); do
  line=$("$here/../../scripts/e2e-run.sh" "$build/bench/startup/bench_startup" 2>/dev/null | tail -1)
  echo "$line" >>"$results"
  printf '%-4s %s\n' "$i" "$line"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'median'
for column in 1 2 3 4 5 6; do
  printf ' %s' "$(cut -d' ' -f"$column" "$results" | median)"
done
printf '\n'
rm -f "$results"
