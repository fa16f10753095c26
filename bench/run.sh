#!/usr/bin/env bash
# Builds the benchmarks and runs every one of them, printing the figures of
# bench/README.md as Markdown, measured in this one run:
#   - instructions (callgrind) of `lumenix check` on a configuration of
#     nine screens and of `lumenix vdif dump` of the bundled VGA monitor;
#   - the reader's instructions per byte scanned (bench/reader_cost.py);
#   - the setup tool's start on 1000 boards and 500 monitors, cold and warm,
#     against cat and find, and on 10,000 of each, ten and twenty times what
#     the catalogs hold (bench/catalog/measure.py);
#   - bytes per list move on xterm-256color against the minimum and dialog
#     (bench/terminal/measure.py);
#   - the Google Benchmark programs bench/*_bench.cpp.
# Not run by CI or the test suite: timings belong here, not in tests.
#
#   bench/run.sh [ROUNDS]     (catalog rounds, default 15)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMENIX_BENCH_BUILD:-$root/build}"
rounds="${1:-15}"

"$root/scripts/install-deps.sh" >&2
command -v valgrind >/dev/null || { echo "bench: valgrind is needed" >&2; exit 1; }
cmake -S "$root" -B "$build" -DLUMENIX_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

scratch="$(mktemp -d /tmp/lumenix-bench.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

# Instructions of one command, as callgrind counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" "$@" \
    >/dev/null 2>"$scratch/callgrind.err" || true
  sed -n 's/.*Collected : //p' "$scratch/callgrind.err"
}

"$build/bench/reader_bench" --configuration "$scratch/nine.ini"
check=$(instructions "$build/lumenix" --config "$scratch/nine.ini" check)
dump=$(instructions "$build/lumenix" vdif dump "$root/share/monitors/ibm/vga.vda")

echo "## Reader"
echo
echo "| command | instructions |"
echo "|---|---|"
echo "| \`lumenix --config nine.ini check\` (9 screens, bundled VGA files) | $check |"
echo "| \`lumenix vdif dump share/monitors/ibm/vga.vda\` | $dump |"
echo
echo '```'
python3 "$root/bench/reader_cost.py" "$build"
echo '```'
echo
echo "## Setup tool start on full catalogs"
echo
echo '```'
python3 "$root/bench/catalog/measure.py" --build "$build" --rounds "$rounds"
echo '```'
echo
echo "## Setup tool start past the catalogs' capacity"
echo
echo '```'
python3 "$root/bench/catalog/measure.py" --build "$build" --rounds "$rounds" \
  --boards 10000 --monitors 10000
echo '```'
echo
echo "## Bytes per move on a slow terminal"
echo
echo '```'
python3 "$root/bench/terminal/measure.py" --build "$build"
echo '```'
echo
echo "## Google Benchmark programs"
echo
echo '```'
for bench in "$build"/bench/*_bench; do
  [ -x "$bench" ] || continue
  "$bench" --benchmark_min_time=0.2 2>/dev/null | sed -n '/^Benchmark/,$p'
done
echo '```'
