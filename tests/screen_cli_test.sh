#!/bin/bash
# lumenix check and the screens: the bundled home sets its VGA screen up and
# shows its modes as Modelines; a screen naming a missing monitor is reported,
# falls back to the VGA monitor and makes check exit 1.
# Usage: screen_cli_test.sh LUMENIX_BINARY
set -u
lumenix=$1
data=$(cd "$(dirname "$0")" && pwd)/data/screen
work=$(mktemp -d /tmp/lumenix_screen_cli_XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

expect_in() { # what file
    grep -qF -- "$1" "$2" || fail "expected in $(basename "$2"): $1"
}

# Runs lumenix with the arguments, output to $work/out and the log to
# $work/log, and fails unless it exits with the expected status.
run() { # status what args...
    local expected=$1 what=$2
    shift 2
    "$lumenix" "$@" >"$work/out" 2>"$work/log"
    local status=$?
    [ $status -eq "$expected" ] || fail "check $what exited $status, not $expected"
}

# The bundled home, found next to the executable.
run 0 "on the bundled home" check
expect_in 'Modeline "640x480" 25.175 640 656 752 800 480 490 492 525 -hsync -vsync' "$work/out"
expect_in 'driver               vga, screen 0' "$work/out"
[ -s "$work/log" ] && fail "a clean check logged: $(cat "$work/log")"
expect_in 'Configuration OK.' "$work/out"

# With --debug the board line and the debug line of every mode go to the log.
run 0 "with --debug" --debug check
expect_in 'vga,0: IBM VGA,VGA DAC (256k, [25.175,28.322MHz])' "$work/log"
expect_in '25175: 100 80 80 20 82 12  -  525 480 480 45 490 2' "$work/log"

# A monitor that is not there: its message, the VGA monitor in its place, and
# no board, so the screen cannot be set up.
cat >"$work/missing.ini" <<'EOF'
[SCREEN]
    MONITOR = "nosuch/monitor.vda";
    DEPTH = 4;
    [RESOLUTIONS] 640x480;
EOF
run 1 "with a missing monitor" --config "$work/missing.ini" check
expect_in 'Failed to open VDIF file "nosuch/monitor.vda".' "$work/log"
expect_in 'Configuration has problems.' "$work/out"
expect_in 'monitor              IBM VGA' "$work/out"
expect_in 'board                (none)' "$work/out"

# An interlaced mode is shown as X counts it: frame lines, odd total.
cat >"$work/interlaced.ini" <<EOF
[SCREEN]
    MONITOR = "$data/monitors/test/interlaced.vda";
    BOARD = "$data/boards/test/svga.xqa";
    [RESOLUTIONS] 1024x768;
EOF
run 0 "with an interlaced mode" --config "$work/interlaced.ini" check
expect_in '86.96 Hz interlaced' "$work/out"
expect_in 'Modeline "1024x768" 44.900 1024 1032 1208 1264 768 768 776 817 +hsync +vsync Interlace' "$work/out"

# A board that clocks out the two bytes of a 16-bit pixel one by one runs
# twice the pixel clock; the Modeline keeps the pixel clock.
cat >"$work/perbyte.ini" <<EOF
[SCREEN]
    MONITOR = "$data/monitors/test/multi.vda";
    BOARD = "$data/boards/test/svga.xqa";
    DEPTH = 16;
    [RESOLUTIONS] 640x480;
EOF
run 0 "with --clock-per-byte" --clock-per-byte --config "$work/perbyte.ini" check
expect_in '59.94 Hz, clock 50.350 MHz (2 bytes per pixel) at index 1' "$work/out"
expect_in 'Modeline "640x480" 25.175 640 656 752 800 480 490 492 525 -hsync -vsync' "$work/out"
expect_in 'pixel clock ceiling  40.000 MHz' "$work/out"

# A mode the hardware cannot realise: the system's message and exit 1.
cat >"$work/unable.ini" <<'EOF'
[SCREEN]
    DEPTH = 4;
    [RESOLUTIONS] 640x480 320x200;
EOF
run 1 "with an unrealisable mode" --config "$work/unable.ini" check
expect_in 'Hardware is unable to realize selected "320X200" mode.' "$work/log"
expect_in 'Modeline "640x480"' "$work/out"
expect_in 'Configuration has problems.' "$work/out"

if [ $failures -ne 0 ]; then
    echo "--- last output:"; cat "$work/out"; echo "--- last log:"; cat "$work/log"
    exit 1
fi
echo "screen_cli_test: all passed"
