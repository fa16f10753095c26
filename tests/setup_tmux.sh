#!/bin/bash
# lumenix setup on the real terminal, in tmux at 80 x 25, on a home of its
# own with several boards and monitors: the start screen with the contacts,
# help, the first-run text, the main menu, the exit dialog, the hardware of
# a fake sysfs tree marked on the board and monitor pages, a save under ~/
# that lumenix check reads back, open-and-save without a change, and the
# read warning of a configuration with an illegal byte. Nothing of the log
# shows on the screen, and the terminal modes are as they were.
#
# usage: setup_tmux.sh LUMENIX SOURCE_DIR
set -u
lumenix=$1 source=$2

fail_label=
. "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

# The home: the bundled one with the test boards and monitors beside its
# VGA ones, and a user's home directory for "~/".
home=$work/home
cp -r "$source/share" "$home"
cp -r "$source/tests/data/screen/boards/test" "$home/boards/"
cp -r "$source/tests/data/screen/monitors/test" "$home/monitors/"
user=$work/user
mkdir -p "$user"

# The sysfs tree the tool's host finds the hardware in: an empty one, so
# that nothing of this machine shows, unless a run names another.
nosys=$work/nosys
mkdir -p "$nosys"

# run NAME CONFIG [SYSFS]: lumenix setup in a session of its own, the
# terminal modes saved before and after, its exit status and standard
# error kept.
run() {
    local name=$1 config=$2 sysfs=${3:-$nosys}
    local d="$work/$name"
    mkdir -p "$d/tmp"
    tm new-session -d -x 80 -y 25 -s "$name" \
        "stty -a >$d/before; env TERM=xterm-256color LC_ALL=C.UTF-8 TMPDIR=$d/tmp HOME=$user LUMENIX_SYSFS=$sysfs $lumenix --home $home --config $config setup 2>$d/err; echo \$? >$d/status; stty -a >$d/after"
}

# check_summary CONFIG: what lumenix check says of a configuration, with
# the line naming the file taken out.
check_summary() {
    "$lumenix" --home "$home" --config "$1" check 2>&1 | grep -v '^Configuration file:'
}

# --- Start screen, help, first-run text, main menu, exit without saving.
run tour "$home/etc/Qorvel.ini"
expect tour "Phone: +1 555 0100" "the start screen shows no contacts"
[ "$(row tour 0)" = "Lumenix 1.3" ] || fail "tour: title row is '$(row tour 0)'"
[ "$(row tour 22)" = "    WWW:   https://www.lumenix.example.org/support" ] || fail "tour: row 22 is '$(row tour 22)'"
keys tour '?'
expect tour "Using help" "? did not show the help on help"
keys tour Enter
if [ $first_run = yes ]; then
    expect tour "Welcome to the Lumenix setup tool" "the first-run text did not show"
    keys tour Enter
fi
expect tour "Lumenix Setup" "the main menu did not show"
expect tour "Keyboard Layout: English (US)" "the main menu lacks the keyboard layout"
expect tour "Resolutions: 640x480, 640x350" "the main menu lacks the modes"
keys tour Escape
expect tour "Return to Main Menu" "Escape did not open the exit dialog"
keys tour Up Enter
ended tour 0
# Once the terminal is restored, one line says that nothing was written.
[ "$(cat "$(dir tour)/err")" = "lumenix setup: nothing was written" ] ||
    fail "tour: a clean run printed: $(cat "$(dir tour)/err")"

# --- Another board and monitor than the configured ones, saved under ~/:
# lumenix check on the saved file shows them, and the modes the video grid
# judged for them.
run choose "$home/etc/Qorvel.ini"
expect choose "Phone: +1 555 0100" "the start screen did not show"
past_start choose
keys choose Enter
expect choose "Choose the graphics board" "the board page did not open"
keys choose -l "Test Test S"
keys choose Enter
expect choose "The board's memory lies above the first megabyte" "the board warning did not show"
keys choose Enter
expect choose "Graphics Board: Test Test SVGA, 2MB" "the board was not chosen"
keys choose Down Enter
expect choose "Choose the monitor connected" "the monitor page did not open"
keys choose -l "Test M"
keys choose Enter
# 640x350 of the configuration is no size of this monitor: the tool says
# it is dropped, once.
expect choose "Resolutions removed" "the dropped mode was not named"
shows choose "│   640x350  " || fail "choose: the notice does not name 640x350"
keys choose Enter
expect choose "Monitor: Test Multisync" "the monitor was not chosen"
expect choose "Colors: 256 colors" "the colours were not judged anew"
save choose "~/chosen.ini"
ended choose 0
chosen=$("$lumenix" --home "$home" --config "$user/chosen.ini" check 2>/dev/null)
for line in "  board                Test Test SVGA, chip TESTCHIP, RAMDAC TESTDAC, module svga.ddx" \
    "  monitor              Test Multisync" \
    "  visual               8 bits per pixel, 256 colours, PACKED, INDEXED, class DEFAULT"; do
    grep -qxF -- "$line" <<<"$chosen" || fail "choose: lumenix check lacks '$line':$(printf '\n')$chosen"
