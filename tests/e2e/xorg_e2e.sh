#!/usr/bin/env bash
# Configurations run in a real X.Org server: for each, lumenix xserver
# starts one server on it, and what the server runs is compared with what
# lumenix check computed: every configured mode with its counts,
# polarities, clock and refresh (xrandr --verbose), no configured size at
# another timing, the first mode of the ring current, the depth and the
# physical size (xdpyinfo), the font path (xset q), and lumenix idle
# answers. Broken configurations start no server; a file of lumenix
# xorg-conf, input devices and all, is read by Xorg -config. Every server
# is gone afterwards, with its socket and lock file.
#
#   tests/e2e/xorg_e2e.sh PATH/TO/lumenix
#
# Exits 77 (skipped) when X.Org, its tools or the X.Org module are missing;
# with LUMENIX_E2E_REQUIRED=1 that is a failure instead.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
lumenix="$(realpath "${1:?usage: xorg_e2e.sh PATH/TO/lumenix}")"
build="$(dirname "$lumenix")"
fixtures="$source_dir/tests/data/xorg"

e2e_name="xorg e2e"
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
xorg_bin=/usr/lib/xorg/Xorg
[ -x "$xorg_bin" ] || xorg_bin="$(command -v Xorg || true)"
[ -n "$xorg_bin" ] || skip "no X.Org server installed"
[ -f "$build/modules/xorg/libxlull.so" ] || skip "the X.Org module was not built (no xserver-xorg-dev)"
for tool in xrandr xdpyinfo xset setxkbmap; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work="$(mktemp -d /tmp/lumenix-xorg-e2e.XXXXXX)"
raw_pid=""
failed=0
passed=0
cleanup() {
  if [ -n "$raw_pid" ]; then
    kill -TERM "$raw_pid" 2>/dev/null || true
    wait "$raw_pid" 2>/dev/null || true
  fi
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# What check computed, one line a mode: "SCREEN W S E T H VS VE VT ±hsync
# ±vsync CLOCK REFRESH", in ring order; and a line a screen:
# "screen N depth D mm WxH".
expected() {
  awk '
    /^Screen [0-9]+:$/ { screen = $2 + 0 }
    /^  visual / {
      for (i = 1; i <= NF; i++) if ($(i + 1) ~ /^colours,?$/) colours = $i
      depth = colours == 256 ? 8 : colours == 32768 ? 15 : colours == 65536 ? 16 : colours >= 16777216 ? 24 : 8
    }
    /^  physical size / { mm = ($3 == "unknown") ? "unknown" : $3; print "screen", screen, "depth", depth, "mm", mm }
    / Hz.*, clock .* MHz/ { for (i = 1; i <= NF; i++) if ($(i + 1) ~ /^Hz/) refresh = $i }
    /^      Modeline / {
      print screen, $4, $5, $6, $7, $8, $9, $10, $11, tolower($12), tolower($13), $3, refresh
    }'
}

# What xrandr --verbose shows of one screen, one line a mode in the same
# form, the current one marked "current".
shown() {
  awk -v screen="$1" '
    /^  [0-9]+x[0-9]+ \(0x[0-9a-f]+\) / {
      clock = $3; sub(/MHz$/, "", clock); h = tolower($4); v = tolower($5)
      current = ($0 ~ /\*current/) ? " current" : ""
      getline; hw = $3; hs = $5; he = $7; ht = $9
      getline; vh = $3; vs = $5; ve = $7; vt = $9; r = $11; sub(/Hz$/, "", r)
      print screen, hw, hs, he, ht, vh, vs, ve, vt, h, v, clock, r current
    }'
}

# One server for one configuration: runs the clients inside it, then checks
# what they saw. $1 names the case, the rest are lumenix's options.
run_case() {
  local name="$1"
  shift
  local dir="$work/$name"
  mkdir -p "$dir"
  "$lumenix" "$@" check >"$dir/check.out" 2>&1 || {
    check "$name: lumenix check accepts it" false
    cat "$dir/check.out" >&2
    return
  }
  expected <"$dir/check.out" >"$dir/expected"
  local screens
  screens="$(grep -c '^screen ' "$dir/expected")"
  set +e
  timeout 120 "$lumenix" "$@" xserver -- sh -c '
    echo "$DISPLAY" >"$0/display"
    s=0
    while [ "$s" -lt "$1" ]; do
      xrandr -d "$DISPLAY.$s" --verbose >"$0/xrandr.$s" 2>&1
      # xdpyinfo shows every screen: this one'"'"'s part.
      xdpyinfo -display "$DISPLAY.$s" 2>&1 | sed -n "/^screen #$s:/,/^screen #/p" >"$0/xdpyinfo.$s"
      s=$((s + 1))
    done
    xset q >"$0/xset" 2>&1
    xdpyinfo -queryExtensions >"$0/extensions" 2>&1
    # The server is our parent'"'"'s other child; its log names what it refused.
    log="$(ps -o args= --ppid "$PPID" | sed -n "s/.* -logfile \([^ ]*\).*/\1/p" | head -n 1)"
    [ -n "$log" ] && cp "$log" "$0/Xorg.log"
    "$2" idle --display "$DISPLAY" >"$0/idle" 2>&1
  ' "$dir" "$screens" "$lumenix" >"$dir/xserver.out" 2>"$dir/xserver.err"
  local status=$?
  set -e
  check "$name: lumenix xserver runs it (status $status)" [ "$status" -eq 0 ]
  if [ "$status" -ne 0 ]; then
    sed 's/^/    /' "$dir/xserver.err" >&2
    return
  fi
  local display number
  display="$(cat "$dir/display")"
  number="${display#:}"

  local s
  for ((s = 0; s < screens; s++)); do
    shown "$s" <"$dir/xrandr.$s" >"$dir/shown.$s"
    grep "^$s " "$dir/expected" | grep -v '^screen' >"$dir/want.$s" || true
    # Every configured mode, exactly; the first one current.
    all_there() {
      local line
      while read -r line; do
        grep -q -x -e "$line" -e "$line current" "$dir/shown.$s" || { echo "    missing: $line" >&2; return 1; }
      done <"$dir/want.$s"
      [ -s "$dir/want.$s" ]
    }
    check "$name: screen $s: xrandr lists every configured mode with check's timing and refresh" all_there
    # No configured size at another timing.
    no_other() {
      local line size
      while read -r line; do
        size="$(echo "$line" | awk '{ print $2, $6 }')"
        awk -v size="$size" '$2 " " $6 == size' "$dir/shown.$s" | sed 's/ current$//' | sort -u |
          while read -r seen; do
            [ "$seen" = "$line" ] || { echo "    also: $seen" >&2; exit 1; }
          done || return 1
      done <"$dir/want.$s"
    }
    check "$name: screen $s: no configured size runs at another timing" no_other
    if [ "$screens" -eq 1 ]; then
      # One screen runs the configured modes and none of X.Org's own.
      only_configured() { diff <(sed 's/ current$//' "$dir/shown.$s" | sort -u) <(sort -u "$dir/want.$s") >&2; }
      check "$name: screen $s: xrandr lists no mode beside the configured ones" only_configured
    fi
    current_first() { [ "$(grep ' current$' "$dir/shown.$s" | head -n 1 | sed 's/ current$//')" = "$(head -n 1 "$dir/want.$s")" ]; }
    check "$name: screen $s: the current mode is the first of the ring" current_first

    local depth mm
    depth="$(awk -v s="$s" '$1 == "screen" && $2 == s { print $4 }' "$dir/expected")"
    mm="$(awk -v s="$s" '$1 == "screen" && $2 == s { print $6 }' "$dir/expected")"
    check "$name: screen $s: xdpyinfo shows depth $depth" \
      grep -Eq "^  depth of root window: +$depth planes" "$dir/xdpyinfo.$s"
    if [ "$mm" != unknown ]; then
      dpi_follows() {
        local px mmx mmy got want
        read -r px mmx mmy <<<"$(sed -n 's/^  dimensions: *\([0-9]*\)x[0-9]* pixels (\([0-9]*\)x\([0-9]*\) millimeters)/\1 \2 \3/p' "$dir/xdpyinfo.$s")"
        [ "${mmx}x${mmy}" = "$mm" ] || { echo "    physical size ${mmx}x${mmy}, configured $mm" >&2; return 1; }
        got="$(sed -n 's/^  resolution: *\([0-9]*\)x[0-9]* dots per inch/\1/p' "$dir/xdpyinfo.$s")"
        want="$(awk -v px="$px" -v mm="$mmx" 'BEGIN { printf "%d", px * 25.4 / mm + 0.5 }')"
        [ "$got" = "$want" ] || { echo "    $got dpi, $want expected" >&2; return 1; }
      }
      check "$name: screen $s: xdpyinfo's physical size is ${mm} mm and its DPI follows from it" dpi_follows
    fi
  done

  # X.Org validates the modes twice, for its own list and for the output;
  # neither may refuse a configured one.
  none_refused() {
    [ -s "$dir/Xorg.log" ] || { echo "    no server log" >&2; return 1; }
    ! grep -E '\(II\) [A-Z]+\([0-9]+\): Not using mode "[0-9]+x[0-9]+"' "$dir/Xorg.log" >&2
  }
  check "$name: the server's log refuses no configured mode" none_refused

  local font_path
  font_path="$(sed -n '/^Font path:$/,/^Colour database:/p' "$dir/check.out" | sed '1d;$d;s/^  //' | paste -sd, -)"
  fonts_there() { grep -A1 '^Font Path:' "$dir/xset" | tail -n 1 | grep -q -F "  $font_path,"; }
  check "$name: xset q shows the font path $font_path" fonts_there
  # The settings X.Org has a place for, as check read them.
  setting() { sed -n "s/^  $1  *\([a-z]*\)$/\1/p" "$dir/check.out" | head -n 1; }
  extension_as_read() {
    local listed=no
    grep -Eq "^[[:space:]]+$2[[:space:]]+\(opcode" "$dir/extensions" && listed=yes
    [ "$listed" = "$(setting "$1")" ]
  }
  check "$name: MIT-SHM is there as shared memory is $(setting 'shared memory')" extension_as_read 'shared memory' MIT-SHM
  check "$name: XTEST is there as test extensions are $(setting 'test extensions')" extension_as_read 'test extensions' XTEST
  backing_as_read() {
    local shown
    shown="$(sed -n 's/^  options: *backing-store \([A-Z ]*\),.*/\1/p' "$dir/extensions" | head -n 1)"
    if [ "$(setting 'backing store')" = no ]; then
      [ "$shown" = NO ]
    elif grep -q "screen 0: X.Org offers no backing store" "$dir/xserver.err"; then
      [ "$shown" = NO ] # and said so
    else
      [ "$shown" != NO ]
    fi
  }
  check "$name: backing store is $(setting 'backing store')" backing_as_read
  check "$name: lumenix idle answers ($(cat "$dir/idle"))" grep -Eq '^[0-9]+$' "$dir/idle"
  gone() { [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; }
  check "$name: the server on $display is gone with its socket and lock file" gone
}

# What the servers of lumenix xserver leave while they run: their folders
# and processes. Whatever was there before is not ours.
leftovers() {
  { ls -d /tmp/lumenix-xserver.* 2>/dev/null || true; pgrep -f -- '-config /tmp/lumenix-xserver\.' 2>/dev/null || true; } | sort
}
leftovers >"$work/before"

home="$build/share"
run_case "bundled configuration" --home "$home"
run_case "three modes at depth 8, pseudo colour" --home "$fixtures" --config "$fixtures/depth8.ini"
run_case "two modes at depth 16" --home "$fixtures" --config "$fixtures/depth16.ini"
run_case "depth 24, a desktop larger than the display" --home "$fixtures" --config "$fixtures/desktop24.ini"
run_case "two screens" --home "$fixtures" --config "$fixtures/two-screens.ini"
run_case "eleven modes, more rates than X.Org's eight ranges" --home "$fixtures" --config "$fixtures/many.ini"
run_case "3840x2160 at over 300 MHz on a bundled virtual adapter" --home "$home" --config "$fixtures/uhd-bundled.ini"
run_case "every setting X.Org has a place for" --home "$fixtures"

# --- broken configurations start nothing ---
for broken in no-monitor no-timing; do
  set +e
  timeout 60 "$lumenix" --home "$fixtures" --config "$fixtures/$broken.ini" xserver -- true \
    >"$work/$broken.out" 2>"$work/$broken.err"
  status=$?
  set -e
  refused() {
    [ "$status" -eq 1 ] && grep -q "no X server was started" "$work/$broken.err" &&
      ! grep -q "X server on" "$work/$broken.err"
  }
  check "$broken: lumenix xserver refuses it with check's report, status 1 (got $status)" refused
done

# --- the file of xorg-conf, with its input devices, in Xorg -config ---
"$lumenix" --home "$fixtures" xorg-conf -o "$work/xorg.conf" 2>"$work/xorg-conf.err"
system_modules="$("$xorg_bin" -showDefaultModulePath 2>&1 | tail -n 1)"
exec 9>"$work/displayfd"
"$xorg_bin" -config "$work/xorg.conf" -displayfd 9 -modulepath "$build/modules/xorg,$system_modules" \
  -noreset -nolisten tcp -novtswitch -logfile "$work/raw.log" </dev/null >/dev/null 2>&1 &
raw_pid=$!
exec 9>&-
for ((i = 0; i < 300; i++)); do
  [ -s "$work/displayfd" ] && break
  kill -0 "$raw_pid" 2>/dev/null || break
  sleep 0.1
done
raw_number="$(tr -d '\n' <"$work/displayfd")"
check "Xorg -config starts on the file of lumenix xorg-conf (display :${raw_number:-none})" test -n "$raw_number"
if [ -n "$raw_number" ]; then
  check "its two screens run" sh -c "xdpyinfo -display :$raw_number.1 >/dev/null 2>&1"
  # Errors only of the devices this machine lacks (and of the system bus).
  other_errors() {
    grep '(EE)' "$work/raw.log" | grep -v -e '(EE) error,' -e 'dbus' -e 'kbd\|Keyboard0' \
      -e 'mouse\|Mouse0' -e 'ttyS1' -e 'No such file or directory' -e 'PreInit returned' |
      sed 's/^/    /' >"$work/raw.errors"
    [ ! -s "$work/raw.errors" ] || { cat "$work/raw.errors" >&2; return 1; }
  }
  check "X.Org reports nothing but missing devices" other_errors
  check "X.Org read its keyboard and mouse sections" grep -q -e 'Keyboard0' "$work/raw.log"
  # fr_CH.xkm is the Swiss layout's French variant.
  layout_set() {
    setxkbmap -display ":$raw_number" -query >"$work/xkb" 2>&1
    grep -Eq '^layout: +ch$' "$work/xkb" && grep -Eq '^variant: +fr$' "$work/xkb"
  }
  check "the keyboard runs the XKB layout ch, variant fr" layout_set
  kill -TERM "$raw_pid"
  wait "$raw_pid" 2>/dev/null || true
  raw_pid=""
  check "and ends with its socket gone" test ! -e "/tmp/.X11-unix/X$raw_number"
fi

no_leftovers() { leftovers | comm -13 "$work/before" - >"$work/left"; [ ! -s "$work/left" ] || { cat "$work/left" >&2; return 1; }; }
check "no server of lumenix xserver is left, nor its folder" no_leftovers

if [ "$failed" -ne 0 ]; then
  echo "xorg e2e: $failed of $((passed + failed)) checks FAILED"
  exit 1
fi
echo "xorg e2e: all $passed checks passed"
