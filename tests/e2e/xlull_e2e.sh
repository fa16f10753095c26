#!/usr/bin/env bash
# The XLull extension inside a real X.Org server, started headless by
# `lumenix xserver`: the server lists it, clients of both byte orders get
# their replies, the idle time follows real input and agrees with
# MIT-SCREEN-SAVER's, a wrong length gets BadLength, and the server stops
# cleanly. The server is stopped whatever happens to the checks.
#
#   tests/e2e/xlull_e2e.sh PATH/TO/lumenix
#
# Exits 77 (skipped) when the X server, its tools or the X.Org module are
# missing; with LUMENIX_E2E_REQUIRED=1 that is a failure instead.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lumenix="$(realpath "${1:?usage: xlull_e2e.sh PATH/TO/lumenix}")"
build="$(dirname "$lumenix")"

skip() {
  if [ "${LUMENIX_E2E_REQUIRED:-0}" = 1 ]; then
    echo "xlull e2e: cannot run: $* (scripts/install-deps.sh installs what it needs)" >&2
    exit 1
  fi
  echo "xlull e2e: skipped: $*"
  exit 77
}
[ -x /usr/lib/xorg/Xorg ] || command -v Xorg >/dev/null || skip "no X.Org server installed"
[ -f "$build/modules/xorg/libxlull.so" ] || skip "the X.Org module was not built (no xserver-xorg-dev)"
for tool in xdpyinfo xdotool xprintidle; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || skip "python3-xlib is not installed"

work="$(mktemp -d /tmp/lumenix-e2e.XXXXXX)"
server=""
failed=0
passed=0

# Bounded wait: until the command succeeds, at most $1 tenths of a second.
wait_for() {
  local tenths="$1"
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
running() { kill -0 "$1" 2>/dev/null; }
stopped() { ! running "$1"; }

stop_server() {
  if [ -n "$server" ] && running "$server"; then
    kill -TERM "$server" 2>/dev/null || true
    # lumenix gives the X server 10 s before it kills it; the X server
    # also ends when lumenix dies.
    wait_for 150 stopped "$server" || kill -KILL "$server" 2>/dev/null || true
  fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

check() {
  local name="$1"
  shift
  if "$@"; then
    echo "ok - $name"
    passed=$((passed + 1))
  else
    echo "not ok - $name"
    failed=$((failed + 1))
  fi
}

# --- a server in the background, until SIGTERM ---
"$lumenix" xserver >"$work/display" 2>"$work/xserver.err" &
server=$!
if ! wait_for 400 test -s "$work/display"; then
  echo "not ok - lumenix xserver starts the X server and prints its display"
  cat "$work/xserver.err" >&2
  exit 1
fi
display="$(cat "$work/display")"
number="${display#:}"
echo "ok - lumenix xserver runs an X server on $display"
passed=$((passed + 1))
export DISPLAY="$display"

timeout 30 xdpyinfo -queryExtensions >"$work/xdpyinfo" 2>&1 || true
check "xdpyinfo -queryExtensions lists XLull" grep -Eq '^[[:space:]]+XLull[[:space:]]+\(opcode: [0-9]+\)' "$work/xdpyinfo"

if timeout 120 /usr/bin/python3 "$here/xlull_check.py" >"$work/check.out" 2>&1; then
  python_ok=true
else
  python_ok=false
fi
cat "$work/check.out"
passed=$((passed + $(grep -c '^ok - ' "$work/check.out" || true)))
failed=$((failed + $(grep -c '^not ok - ' "$work/check.out" || true)))
$python_ok || grep -q '^not ok - ' "$work/check.out" || {
  echo "not ok - the client checks ran to their end"
  failed=$((failed + 1))
}

# lumenix idle against xprintidle, two programs one after the other.
sleep 0.5
ours="$(timeout 10 "$lumenix" idle --display "$display" || echo -1)"
theirs="$(timeout 10 xprintidle || echo -1)"
close_enough() { [ "$ours" -ge 500 ] && [ "$theirs" -ge 0 ] && [ $((ours > theirs ? ours - theirs : theirs - ours)) -le 250 ]; }
check "lumenix idle ($ours ms) agrees with xprintidle ($theirs ms)" close_enough

# SIGTERM stops lumenix, the X server with it, and frees the display.
kill -TERM "$server"
if wait_for 150 stopped "$server"; then
  wait "$server" && status=0 || status=$?
  check "SIGTERM ends lumenix xserver with status 0 (got $status)" [ "$status" -eq 0 ]
else
  check "SIGTERM ends lumenix xserver within 15 s" false
fi
gone() { [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; }
check "the X server on $display is gone with its socket and lock" wait_for 50 gone
server=""

no_server() { ! timeout 10 "$lumenix" idle --display "$display" 2>"$work/idle.err" && grep -q "cannot connect to X display $display" "$work/idle.err"; }
check "lumenix idle without a server says it cannot connect" no_server

# --- a server for one command: its status comes back, the server goes ---
set +e
timeout 120 "$lumenix" xserver -- sh -c 'xdpyinfo -queryExtensions | grep -q "XLull" && exit 7' \
  2>"$work/xserver2.err"
status=$?
set -e
check "lumenix xserver -- CMD runs CMD in the server and returns its status (got $status)" [ "$status" -eq 7 ]
number2="$(sed -n 's/^lumenix: X server on :\([0-9]*\)$/\1/p' "$work/xserver2.err")"
gone2() { [ -n "$number2" ] && [ ! -e "/tmp/.X11-unix/X$number2" ] && [ ! -e "/tmp/.X$number2-lock" ]; }
check "and stops that server afterwards" wait_for 50 gone2

if [ "$failed" -ne 0 ]; then
  echo "xlull e2e: $failed of $((passed + failed)) checks FAILED"
  exit 1
fi
echo "xlull e2e: all $passed checks passed"
