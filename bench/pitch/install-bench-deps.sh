#!/usr/bin/env bash
# The pitch benchmark's packages: FluidSynth and its General MIDI sound font to
# render guitar notes, and aubio for the reference trackers.
exec "$(dirname "$0")/../../scripts/install-deps.sh" fluidsynth fluid-soundfont-gm libaubio-dev
