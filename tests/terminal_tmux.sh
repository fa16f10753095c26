#!/bin/bash
# The host's real terminal layer, driven in tmux at 80 x 25 under one
# terminal type: keys sent with send-keys arrive as their codes, the screen
# (line graphics, reverse video, the substitute for bytes that must not
# reach the terminal, the cursor) shows in capture-pane, the terminal modes
# are the same after the program as before it (also after SIGHUP, and while
# it is stopped, even by a stop that comes just after the terminal is
# closed), a pipe and a terminal that cannot address its cursor are
# refused, and the log goes to a file while the terminal is open. tmux runs
# detached on a private socket; no terminal is needed.
#
# usage: terminal_tmux.sh PROBE TERM
set -u
probe=$1 term=$2

# vt100 runs in the C locale: line graphics through the terminal's own
# character set, bytes above 127 shown as the substitute.
locale=C.UTF-8
[ "$term" = vt100 ] && locale=C

fail_label=$term
program="the probe"
. "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

# start NAME COLUMNS LINES MODE [ARGS...]: runs the probe in a session of
# its own, with the terminal modes saved before and after and its status;
# as the foreground job of a shell with job control when $job says so.
job=
start() {
    local name=$1 columns=$2 lines=$3 mode=$4
    shift 4
    local d="$work/$name"
    mkdir -p "$d/tmp"
    tm new-session -d -x "$columns" -y "$lines" -s "$name" \
        "stty -a >$d/before; env TERM=$term LC_ALL=$locale TMPDIR=$d/tmp ${NO_COLOR:+NO_COLOR=1} $job $probe $mode $d/notes $* 2>$d/err; echo \$? >$d/status; stty -a >$d/after"
}
foreground="python3 $(dirname "${BASH_SOURCE[0]}")/foreground.py"

has_line() { grep -qx -- "$2" "$(dir "$1")/notes"; }
status_of() { cat "$(dir "$1")/status"; }
screen_e() { tm capture-pane -p -e -t "$1"; }
cursor() { tm display-message -p -t "$1" '#{cursor_x} #{cursor_y}'; }
lines_of() { wc -l <"$(dir "$1")/notes"; }
# Conditions that wait_for polls, each looking again at every call.
more_lines() { [ "$(lines_of "$1")" -gt "$2" ]; }
cursor_is() { [ "$(cursor "$1")" = "$2" ]; }
row_is() { [ "$(row "$1" "$2")" = "$3" ]; }

# --- Keys arrive as their codes.
start keys 80 25 keys
if wait_for 10 has_line keys ready; then
    keys=(Up Down Left Right Home End PPage NPage BSpace C-h DC Escape Enter C-j C-l a '?' ' ' '~')
    codes=(10000 200 1000 8000 800 400 4000 2000 100 100 20000 80000 100000 100000 40000 61 3f 20 7e)
    for i in "${!keys[@]}"; do
        n=$(lines_of keys)
        tm send-keys -t keys "${keys[$i]}"
        if ! wait_for 5 more_lines keys "$n"; then
            fail "key ${keys[$i]} did not arrive"
            continue
        fi
        got=$(tail -n 1 "$(dir keys)/notes")
        [ "$got" = "${codes[$i]}" ] || fail "key ${keys[$i]} arrived as $got, expected ${codes[$i]}"
    done
    # Keys the tool has no code for, and a character beyond ASCII, beep and
    # never arrive: the next key is the first to be noted.
    n=$(lines_of keys)
    tm send-keys -t keys C-a F1 Tab
    tm send-keys -t keys -l $'\xc3\xa9'
    tm send-keys -t keys x
    wait_for 5 more_lines keys "$n" || fail "x after the keys without a code did not arrive"
    got=$(tail -n +$((n + 1)) "$(dir keys)/notes" | tr '\n' ' ')
    [ "$got" = "78 " ] || fail "keys without a code arrived: $got"
    tm send-keys -t keys q
    ended keys 0
else
    fail "the keys probe did not start: $(cat "$(dir keys)/err" 2>/dev/null)"
fi

# How the attributes look: colour pairs where the terminal has colour
# (inverse white on blue, plain and bold text in the terminal's own
# colours), reverse video and bold where it has none or NO_COLOR is set.
if [ "$term" = vt100 ]; then colour=no; else colour=yes; fi
bold=$'\e[1m'
if [ $colour = yes ]; then inverse=$'\e[37m\e[44m' normal=yes; else inverse=$'\e[7m' normal=; fi
# attributes_shown NAME: the probe's screen shows them so, and never the
# others.
attributes_shown() {
    local row1 status
    row1=$(screen_e "$1" | sed -n 2p) status=$(screen_e "$1" | sed -n 25p)
    printf '%s' "$row1" | grep -qF "${inverse}reverse" || fail "$1: reverse not inverse: $(printf '%s' "$row1" | cat -v)"
    printf '%s' "$row1" | grep -qF "${bold}bold" || fail "$1: no bold: $(printf '%s' "$row1" | cat -v)"
    printf '%s' "$status" | grep -qF "$inverse" || fail "$1: the status line is not inverse: $(printf '%s' "$status" | cat -v)"
    if [ -n "$normal" ]; then
        screen_e "$1" | grep -qF $'\e[7m' && fail "$1: reverse video beside colour"
    else
        screen_e "$1" | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7])m' && fail "$1: colour on a terminal without it: $(screen_e "$1" | head -n 3 | cat -v)"
    fi
}

