#!/usr/bin/env bash
# clang and its sanitizer runtimes (libFuzzer among them), for `make fuzz`.
exec "$(dirname "$0")/../scripts/install-deps.sh" clang libclang-rt-14-dev
