#!/bin/bash
# "Exit with save" of lumenix setup on the real terminal, in tmux at 80 x 25,
# as a user meets it: a home without its message catalog, a catalog without
# the save texts, three screens whose second cannot be loaded, an SCO host,
# a home reached through a symbolic link, a board file whose name the
# configuration cannot hold, a font directory the server would skip, and a
# file-size limit smaller than the file. Each ends with the terminal modes
# as they were and one line saying what was written.
#
# usage: save_tmux.sh LUMENIX SOURCE_DIR
set -u
lumenix=$1 source=$2

fail_label=save
. "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

user=$work/user
mkdir -p "$user"
# The machine's own configuration must come out of every run as it was.
system_before=$(stat -c '%i %Y %s' /etc/Qorvel.ini 2>/dev/null || echo none)

# home NAME: a server home of its own, made from the bundled one.
home() {
    cp -r "$source/share" "$work/$1"
    echo "$work/$1"
}

# run NAME HOME CONFIG [OPTIONS...] [-- SHELL PREFIX]: lumenix setup in a
# session of its own; the terminal modes saved before and after, its exit
# status and standard error kept.
run() {
    local name=$1 home=$2 config=$3
    shift 3
    local prefix=
    local options=()
    while [ $# -gt 0 ]; do
        if [ "$1" = "--" ]; then
            shift
            prefix="$*"
            break
        fi
        options+=("$1")
        shift
    done
    local d="$work/$name"
    mkdir -p "$d/tmp"
    tm new-session -d -x 80 -y 25 -s "$name" \
        "stty -a >$d/before; $prefix env TERM=xterm-256color LC_ALL=C.UTF-8 TMPDIR=$d/tmp HOME=$user $lumenix --home $home --config $config ${options[*]} setup 2>$d/err; echo \$? >$d/status; stty -a >$d/after"
}

# said NAME LINE: the tool's standard error ends with LINE.
said() {
    [ "$(tail -n 1 "$(dir "$1")/err")" = "$2" ] || fail "$1: the last line is '$(tail -n 1 "$(dir "$1")/err")', not '$2'"
}

# started NAME [warned]: from the start screen, which must show, to the
# main menu.
started() {
    expect "$1" "Lumenix 1.3" "the start screen did not show"
    past_start "$@"
}

# --- No catalog: the start screen names the path looked for, the tool's
# own texts show the proposed path and the change list, and only the typed
# file is written.
h=$(home nocat)
rm "$h/etc/Xsetup"
cp "$h/etc/Qorvel.ini" "$work/nocat.orig"
run nocat "$h" "$h/etc/Qorvel.ini"
expect nocat "No message catalog at" "the start screen does not report the missing catalog"
expect nocat "$h/etc/Xsetup" "the start screen does not name the catalog's path"
keys nocat Enter
if [ $first_run = yes ]; then
    expect nocat "Welcome to the Lumenix setup tool" "the first-run text did not show"
    keys nocat Enter
fi
keys nocat Escape
expect nocat "Return to Main Menu" "the exit dialog did not open"
keys nocat Home Enter
expect nocat "Save the configuration to this file" "the tool's own save text did not show"
expect nocat "/etc/Qorvel.ini" "the proposed path is not shown"
keys nocat End
for _ in $(seq 80); do keys nocat BSpace; done
keys nocat -l "$work/typed.ini"
keys nocat Enter
ended nocat 0
[ -f "$work/typed.ini" ] || fail "nocat: the typed file was not written"
cmp -s "$work/nocat.orig" "$h/etc/Qorvel.ini" || fail "nocat: the bundled file changed"
said nocat "lumenix setup: the configuration was written to $work/typed.ini; no previous version was kept"

# --- A catalog without the save texts: the change list and the error popup
# still show; a failed save says why.
h=$(home notexts)
awk '/^@@@@/ { skip = ($0 ~ /^@@@@(SAVE_|EXIT_HELP|CHANGES_HELP)/) } !skip' "$source/share/etc/Xsetup" >"$h/etc/Xsetup"
cp "$h/etc/Qorvel.ini" "$work/notexts.ini"
run notexts "$h" "$work/notexts.ini"
started notexts
save notexts "$work/no/such/dir/x.ini"
expect notexts "The configuration could not be saved" "a failed save was not reported"
expect notexts "No such file or directory" "the error does not give the reason"
keys notexts Enter
expect notexts "Lumenix Setup" "the menu did not come back"
save notexts "$work/notexts.ini"
expect notexts "Saving replaces this file:" "the change list did not show"
expect notexts "Not kept:" "the change list does not say what is not kept"
keys notexts Enter
ended notexts 0
[ -f "$work/notexts.ini.bak" ] && cmp -s "$work/notexts.ini.bak" "$h/etc/Qorvel.ini" ||
    fail "notexts: the previous version was not kept"
said notexts "lumenix setup: the configuration was written to $work/notexts.ini; the previous version is kept in $work/notexts.ini.bak"

# --- Three screens, the second naming a board that is not there: all three
# are written back.
h=$(home three)
{
    cat "$h/etc/Qorvel.ini"
    printf '\n[SCREEN]\n    Board = "none/missing.xqa";\n    Monitor = "ibm/vga.vda";\n    Depth = 4;\n    [RESOLUTIONS]\n        640x480;\n'
    printf '[SCREEN]\n    Board = "ibm/vga.xqa";\n    Monitor = "ibm/vga.vda";\n    Depth = 4;\n    [RESOLUTIONS]\n        640x350;\n'
} >"$work/three.ini"
run three "$h" "$work/three.ini"
started three warned
save three "$work/three.ini"
expect three "The file was read with problems" "the change list lacks the warning"
keys three Enter
ended three 0
[ "$(grep -c '^\[SCREEN\]' "$work/three.ini")" = 3 ] || fail "three: $(grep -c '^\[SCREEN\]' "$work/three.ini") screens written"
grep -qF 'Board = "none/missing.xqa";' "$work/three.ini" || fail "three: the second screen's board is gone"
[ "$(grep -c 'Monitor' "$work/three.ini")" = 3 ] || fail "three: a screen lost its monitor"

# --- An SCO host: the font format read stays as read.
h=$(home sco)
cp "$h/etc/Qorvel.ini" "$work/sco.ini"
run sco "$h" "$work/sco.ini" --os SCO
started sco
save sco "$work/sco.ini"
expect sco "Saving replaces this file:" "the change list did not show"
shows sco "SnfFormat" && fail "sco: the change list names the font format"
keys sco Enter
ended sco 0
grep -qx '    SnfFormat = ISC;' "$work/sco.ini" || fail "sco: SnfFormat is $(grep SnfFormat "$work/sco.ini")"

# --- A home reached through a symbolic link: its bundled configuration is
# not proposed.
h=$(home real)
ln -s "$h" "$work/linked"
run linked "$work/linked" "$h/etc/Qorvel.ini"
started linked
keys linked Escape
expect linked "Return to Main Menu" "the exit dialog did not open"
keys linked Home Enter
expect linked "Save the configuration to this file" "the save popup did not open"
expect linked "/etc/Qorvel.ini" "no path is proposed"
shows linked "$h/etc/Qorvel.ini" && fail "linked: the bundled configuration is proposed"
keys linked Escape
expect linked "Lumenix Setup" "Escape did not go back"
keys linked Escape
keys linked Up Enter
ended linked 0
said linked "lumenix setup: nothing was written"

# --- A board file whose name holds a double quote is not offered.
h=$(home quote)
mkdir -p "$h/boards/test"
sed 's/VGA/Quoted VGA/' "$h/boards/ibm/vga.xqa" >"$h/boards/test/quo\"te.xqa"
run quote "$h" "$h/etc/Qorvel.ini"
started quote
keys quote Enter
expect quote "Choose the graphics board" "the board page did not open"
shows quote "Quoted" && fail "quote: the board with a double quote in its file name is offered"
keys quote Escape
expect quote "Lumenix Setup" "the board page did not close"
keys quote Escape
keys quote Up Enter
ended quote 0

# --- A font directory without a fonts.dir is refused with the reason.
h=$(home fonts)
mkdir -p "$h/fonts/extra"
run fonts "$h" "$h/etc/Qorvel.ini"
started fonts
keys fonts End Enter
expect fonts "Font path" "the font path editor did not open"
keys fonts End
keys fonts -l ",fonts/extra"
keys fonts Enter
expect fonts "the server would skip the element \"fonts/extra\"" "the element the server would skip was accepted"
keys fonts Enter Escape
expect fonts "Lumenix Setup" "the editor did not close"
keys fonts Escape
keys fonts Up Enter
ended fonts 0

# --- A file-size limit below the file's size: the save fails like any other
# write, the tool goes on, nothing is left beside the file.
h=$(home limit)
cp "$h/etc/Qorvel.ini" "$work/limit.ini"
# A font path long enough to make the file some 7.6 KB.
long=$(for i in $(seq 200); do printf 'tcp/fontserver%03d:7100,' "$i"; done)
run limit "$h" "$work/limit.ini" -- "ulimit -f 4;"
started limit
keys limit End Enter
expect limit "Font path" "the font path editor did not open"
keys limit End
keys limit -l ",$long"
keys limit Enter
expect limit "Lumenix Setup" "the long font path was not taken"
save limit "$work/limit.ini"
expect limit "Saving replaces this file:" "the change list did not show"
keys limit Enter
expect limit "The configuration could not be saved" "the failed write was not reported"
expect limit "File too large" "the error does not give the reason"
keys limit Enter
expect limit "Lumenix Setup" "the menu did not come back"
keys limit Escape
keys limit Up Enter
ended limit 0
cmp -s "$work/limit.ini" "$h/etc/Qorvel.ini" || fail "limit: the old file changed"
ls -a "$work" | grep -q '^\.limit\.ini\.' && fail "limit: a temporary file was left: $(ls -a "$work")"
said limit "lumenix setup: nothing was written"

system_after=$(stat -c '%i %Y %s' /etc/Qorvel.ini 2>/dev/null || echo none)
[ "$system_before" = "$system_after" ] || fail "/etc/Qorvel.ini changed"

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "save in tmux: all checks passed"
