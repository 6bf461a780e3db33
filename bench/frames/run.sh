#!/usr/bin/env bash
# The game screen's frame cost at phone and tablet size, with the software
# renderer offscreen and with OpenGL (Mesa) under Xvfb.
# Usage: bench/frames/run.sh BUILD_DIR [FRAMES]
set -euo pipefail
build=$(realpath "${1:?usage: run.sh BUILD_DIR [FRAMES]}")
frames=${2:-900}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/frames/bench_frames"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
echo "renderer               size    frames  mean ms   p50 ms   p99 ms   max ms  CPU s/s"
for size in phone tablet; do
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$bench" "$size" "software, offscreen" "$frames" 2>/dev/null | tail -1 \
    || echo "software, offscreen    $size: the run failed"
  "$here/../../scripts/e2e-run.sh" "$bench" "$size" "OpenGL (Mesa), Xvfb" "$frames" 2>/dev/null | tail -1 \
    || echo "OpenGL (Mesa), Xvfb    $size: the run failed"
done