done
modes=$(awk '/^  modes:/ { on = 1; next } on && /^    [0-9]/ { printf "%s ", $1 }' <<<"$chosen")
[ "$modes" = "640X480 " ] || fail "choose: the saved modes are '$modes'"

# --- The machine's own hardware, from a fake sysfs tree: the board and
# monitor pages mark what was found and start on it while the standard VGA
# is configured, Enter takes it, and the saved file reads cleanly.
sys=$work/sys
mkdir -p "$sys/class/drm/card0-DP-1" "$sys/class/drm/card0-HDMI-A-1" "$sys/bus/pci/devices/0000:00:02.0"
cp "$source/tests/data/edid/ed_dell-3007wfp-dvi.bin" "$sys/class/drm/card0-DP-1/edid"
: >"$sys/class/drm/card0-HDMI-A-1/edid"
printf '0x030000\n' >"$sys/bus/pci/devices/0000:00:02.0/class"
printf '0x8086\n' >"$sys/bus/pci/devices/0000:00:02.0/vendor"
printf '0x3e92\n' >"$sys/bus/pci/devices/0000:00:02.0/device"
run found "$home/etc/Qorvel.ini" "$sys"
expect found "Phone: +1 555 0100" "the start screen did not show"
past_start found
expect found "Graphics Board: IBM VGA, 256k" "the configured board changed before a choice"
keys found Enter
expect found "Intel KMS display (any Intel GPU)  [detected]" "the board page does not mark the detected board"
keys found Enter
expect found "Graphics Board: Intel KMS display (any Intel GPU)" "the list did not start on the detected board"
keys found Down Enter
expect found "Dell Inc. DELL 3007WFP  [detected]" "the monitor page does not mark the detected monitor"
keys found Enter
# The configured 640x480 and 640x350 are no sizes of this monitor.
expect found "Resolutions removed" "the dropped modes were not named"
keys found Enter
expect found "Monitor: Dell Inc. DELL 3007WFP" "the list did not start on the detected monitor"
expect found "Colors: 16 million colors" "the colours were not judged anew"
save found "~/found.ini"
ended found 0
"$lumenix" --home "$home" --config "$user/found.ini" check >"$work/found.check" 2>&1 ||
    fail "found: lumenix check refuses the saved file: $(cat "$work/found.check")"
grep -qF 'Monitor = "detected/dell-inc-dell-3007wfp.vda";' "$user/found.ini" ||
    fail "found: the saved file does not name the detected monitor: $(cat "$user/found.ini")"

# --- An illegal byte: the read warning, the log in a file and never on the
# screen, and a save over the file asks first.
cp "$home/etc/Qorvel.ini" "$work/hash.ini"
echo '# a comment of another syntax' >>"$work/hash.ini"
cp "$work/hash.ini" "$work/hash.orig"
run hash "$work/hash.ini"
expect hash "Phone: +1 555 0100" "the start screen did not show"
keys hash Enter
expect hash "The configuration was not read cleanly" "the read warning did not show"
expect hash "$(dir hash)/tmp/lumenix-log-" "the read warning does not name the log file"
shows hash "illegal character" && fail "hash: a log line shows on the screen"
keys hash Enter
if [ $first_run = yes ]; then
    expect hash "Welcome to the Lumenix setup tool" "the first-run text did not show"
    keys hash Enter
fi
expect hash "Lumenix Setup" "the main menu did not show"
shows hash "illegal character" && fail "hash: a log line shows on the screen"
save hash "$work/hash.ini"
expect hash "The file was read with problems" "saving over the file did not ask first"
keys hash Escape
expect hash "Save the configuration to this file" "Escape did not go back to the path"
keys hash Escape
expect hash "Lumenix Setup" "Escape did not go back to the main menu"
keys hash Escape
expect hash "Return to Main Menu" "the exit dialog did not open"
keys hash Up Enter
ended hash 0
cmp -s "$work/hash.ini" "$work/hash.orig" || fail "hash: the file changed without a save"
log=$(sed -n 's/^lumenix: the log of this run is in //p' "$(dir hash)/err")
[ -f "$log" ] && grep -q "illegal character" "$log" || fail "hash: the log file lacks the report: $(cat "$(dir hash)/err")"

# --- Open and save without a change: lumenix check reads the saved file to
# the same summary, modes in their order, on the bundled configuration and
# on one with sizes the video grid has no entry for, TestExtensions off and
# a [CONNECTION] section.
for fixture in "$home/etc/Qorvel.ini" "$source/tests/data/setup_entry/roundtrip.ini"; do
    name=same$((${same_count:-0}))
    same_count=$((${same_count:-0} + 1))
    cp "$fixture" "$work/$name.ini"
    run "$name" "$work/$name.ini"
    expect "$name" "Phone: +1 555 0100" "the start screen did not show"
    past_start "$name"
    save "$name" "~/$name.ini"
    ended "$name" 0
    if [ -f "$user/$name.ini" ]; then
        diff <(check_summary "$work/$name.ini") <(check_summary "$user/$name.ini") >"$work/$name.diff" ||
            fail "$name: the saved file reads differently from $fixture: $(cat "$work/$name.diff")"
    else
        fail "$name: nothing was saved to ~/$name.ini: $(cat "$(dir "$name")/err")"
    fi
