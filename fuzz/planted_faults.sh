#!/usr/bin/env bash
# Shows that the reader's fuzz harness finds faults that change values
# without crashing. Each patch in fuzz/planted/ plants one such fault in the
# reader; for each, a scratch copy of the sources gets the patch, the reader
# harness is built from it, and it runs from the seeds alone (no dictionary,
# no earlier corpus) with a fixed -seed. Every fault must be stopped by the
# harness's own checks (a "fuzz target:" line, not a sanitizer report)
# within the time given. The unchanged harness must pass every seed first.
#
#   fuzz/planted_faults.sh [SECONDS]      (default 60 per fault)
#
# Builds happen one after another in one scratch build (after the first,
# each rebuilds the reader alone); the runs go in parallel, one a core.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=toolchain.sh
source "$root/fuzz/toolchain.sh"
fuzz_args "$@"
seconds="$fuzz_seconds"
fuzz_toolchain

mapfile -t patches < <(find "$root/fuzz/planted" -name '*.patch' | sort)
if [ ${#patches[@]} -eq 0 ]; then
  echo "planted faults: no patch in fuzz/planted" >&2
  exit 1
fi

scratch="$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )/lumenix-planted.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
src="$scratch/src"
mkdir -p "$src" "$scratch/bin" "$scratch/logs"
# The sources the fuzz project builds from: everything but build trees.
for entry in "$root"/*; do
  case "$(basename "$entry")" in
    build*) ;;
    *) cp -r "$entry" "$src/" ;;
  esac
done
export LUMENIX_FUZZ_TMP="$scratch/tmp"
fuzz_sanitizers

build() {
  cmake --build "$scratch/build" -j"$(nproc)" --target fuzz_reader >"$scratch/logs/build.log" 2>&1 || {
    tail -n 40 "$scratch/logs/build.log" >&2
    return 1
  }
}

echo "planted faults: building the reader harness"
CC=clang CXX=clang++ cmake -S "$src/fuzz" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMENIX_WERROR="${LUMENIX_WERROR:-OFF}" \
  >"$scratch/logs/configure.log" 2>&1 || { cat "$scratch/logs/configure.log" >&2; exit 1; }
build
seeds="$src/fuzz/corpus/reader"
mkdir -p "$scratch/none"
if ! "$scratch/build/fuzz_reader" -runs=0 "$scratch/none" "$seeds" >"$scratch/logs/unchanged.log" 2>&1; then
  echo "planted faults: the unchanged reader fails the harness on a seed:" >&2
  grep -E 'fuzz target: |ERROR: ' "$scratch/logs/unchanged.log" >&2 || tail -n 20 "$scratch/logs/unchanged.log" >&2
  exit 1
fi
echo "planted faults: the unchanged reader passes every seed"

names=()
for patch in "${patches[@]}"; do
  name="$(basename "$patch" .patch)"
  patch -s -p1 -d "$src" <"$patch" || { echo "planted faults: $name does not apply" >&2; exit 1; }
  build
  cp "$scratch/build/fuzz_reader" "$scratch/bin/$name"
  patch -s -R -p1 -d "$src" <"$patch"
  names+=("$name")
done

# One run: its log, and the seconds it took in a file of its own.
run() {
  local name="$1" start
  local corpus="$scratch/corpus/$name" artifacts="$scratch/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  start="$(date +%s%N)"
  "$scratch/bin/$name" -seed=1 -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$scratch/logs/$name.log" 2>&1 || true
  echo $((($(date +%s%N) - start) / 1000000)) >"$scratch/logs/$name.ms"
}

echo "planted faults: running ${#names[@]} faulty harnesses, at most ${seconds}s each"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  run "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  log="$scratch/logs/$name.log"
  stop="$(grep -m1 '^fuzz target: ' "$log" || true)"
  ms="$(cat "$scratch/logs/$name.ms")"
  if [ -n "$stop" ] && [ "$ms" -le $((seconds * 1000)) ]; then
    printf 'planted %-22s found after %5d ms: %s\n' "$name" "$ms" "${stop:0:150}"
  else
    failed=1
    printf 'planted %-22s NOT FOUND within %ss\n' "$name" "$seconds"
    grep -E 'ERROR: |SUMMARY: |runtime error: |^#[0-9]+ *DONE' "$log" | head -n 5 | sed 's/^/    /' || true
  fi
done
exit "$failed"
