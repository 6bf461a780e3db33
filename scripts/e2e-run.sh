#!/usr/bin/env bash
# Runs a command on a private X server with OpenGL (Mesa's software renderer),
# the only headless set-up that draws everything a player sees.
set -euo pipefail
unset QT_QUICK_BACKEND
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1920x1440x24 +extension GLX" "$@"
