#!/usr/bin/env bash
# Builds everything and runs every test: first a normal build in build/,
# then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) in build-asan/.
# A stage whose tests fail does not stop the later ones; the script exits
# non-zero when any stage failed, and a build that fails stops it at once.
# The X server end-to-end tests run once, in stages of their own that fail
# when they cannot run; the ctest runs leave them out (label e2e).
#
#   scripts/test.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

stage() { printf '\n=== %s ===\n' "$*"; }
failed=()
# Runs one stage's tests; records the stage when they fail.
tests() {
  local name=$1
  shift
  "$@" || failed+=("$name")
}

stage "dependencies"
"$root/scripts/install-deps.sh"

# Every build here fails on a compiler warning.
export LUMENIX_WERROR=ON

stage "build and test: build/"
# Benchmarks are built (not run) so they keep compiling.
cmake -S "$root" -B "$root/build" -DLUMENIX_BENCH=ON -DLUMENIX_WERROR=ON >/dev/null
cmake --build "$root/build" -j"$jobs"
tests "tests in build/" ctest --test-dir "$root/build" -j"$jobs" --output-on-failure -LE e2e

stage "build and test with sanitizers: build-asan/"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cmake -S "$root" -B "$root/build-asan" -DLUMENIX_SANITIZE=ON -DLUMENIX_WERROR=ON >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
tests "tests in build-asan/" ctest --test-dir "$root/build-asan" -j"$jobs" --output-on-failure -LE e2e

# --- stage: X server end-to-end test (the XLull extension in a real server) ---
stage "X server end-to-end test: XLull in a real X.Org server"
tests "X server end-to-end test" env LUMENIX_E2E_REQUIRED=1 bash "$root/tests/e2e/xlull_e2e.sh" "$root/build/lumenix"
stage "X server end-to-end test: configurations run in a real X.Org server"
tests "configurations in X.Org" env LUMENIX_E2E_REQUIRED=1 bash "$root/tests/e2e/xorg_e2e.sh" "$root/build/lumenix"

# --- stage: the reader's harness finds planted value faults ---
stage "fuzz: planted faults in the reader, each found from the seeds"
tests "planted faults" bash "$root/fuzz/planted_faults.sh" 60

# --- stage: fuzz run ---
stage "fuzz: every harness for 60 s"
tests "fuzz run" bash "$root/scripts/fuzz.sh" 60

if [ ${#failed[@]} -gt 0 ]; then
  stage "FAILED: ${failed[*]}"
  exit 1
fi
stage "all tests passed"
