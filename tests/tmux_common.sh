# Sourced by the tmux tests: a detached tmux server on a private socket with
# a scratch directory that goes with it, and the helpers every such test
# uses. Exits 77 (skipped) when tmux is not installed.
#
# Before sourcing, set fail_label to what each failure line names (may be
# empty). Afterwards: $work, tm (tmux on the private server), fail,
# wait_for, the session helpers below and refused; $failures counts the
# failures.

if ! command -v tmux >/dev/null; then
    echo "tmux is not installed (scripts/install-deps.sh installs it)"
    exit 77
fi

work=$(mktemp -d)
socket="lumenix-test-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
printf 'set -g status off\nset -g remain-on-exit on\n' >"$work/tmux.conf"
export TERM=${TERM:-xterm} # for the tmux client only; the programs get their own
unset TMUX

tm() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }

failures=0
fail() {
    echo "FAIL${fail_label:+ ($fail_label)}: $*"
    failures=$((failures + 1))
}

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
}

# refused NAME WANT: the run NAME ended with status 1 and one line within
# 80 columns on standard error, holding WANT.
refused() {
    local name=$1 want=$2
    ended "$name" 1
    [ "$(wc -l <"$(dir "$name")/err")" -eq 1 ] && [ "$(wc -L <"$(dir "$name")/err")" -le 80 ] ||
        fail "$name: not one line within 80 columns: '$(cat "$(dir "$name")/err")'"
    grep -qF -- "$want" "$(dir "$name")/err" || fail "$name: message '$(cat "$(dir "$name")/err")'"
}

# The session helpers. A test starts each program in a session NAME of its
# own with its files in $(dir NAME): "before" and "after" (stty -a around
# the program), "status" and "err".
dir() { echo "$work/$1"; }
screen() { tm capture-pane -p -t "$1"; }
row() { screen "$1" | sed -n "$(($2 + 1))p"; }
shows() { screen "$1" | grep -qF -- "$2"; }
finished() { [ -s "$(dir "$1")/status" ] && [ -s "$(dir "$1")/after" ]; }
keys() { tm send-keys -t "$@"; }
# The size the pane's terminal itself has, as "LINES COLUMNS".
tty_size_is() { [ "$(stty -F "$(tm display-message -p -t "$1" '#{pane_tty}')" size)" = "$2" ]; }
# expect NAME TEXT WHAT: waits until the screen shows TEXT.
expect() { wait_for 10 shows "$1" "$2" || fail "$1: $3 (screen:$(printf '\n'; screen "$1"))"; }

# ended NAME STATUS: the run NAME ended with STATUS and the terminal modes
# as they were before it; the window's size aside where $resizing is set
# (a test that changes it itself). $program names what ran ("the tool").
ended() {
    local name=$1 want=$2
    wait_for 10 finished "$name" || { fail "$name: ${program:-the tool} did not end"; return; }
    [ "$(cat "$(dir "$name")/status")" = "$want" ] ||
        fail "$name: exit status $(cat "$(dir "$name")/status"), expected $want; $(cat "$(dir "$name")/err")"
    diff <(stty_of "$name" before) <(stty_of "$name" after) >/dev/null ||
        fail "$name: stty -a differs after ${program:-the tool} ended: $(diff <(stty_of "$name" before) <(stty_of "$name" after))"
}
stty_of() {
    if [ -n "${resizing:-}" ]; then
        sed 's/rows [0-9]*; columns [0-9]*;//' "$(dir "$1")/$2"
    else
        cat "$(dir "$1")/$2"
    fi
}

# lumenix setup: whether this machine has the configuration whose absence
# brings the first-run text.
first_run=yes
[ -e /etc/Qorvel.ini ] && first_run=no

# past_start NAME [warned]: from the start screen to the main menu, past
# the read warning when "warned" and the first-run text when it shows.
past_start() {
    keys "$1" Enter
    if [ "${2:-}" = warned ]; then
        expect "$1" "The configuration was not read cleanly" "the read warning did not show"
        keys "$1" Enter
    fi
    if [ $first_run = yes ]; then
        expect "$1" "Welcome to the Lumenix setup tool" "the first-run text did not show"
        keys "$1" Enter
    fi
    expect "$1" "Lumenix Setup" "the main menu did not show"
}

# save NAME PATH: from the main menu, "Exit with save" with PATH typed.
save() {
    keys "$1" Escape
    expect "$1" "Return to Main Menu" "the exit dialog did not open"
    keys "$1" Home Enter
    expect "$1" "Save the configuration to this file" "the save popup did not open"
    keys "$1" End
    for _ in $(seq 80); do keys "$1" BSpace; done
    keys "$1" -l "$2"
    keys "$1" Enter
}