# --- The screen: line graphics, attributes, substitutes, the cursor.
start screen 80 25 screen
if wait_for 10 has_line screen ready && wait_for 5 shows screen "q=quit"; then
    if [ "$locale" = C ]; then
        # The terminal's line-drawing set: shifted in, its letters drawn.
        want_rows=("lqqqqqqqqqqqqqqqqqqk" "x reverse plain    x     bold" "x esc[a]           x"
                   "x latin1[a]        x" "mqqqqqqqqqqqqqqqqqqj")
        screen_e screen | head -n 1 | grep -q $'^\x0elqqqqqqqqqqqqqqqqqqk' ||
            fail "the box is not drawn in the line-drawing set: $(screen_e screen | head -n 1 | cat -v)"
        screen_e screen | sed -n 3p | grep -qF $'esc[\x0ea\x0f]' ||
            fail "the ESC byte does not show as the substitute: $(screen_e screen | sed -n 3p | cat -v)"
    else
        want_rows=("┌──────────────────┐" "│ reverse plain    │     bold" "│ esc[▒]           │"
                   "│ latin1[é]        │" "└──────────────────┘")
    fi
    for y in 0 1 2 3 4; do
        [ "$(row screen $y)" = "${want_rows[$y]}" ] || fail "screen row $y is '$(row screen $y)', expected '${want_rows[$y]}'"
    done
    attributes_shown screen
    [ "$(row screen 24)" = "$(printf '%37s' '')q=quit" ] || fail "status line: '$(row screen 24)'"
    # No escape byte reached the terminal: nothing but the screen's own.
    [ "$(cursor screen)" = "7 3" ] || fail "the cursor stands at $(cursor screen), expected 7 3"
    # A resize repaints the screen (wiped first, so only a repaint brings it
    # back); so does Redraw, through a full refresh.
    tm send-keys -R -t screen
    wait_for 5 row_is screen 1 "" || fail "the pane was not wiped"
    tm resize-window -t screen -x 90 -y 30
    wait_for 5 tty_size_is screen "30 90" || fail "the window did not resize"
    wait_for 5 row_is screen 1 "${want_rows[1]}" || fail "after a resize: row 1 is '$(row screen 1)'"
    tm resize-window -t screen -x 80 -y 25
    wait_for 5 tty_size_is screen "25 80" || fail "the window did not resize back"
    tm send-keys -R -t screen
    wait_for 5 row_is screen 1 "" || fail "the pane was not wiped"
    tm send-keys -t screen C-l
    wait_for 5 row_is screen 1 "${want_rows[1]}" || fail "after Redraw: row 1 is '$(row screen 1)'"
    tm send-keys -t screen q
    ended screen 0
else
    fail "the screen probe did not start: $(cat "$(dir screen)/err" 2>/dev/null)"
fi

# --- NO_COLOR: the same screen in reverse video and bold alone.
if [ $colour = yes ]; then
    NO_COLOR=1 start nocolour 80 25 screen
    if wait_for 10 has_line nocolour ready && wait_for 5 shows nocolour "q=quit"; then
        saved=("$inverse" "$normal")
        inverse=$'\e[7m' normal=
        attributes_shown nocolour
        inverse=${saved[0]} normal=${saved[1]}
        tm send-keys -t nocolour q
        ended nocolour 0
    else
        fail "the NO_COLOR probe did not start"
    fi
fi

