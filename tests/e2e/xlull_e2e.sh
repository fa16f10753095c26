#!/usr/bin/env bash
# The XLull extension inside a real X.Org server, started headless by
# `lumenix xserver`: the server lists it, clients of both byte orders get
# their replies, the idle time follows real input and agrees with
# MIT-SCREEN-SAVER's, a wrong length gets BadLength, and the server ends
# with its socket gone, also when it has to be killed. The servers are
# stopped whatever happens to the checks.
#
#   tests/e2e/xlull_e2e.sh PATH/TO/lumenix
#
# Exits 77 (skipped) when the X server, its tools or the X.Org module are
# missing; with LUMENIX_E2E_REQUIRED=1 that is a failure instead.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lumenix="$(realpath "${1:?usage: xlull_e2e.sh PATH/TO/lumenix}")"
build="$(dirname "$lumenix")"

e2e_name="xlull e2e"
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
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
# A process that has ended but was not reaped yet counts as ended.
running() { local state; state="$(ps -o stat= -p "$1" 2>/dev/null)" && [ -n "$state" ] && [ "${state#Z}" = "$state" ]; }
stopped() { ! running "$1"; }
# The X server that lumenix xserver $1 started: its one child.
xorg_of() { ps -o pid= --ppid "$1" 2>/dev/null | tr -d ' ' | head -n 1; }
socket_of() { echo "/tmp/.X11-unix/X$1"; }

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
xorg="$(xorg_of "$server")"
check "the X server runs as a process of its own (pid ${xorg:-none}) with its socket $(socket_of "$number")" \
  test -n "$xorg" -a -S "$(socket_of "$number")"
# A lock file, should this server make one, must go with it too.
lock="/tmp/.X$number-lock"
[ -e "$lock" ] && had_lock=true || had_lock=false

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

# lumenix idle against xprintidle: xprintidle runs between two runs of
# lumenix idle, so its answer lies between theirs.
sleep 0.5
before="$(timeout 10 "$lumenix" idle --display "$display" || echo -1)"
theirs="$(timeout 10 xprintidle || echo -1)"
after="$(timeout 10 "$lumenix" idle --display "$display" || echo -1)"
bracketed() { [ "$before" -ge 0 ] && [ "$before" -le "$theirs" ] && [ "$theirs" -le "$after" ]; }
check "xprintidle ($theirs ms) lies between two runs of lumenix idle ($before, $after ms)" bracketed

# SIGTERM stops lumenix, the X server with it, and frees the display.
kill -TERM "$server"
if wait_for 150 stopped "$server"; then
  wait "$server" && status=0 || status=$?
  check "SIGTERM ends lumenix xserver with status 0 (got $status)" [ "$status" -eq 0 ]
else
  check "SIGTERM ends lumenix xserver within 15 s" false
fi
# The server's end: its process is gone, and so is its socket (and the
# lock file, if it made one).
gone() { stopped "$xorg" && [ ! -e "$(socket_of "$number")" ] && { ! $had_lock || [ ! -e "$lock" ]; }; }
check "the X server process $xorg has ended and its socket is gone" wait_for 50 gone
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
gone2() { [ -n "$number2" ] && [ ! -e "$(socket_of "$number2")" ]; }
check "and stops that server afterwards" wait_for 50 gone2

# --- a server that has to be killed: lumenix removes its socket ---
# The X server is stopped (SIGSTOP), so it cannot act on SIGTERM; lumenix
# waits its 10 s and kills it, and then the socket is lumenix's to remove.
"$lumenix" xserver >"$work/display3" 2>"$work/xserver3.err" &
server=$!
if wait_for 400 test -s "$work/display3"; then
  number3="$(sed 's/^://' "$work/display3")"
  xorg3="$(xorg_of "$server")"
  kill -STOP "$xorg3"
  kill -TERM "$server"
  wait_for 300 stopped "$server" || true
  killed_gone() { stopped "$xorg3" && [ ! -e "$(socket_of "$number3")" ]; }
  check "a server killed after 10 s leaves no socket behind" wait_for 50 killed_gone
  # Whatever the check found, the dead server's socket goes.
  stopped "$xorg3" && rm -f "$(socket_of "$number3")"
else
  check "lumenix xserver starts a third server" false
  cat "$work/xserver3.err" >&2
fi
stop_server
server=""

# --- a server that dies by itself: lumenix says so and removes its socket ---
"$lumenix" xserver >"$work/display4" 2>"$work/xserver4.err" &
server=$!
if wait_for 400 test -s "$work/display4"; then
  number4="$(sed 's/^://' "$work/display4")"
  xorg4="$(xorg_of "$server")"
  kill -KILL "$xorg4"
  if wait_for 150 stopped "$server"; then
    wait "$server" && status=0 || status=$?
  else
    status=none
  fi
  died_gone() { [ "$status" = 1 ] && grep -q "ended by itself" "$work/xserver4.err" && [ ! -e "$(socket_of "$number4")" ]; }
  check "a server that died ends lumenix xserver with status 1 (got $status), its socket removed" died_gone
  rm -f "$(socket_of "$number4")"
else
  check "lumenix xserver starts a fourth server" false
  cat "$work/xserver4.err" >&2
fi
stop_server
server=""

if [ "$failed" -ne 0 ]; then
  echo "xlull e2e: $failed of $((passed + failed)) checks FAILED"
  exit 1
fi
echo "xlull e2e: all $passed checks passed"
