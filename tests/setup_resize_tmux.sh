#!/bin/bash
# lumenix setup on the real terminal while the window changes size, in
# tmux: the main menu, a list, a dialog, a popup and the video page are
# laid out anew at 100 x 40 and again at 80 x 25 (golden grids after each
# step, the cursor included); a window made too small shows the notice and
# then the same page; a start at 80 x 24 waits and goes on once the window
# grows; TERM=dumb and a pipe are refused in one line; --monochrome shows
# no colour. The terminal modes are the same after every run.
#
# usage: setup_resize_tmux.sh LUMENIX SOURCE_DIR
# With LUMENIX_UPDATE_GOLDEN=1 the grids are written to
# tests/data/setup_resize/ instead; review them before keeping them.
set -u
lumenix=$1 source=$2
golden_dir=$source/tests/data/setup_resize

fail_label=
resizing=yes
. "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

# A home of few boards and monitors, at a path of a fixed length since the
# menu shows paths under it.
home=$(mktemp -d /tmp/lxr.XXXXXX)
trap 'cleanup; rm -rf "$home"' EXIT
cp -r "$source/share/etc" "$source/share/fonts" "$home/"
rm -f "$home/etc/Xboards" "$home/etc/Xmonitors"
mkdir -p "$home/boards" "$home/monitors"
cp -r "$source/share/boards/ibm" "$source/tests/data/screen/boards/test" "$home/boards/"
cp -r "$source/share/monitors/ibm" "$source/tests/data/screen/monitors/test" "$home/monitors/"

# run NAME COLUMNS LINES [TERM [REDIRECT [OPTIONS]]]: lumenix setup in a
# session of its own, the terminal modes saved before and after.
run() {
    local name=$1 columns=$2 lines=$3 term=${4:-xterm-256color} redirect=${5:-} options=${6:-}
    local d="$work/$name"
    mkdir -p "$d/tmp"
    tm new-session -d -x "$columns" -y "$lines" -s "$name" \
        "stty -a >$d/before; env TERM=$term LC_ALL=C.UTF-8 TMPDIR=$d/tmp HOME=$d $lumenix --home $home --config $home/etc/Qorvel.ini $options setup 2>$d/err $redirect; echo \${PIPESTATUS[0]} >$d/status; stty -a >$d/after"
}
resize() {
    tm resize-window -t "$1" -x "$2" -y "$3"
    wait_for 5 tty_size_is "$1" "$3 $2" || fail "$1: the window did not become $2 x $3"
}

# The grid as the golden files hold it: the cursor, then the rows, the
# home's path as a fixed text of its length.
grid() {
    tm display-message -p -t "$1" 'cursor #{cursor_x} #{cursor_y}'
    screen "$1" | sed "s|$home|/tmp/lxr.XXXXXX|g"
}
grid_is() { [ "$(grid "$1")" = "$(cat "$golden_dir/$2.txt" 2>/dev/null)" ]; }
# golden NAME FILE: waits until the grid is the golden one.
golden() {
    if [ "${LUMENIX_UPDATE_GOLDEN:-}" = 1 ]; then
        sleep 1
        mkdir -p "$golden_dir"
        grid "$1" >"$golden_dir/$2.txt"
        return
    fi
    wait_for 5 grid_is "$1" "$2" ||
        fail "$1: the screen is not $2:$(printf '\n')$(diff <(grid "$1") "$golden_dir/$2.txt")"
}

# started NAME: from the start screen, which must show, to the main menu.
started() {
    expect "$1" "Phone: +1 555 0100" "the start screen did not show"
    past_start "$1"
}

# there_and_back NAME STEP: 80 x 25, 100 x 40 and 80 x 25 again.
there_and_back() {
    golden "$1" "$2_80x25"
    resize "$1" 100 40
    golden "$1" "$2_100x40"
    resize "$1" 80 25
    golden "$1" "$2_80x25"
}

# --- The main menu, the board list, the exit dialog and the save popup
# over the menu, and the video page, each there and back.
run sizes 80 25
started sizes
there_and_back sizes menu
keys sizes Enter
expect sizes "Choose the graphics board" "the board list did not open"
there_and_back sizes boards
keys sizes Escape
expect sizes "Lumenix Setup" "Escape did not leave the board list"
keys sizes Escape
expect sizes "Return to Main Menu" "the exit dialog did not open"
there_and_back sizes exit
keys sizes Home Enter
expect sizes "Save the configuration to this file" "the save popup did not open"
there_and_back sizes save
keys sizes Escape
expect sizes "Lumenix Setup" "Escape did not leave the save popup"
keys sizes Down Down Enter
expect sizes "Video Modes" "the video page did not open"
there_and_back sizes video
keys sizes Escape
expect sizes "Lumenix Setup" "Escape did not leave the video page"
# Too small: the notice, and then the same page, cursor and all.
resize sizes 79 24
golden sizes notice_79x24
resize sizes 80 25
golden sizes colors_80x25
keys sizes Escape
expect sizes "Return to Main Menu" "the exit dialog did not open"
keys sizes Up Enter
ended sizes 0

# --- Escape while too small: the exit dialog once the window allows it.
run escape 80 25
started escape
resize escape 60 20
expect escape "The terminal is too small" "the notice did not show"
keys escape a
keys escape Escape
resize escape 80 25
expect escape "Return to Main Menu" "Escape given meanwhile did not open the exit dialog"
keys escape Up Enter
ended escape 0

# --- A start at 80 x 24 waits, and goes on once the window grows; Escape
# there ends the tool.
run start 80 24
expect start "The terminal is too small" "a start at 80 x 24 did not wait"
golden start notice_80x24
resize start 80 25
expect start "Phone: +1 555 0100" "the start screen did not follow"
started start
keys start Escape
expect start "Return to Main Menu" "the exit dialog did not open"
keys start Up Enter
ended start 0
run leave 80 24
expect leave "The terminal is too small" "a start at 80 x 24 did not wait"
keys leave Escape
ended leave 0

# --- Refused in one line within 80 columns: TERM=dumb and a pipe.
run dumb 80 25 dumb
refused dumb 'lumenix: terminal type "dumb" cannot address the cursor'
run pipe 80 25 xterm-256color "| cat"
refused pipe "lumenix: setup needs a terminal; input or output is redirected"

# --- --monochrome: reverse video, no colour.
run mono 80 25 xterm-256color "" --monochrome
started mono
tm capture-pane -p -e -t mono | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7])m' && fail "mono: colour shows"
tm capture-pane -p -e -t mono | grep -qF $'\e[7m' || fail "mono: no reverse video"
keys mono Escape
expect mono "Return to Main Menu" "the exit dialog did not open"
keys mono Up Enter
ended mono 0

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "setup resizing in tmux: all checks passed"
