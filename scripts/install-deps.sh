#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tonewise
# needs, and any further packages named as arguments (the benchmarks' own).
# Quick when nothing is missing: only absent packages reach apt-get.
set -euo pipefail

packages=(
  # build
  cmake make g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev libgl-dev libvulkan-dev libxkbcommon-dev libfftw3-dev libsndfile1-dev
  # run
  qt6-qpa-plugins qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtqml-workerscript qml6-module-qtqml-models fonts-dejavu-core
  # the trophies are SVG; the results card's stars are a colour emoji
  libqt6svg6 fonts-noto-color-emoji
  # tests and headless runs
  qml6-module-qttest xvfb xauth libgl1-mesa-dri
  # the virtual microphone and the guitar notes the audio tests render
  pulseaudio pulseaudio-utils fluidsynth fluid-soundfont-gm
  # reminders (session bus, notification daemon) and the support mail handler query
  dbus-daemon dunst xdg-utils
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