done
grep -qF '1920X1080' <(check_summary "$user/same1.ini") || fail "same1: the 1920x1080 mode is gone"

# --- Nothing configured on a board and monitor of today: saving is
# refused while no resolution is chosen; the video page offers the
# monitor's 1920x1080 and takes it by default, and lumenix check times it.
cp "$source/tests/data/setup_entry/native.ini" "$work/native.ini"
run native "$work/native.ini"
expect native "Phone: +1 555 0100" "the start screen did not show"
past_start native
expect native "Resolutions: <illegal>" "the empty ring does not read <illegal>"
keys native Escape
expect native "Return to Main Menu" "the exit dialog did not open"
keys native Home Enter
expect native "No resolution is chosen" "saving without a resolution was not refused"
keys native Enter
expect native "Lumenix Setup" "the refusal did not lead back to the main menu"
keys native Down Down Down Enter
expect native "Video Modes" "the video page did not open"
# The column scrolls; Up goes round to its last available entry.
keys native Up
expect native "(*) 1920x1080" "the video page does not choose 1920x1080"
shows native "^ more" || fail "native: the scrolled column has no mark above it"
keys native Enter
expect native "Resolutions: 1920x1080" "1920x1080 was not taken"
save native "~/native.ini"
ended native 0
native=$("$lumenix" --home "$home" --config "$user/native.ini" check 2>/dev/null) ||
    fail "native: lumenix check refuses the saved file: $native"
first=$(grep -m1 'Modeline' <<<"$native")
[[ $first == *'Modeline "1920x1080"'* ]] || fail "native: the first mode is not 1920x1080: $first"

# --- From the bundled configuration to a modern board and a 1920x1080
# monitor: 640x350 goes, with a notice, and lumenix check accepts the file.
run modern "$home/etc/Qorvel.ini"
expect modern "Phone: +1 555 0100" "the start screen did not show"
past_start modern
keys modern Enter
expect modern "Choose the graphics board" "the board page did not open"
keys modern -l "VMware"
keys modern Enter
expect modern "Graphics Board: VMware SVGA II" "the board was not chosen"
keys modern Down Enter
expect modern "Choose the monitor connected" "the monitor page did not open"
keys modern -l "AOC 2379"
keys modern Enter
expect modern "Resolutions removed" "the dropped mode was not named"
keys modern Enter
expect modern "Monitor: AOC 2379" "the monitor was not chosen"
save modern "~/modern.ini"
ended modern 0
"$lumenix" --home "$home" --config "$user/modern.ini" check >"$work/modern.out" 2>&1 ||
    fail "modern: lumenix check refuses the saved file: $(cat "$work/modern.out")"

# --- Open Resolutions and accept without a change: the file saved is the
# one an immediate save gives (modes the grid has no entry for included),
# but for the time it was written.
for n in 0 1; do
    name=enter$n
    cp "$work/same$n.ini" "$work/$name.ini"
    run "$name" "$work/$name.ini"
    expect "$name" "Phone: +1 555 0100" "the start screen did not show"
    past_start "$name"
    keys "$name" Down Down Down Enter
    expect "$name" "Video Modes" "the video page did not open"
    keys "$name" Enter
    expect "$name" "Lumenix Setup" "the main menu did not come back"
    save "$name" "~/$name.ini"
    ended "$name" 0
    cmp -s <(grep -v 'created at' "$user/same$n.ini") <(grep -v 'created at' "$user/$name.ini") ||
        fail "$name: Enter on the video page changed the saved file: $(diff "$user/same$n.ini" "$user/$name.ini")"
done

# --- Saving over a file read with problems, once confirmed, writes it.
run confirm "$work/hash.ini"
expect confirm "Phone: +1 555 0100" "the start screen did not show"
keys confirm Enter
expect confirm "The configuration was not read cleanly" "the read warning did not show"
keys confirm Enter
if [ $first_run = yes ]; then
    expect confirm "Welcome to the Lumenix setup tool" "the first-run text did not show"
    keys confirm Enter
fi
expect confirm "Lumenix Setup" "the main menu did not show"
save confirm "$work/hash.ini"
expect confirm "The file was read with problems" "saving over the file did not ask first"
keys confirm Enter
ended confirm 0
grep -q '#' "$work/hash.ini" && fail "confirm: the file was not written over"
"$lumenix" --home "$home" --config "$work/hash.ini" check >/dev/null 2>&1 ||
    fail "confirm: the written file does not read cleanly"

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "setup in tmux: all checks passed"