# --- The widgets on the real terminal.
start widgets 80 25 widgets
if wait_for 10 has_line widgets ready && wait_for 5 shows widgets "Logitech"; then
    [ "$(row widgets 8)" = "$(printf '%10s' '')$([ "$locale" = C ] && echo x || echo │)Logitech          $([ "$locale" = C ] && echo x || echo │)" ] ||
        fail "list box row: '$(row widgets 8)'"
    [ "$(cursor widgets)" = "11 8" ] || fail "list box cursor at $(cursor widgets)"
    tm send-keys -t widgets m o BSpace Down
    wait_for 5 cursor_is widgets "11 7" || fail "after m o BSpace Down the cursor is at $(cursor widgets)"
    if [ "$term" = xterm-256color ]; then
        # The mouse as xterm reports it (SGR form): the wheel moves the
        # cursor, a click puts it on the entry, its release is nothing.
        tm send-keys -t widgets -l $'\e[<64;13;8M'
        wait_for 5 cursor_is widgets "11 6" || fail "the wheel up left the cursor at $(cursor widgets)"
        tm send-keys -t widgets -l $'\e[<0;13;8M'
        tm send-keys -t widgets -l $'\e[<0;13;8m'
        wait_for 5 cursor_is widgets "11 7" || fail "a click left the cursor at $(cursor widgets)"
    fi
    tm send-keys -t widgets Enter
    wait_for 5 has_line widgets "list 100000 1" || fail "list box: $(cat "$(dir widgets)/notes")"
    wait_for 5 shows widgets "/etc" || fail "the editor does not show"
    tm send-keys -t widgets -l /tmp
    tm send-keys -t widgets BSpace
    wait_for 5 cursor_is widgets "17 12" || fail "editor cursor at $(cursor widgets), expected 17 12"
    screen_e widgets | sed -n 13p | grep -qF "$inverse/etc/tm" || fail "the editor field is not inverse: $(screen_e widgets | sed -n 13p | cat -v)"
    tm send-keys -t widgets Enter
    wait_for 5 has_line widgets "edit 100000 /etc/tm" || fail "editor: $(cat "$(dir widgets)/notes")"
    ended widgets 0
else
    fail "the widgets probe did not start: $(cat "$(dir widgets)/err" 2>/dev/null)"
fi

# --- SIGHUP and SIGTERM: the terminal restored, a non-zero status.
for sig in HUP TERM; do
    name=sig$sig
    start "$name" 80 25 wait
    if wait_for 10 grep -q '^pid ' "$(dir "$name")/notes"; then
        wait_for 5 shows "$name" "q=quit"
        pid=$(sed -n 's/^pid //p' "$(dir "$name")/notes")
        kill -"$sig" "$pid"
        if [ "$sig" = HUP ]; then ended "$name" 129; else ended "$name" 143; fi
        [ -s "$(dir "$name")/err" ] && fail "$name wrote: $(cat "$(dir "$name")/err")"
    else
        fail "the $name probe did not start"
    fi
done

# --- Any size opens (the tool itself judges whether it is large enough);
# a pipe, and a terminal type that cannot address the cursor, are refused
# in one line that fits 80 columns, before anything is drawn.
start small 40 10 wait
wait_for 10 grep -q '^pid ' "$(dir small)/notes" || fail "40 x 10: the probe did not open: $(cat "$(dir small)/err")"
tm send-keys -t small q
ended small 0

# Refused before anything is drawn.
refused_early() {
    local name=$1
    refused "$@"
    [ -e "$(dir "$name")/notes" ] && fail "$name: the probe went on"
    [ -z "$(screen "$name" | grep -v '^Pane is dead' | tr -d ' \n')" ] || fail "$name: something was drawn: $(screen "$name")"
}
mkdir -p "$work/dumb"
tm new-session -d -x 80 -y 25 -s dumb \
    "stty -a >$work/dumb/before; env TERM=dumb $probe quiet $work/dumb/notes 2>$work/dumb/err; echo \$? >$work/dumb/status; stty -a >$work/dumb/after"
refused_early dumb 'terminal type "dumb" cannot address the cursor'
mkdir -p "$work/pipe"
tm new-session -d -x 80 -y 25 -s pipe \
    "stty -a >$work/pipe/before; env TERM=$term $probe quiet $work/pipe/notes 2>$work/pipe/err | cat; echo \${PIPESTATUS[0]} >$work/pipe/status; stty -a >$work/pipe/after"
refused_early pipe "setup needs a terminal; input or output is redirected"

