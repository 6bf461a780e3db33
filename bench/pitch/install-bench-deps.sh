#!/usr/bin/env bash
# The pitch benchmark's packages: FluidSynth and its General MIDI sound font to
# render guitar notes, aubio for the reference trackers, and a second, unrelated sound
# font (TimGM6mb) to check the figures on guitars the tracker was not tuned on.
exec "$(dirname "$0")/../../scripts/install-deps.sh" fluidsynth fluid-soundfont-gm timgm6mb-soundfont libaubio-dev
