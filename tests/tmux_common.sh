# Sourced by the tmux tests: a detached tmux server on a private socket with
# a scratch directory that goes with it, and the helpers every such test
# uses. Exits 77 (skipped) when tmux is not installed.
#
# Before sourcing, set fail_label to what each failure line names (may be
# empty). Afterwards: $work, tm (tmux on the private server), fail,
# wait_for and refused; $failures counts the failures.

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

# refused NAME WANT: the run NAME (the test's own ended and dir) ended with
# status 1 and one line within 80 columns on standard error, holding WANT.
refused() {
    local name=$1 want=$2
    ended "$name" 1
    [ "$(wc -l <"$(dir "$name")/err")" -eq 1 ] && [ "$(wc -L <"$(dir "$name")/err")" -le 80 ] ||
        fail "$name: not one line within 80 columns: '$(cat "$(dir "$name")/err")'"
    grep -qF -- "$want" "$(dir "$name")/err" || fail "$name: message '$(cat "$(dir "$name")/err")'"
}