# --- Stop and continue: while stopped the terminal is as it was before;
# on SIGCONT the screen comes back. A stop that arrives just after the
# terminal is closed finds it restored and leaves it so.
tty_of() { tm display-message -p -t "$1" '#{pane_tty}'; }
# The process's state in /proc: T while stopped.
stopped() { [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" = T ]; }
modes_as_before() { stty -a -F "$(tty_of "$1")" | diff - "$(dir "$1")/before" >/dev/null; }
job=$foreground start stop 80 25 wait
if wait_for 10 grep -q '^pid ' "$(dir stop)/notes" && wait_for 5 shows stop "q=quit"; then
    pid=$(sed -n 's/^pid //p' "$(dir stop)/notes")
    kill -TSTP "$pid"
    wait_for 5 stopped "$pid" || fail "stop: the probe did not stop"
    modes_as_before stop || fail "stop: the terminal modes differ while stopped: $(stty -a -F "$(tty_of stop)" | diff - "$(dir stop)/before")"
    tm send-keys -R -t stop
    kill -CONT "$pid"
    wait_for 5 row_is stop 1 "${want_rows[1]}" ||
        fail "stop: after SIGCONT row 1 is '$(row stop 1)'"
    # SIGSTOP cannot be taken: the shell may set the modes meanwhile. On
    # SIGCONT the layer sets its own again and repaints.
    kill -STOP "$pid"
    wait_for 5 stopped "$pid" || fail "stop: SIGSTOP did not stop the probe"
    stty -F "$(tty_of stop)" sane
    tm send-keys -R -t stop
    kill -CONT "$pid"
    wait_for 5 row_is stop 1 "${want_rows[1]}" || fail "stop: after SIGSTOP and SIGCONT row 1 is '$(row stop 1)'"
    stty -a -F "$(tty_of stop)" | grep -q -- '-icanon' || fail "stop: the tool's modes are not back after SIGCONT"
    tm send-keys -t stop q
    ended stop 0
else
    fail "the stop probe did not start"
fi

job=$foreground start stopafter 80 25 stopafter
if wait_for 10 grep -q '^pid ' "$(dir stopafter)/notes" && wait_for 5 shows stopafter "q=quit"; then
    pid=$(sed -n 's/^pid //p' "$(dir stopafter)/notes")
    tm send-keys -t stopafter q
    wait_for 5 stopped "$pid" || fail "stopafter: the probe did not stop after closing"
    modes_as_before stopafter || fail "stopafter: the terminal modes differ while stopped"
    kill -CONT "$pid"
    ended stopafter 0
else
    fail "the stopafter probe did not start"
fi

# --- A terminal without line graphics (xterm-r5 has no acsc) in the C
# locale: the boxes in ASCII. Once, with the vt100 run.
if [ "$term" = vt100 ] && infocmp xterm-r5 >/dev/null 2>&1; then
    mkdir -p "$work/ascii"
    tm new-session -d -x 80 -y 25 -s ascii \
        "env TERM=xterm-r5 LC_ALL=C $probe screen $work/ascii/notes 2>$work/ascii/err; echo \$? >$work/ascii/status"
    if wait_for 10 has_line ascii ready && wait_for 5 shows ascii "q=quit"; then
        [ "$(row ascii 0)" = "+------------------+" ] || fail "ascii: row 0 is '$(row ascii 0)'"
        [ "$(row ascii 1)" = "| reverse plain    |     bold" ] || fail "ascii: row 1 is '$(row ascii 1)'"
        tm send-keys -t ascii q
    else
        fail "the probe did not start under xterm-r5: $(cat "$work/ascii/err")"
    fi
fi

# --- The log goes to a private file while the terminal is open, and its
# path is printed afterwards; a run that logged nothing leaves no file.
start log 80 25 log
if wait_for 10 has_line log ready && wait_for 5 shows log "q=quit"; then
    shows log "logged while" && fail "the log line was written on the screen"
    tm send-keys -t log q
    ended log 0
    file=$(sed -n 's/^lumenix: the log of this run is in //p' "$(dir log)/err")
    case "$file" in
    "$(dir log)"/tmp/lumenix-log-*) ;;
    *) fail "log path: '$(cat "$(dir log)/err")'" ;;
    esac
    [ -f "$file" ] && grep -qx "probe: a line logged while the terminal is open" "$file" || fail "the log file lacks the line"
    [ "$(stat -c %a "$file" 2>/dev/null)" = 600 ] || fail "the log file's mode is $(stat -c %a "$file" 2>/dev/null)"
else
    fail "the log probe did not start: $(cat "$(dir log)/err" 2>/dev/null)"
fi

start given 80 25 log --log "$(dir given)/given.log"
if wait_for 10 has_line given ready; then
    tm send-keys -t given q
    ended given 0
    grep -qx "lumenix: the log of this run is in $(dir given)/given.log" "$(dir given)/err" ||
        fail "--log: '$(cat "$(dir given)/err")'"
    grep -q "logged while" "$(dir given)/given.log" 2>/dev/null || fail "--log: the file lacks the line"
    [ -z "$(ls -A "$(dir given)/tmp")" ] || fail "--log: a private log file was made too"
fi

start quiet 80 25 quiet
if wait_for 10 has_line quiet ready; then
    tm send-keys -t quiet q
    ended quiet 0
    [ -s "$(dir quiet)/err" ] && fail "quiet run: '$(cat "$(dir quiet)/err")'"
    [ -z "$(ls -A "$(dir quiet)/tmp")" ] || fail "quiet run left $(ls "$(dir quiet)/tmp")"
else
    fail "the quiet probe did not start at 80 x 25: $(cat "$(dir quiet)/err" 2>/dev/null)"
fi

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed under TERM=$term"
    exit 1
fi
echo "terminal in tmux under TERM=$term ($locale): all checks passed"
