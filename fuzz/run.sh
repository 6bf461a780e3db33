#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (float-cast-overflow included) and runs each for
# FUZZ_SECONDS (60 by default), starting from the committed seeds in
# fuzz/corpus/<target>. New inputs go to build-fuzz/corpus/<target>, crashes
# to build-fuzz/findings/<target>; the run fails on the first finding.
#
#   fuzz/run.sh [TARGET...]     default: every target
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz/install-fuzz-deps.sh

build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings pending audiofile pitchtracker)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTONEWISE_FUZZ=ON -DTONEWISE_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" \
      2>"$build/fuzz_$target.log"; then
    echo "fuzz_$target found a fault; see $build/fuzz_$target.log and $findings" >&2
    tail -n 40 "$build/fuzz_$target.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz_$target.log" | tr '\n' ' '
    echo
  fi
done
exit $status
