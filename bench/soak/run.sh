#!/usr/bin/env bash
# Runs bench_soak against a private virtual microphone: bench/soak/run.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: bench/soak/run.sh BUILD_DIR}")
root=$(cd "$(dirname "$0")/../.." && pwd)
mic=$(mktemp -d)
trap '"$root/scripts/virtual-mic.sh" stop "$mic"; rm -rf "$mic"' EXIT
"$root/scripts/virtual-mic.sh" start "$mic"
PULSE_SERVER="unix:$mic/native" TONEWISE_VIRTUAL_MIC="$mic" QT_QPA_PLATFORM=offscreen "$build/bench/soak/bench_soak"
