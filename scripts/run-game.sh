#!/usr/bin/env bash
# Starts the game, or says how to when there is no display to show it on.
set -euo pipefail
binary=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Tonewise needs a display to show its window; without one, run it under Xvfb: xvfb-run -a make run" >&2
  exit 1
fi
exec "$binary"
