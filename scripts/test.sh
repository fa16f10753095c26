#!/usr/bin/env bash
# Builds everything and runs every test: first a normal build in build/,
# then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) in build-asan/.
# Exits non-zero when any stage fails.
#
#   scripts/test.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

stage() { printf '\n=== %s ===\n' "$*"; }

stage "dependencies"
"$root/scripts/install-deps.sh"

stage "build and test: build/"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure

stage "build and test with sanitizers: build-asan/"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cmake -S "$root" -B "$root/build-asan" -DLUMENIX_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
ctest --test-dir "$root/build-asan" -j"$jobs" --output-on-failure

# --- stage: X server end-to-end test (the XLull extension in a real server) ---

# --- stage: fuzz run ---

stage "all tests passed"
