#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang and runs each for the
# given number of seconds (default 60), as many at once as there are cores.
# Prints every harness's final statistics; exits non-zero when any harness
# found a crash, a leak or a hang, naming the input that reproduces it.
#
#   scripts/fuzz.sh [SECONDS]
#
# Reproduce a finding with:  build-fuzz/fuzz_<harness> <reproducer file>
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMENIX_FUZZ_BUILD:-$root/build-fuzz}"

# clang with the libFuzzer and sanitizer runtimes.
# shellcheck source=../fuzz/toolchain.sh
source "$root/fuzz/toolchain.sh"
fuzz_args "$@"
seconds="$fuzz_seconds"
fuzz_toolchain

# LUMENIX_WERROR=ON in the environment (CI) fails the build on a warning.
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMENIX_WERROR="${LUMENIX_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; exit 1; }

harnesses=()
for bin in "$build"/fuzz_*; do
  [ -x "$bin" ] && [ -f "$bin" ] && harnesses+=("$(basename "$bin" | sed 's/^fuzz_//')")
done
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz: no harness was built" >&2
  exit 1
fi

# Scratch server homes of the runs live on tmpfs and go when we do.
scratch="$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )/lumenix-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export LUMENIX_FUZZ_TMP="$scratch"
fuzz_sanitizers

run_one() {
  local name="$1"
  local corpus="$build/corpus/$name" artifacts="$build/artifacts/$name"
  local args=(-max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048
              -print_final_stats=1 -artifact_prefix="$artifacts/")
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  [ -f "$root/fuzz/dict/$name.dict" ] && args+=(-dict="$root/fuzz/dict/$name.dict")
  local seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  # New inputs go to the first directory; the seeds in the tree stay as they are.
  "$build/fuzz_$name" "${args[@]}" "$corpus" "${seeds[@]}" >"$build/logs/$name.log" 2>&1
}

jobs_max="$(nproc)"
declare -A status
pids=()
for name in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  run_one "$name" &
  pids+=("$!:$name")
done

failed=0
for entry in "${pids[@]}"; do
  pid="${entry%%:*}" name="${entry#*:}"
  if wait "$pid"; then status[$name]=0; else status[$name]=$?; fi
done

echo "fuzz: ${#harnesses[@]} harnesses, ${seconds}s each"
for name in "${harnesses[@]}"; do
  log="$build/logs/$name.log"
  final="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "${status[$name]}" -eq 0 ]; then
    printf 'fuzz %-12s ok      executions %-10s %s\n' "$name" "${execs:-?}" "$final"
  else
    failed=1
    printf 'fuzz %-12s FAILED  executions %-10s %s\n' "$name" "${execs:-?}" "$final"
    grep -E 'ERROR: |SUMMARY: |fuzz target: |runtime error: ' "$log" | head -n 5 | sed 's/^/    /'
    reproducer="$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)"
    echo "    reproducer: ${reproducer:-none written, see $log}"
    echo "    full log:   $log"
  fi
done
exit "$failed"
