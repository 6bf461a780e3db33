#!/usr/bin/env bash
# Installs the Debian packages the pitch benchmark needs: FluidSynth and its General MIDI
# sound font to render guitar notes, and aubio as the reference trackers.
# Quick when nothing is missing: only absent packages reach apt-get.
set -euo pipefail

packages=(fluidsynth fluid-soundfont-gm libaubio-dev pkg-config)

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
