#!/usr/bin/env bash
# Installed like a library: cmake --install into a fresh prefix gives the
# module interface headers, a pkg-config file, the manual pages and the bash
# completion; a small C host built against the installed headers through
# pkg-config loads the installed config module and reads the bundled
# configuration.
#
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR C_COMPILER [CFLAGS]
# CFLAGS are the build's own that a host must share, such as the sanitizers
# of a sanitizer build, whose runtime must come first in the host.
set -u
cmake=$1 build=$2 source=$3 cc=$4
read -ra extra <<<"${5:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

for f in share/man/man1/lumenix.1 share/man/man5/Qorvel.ini.5 \
         share/bash-completion/completions/lumenix; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
pc=$(find "$prefix" -name lumenix.pc | head -n 1)
[ -n "$pc" ] || { echo "FAIL: no lumenix.pc installed"; exit 1; }
export PKG_CONFIG_PATH=$(dirname "$pc")
moduledir=$(pkg-config --variable=moduledir lumenix) || fail "pkg-config knows no lumenix"
home=$(pkg-config --variable=serverhome lumenix)
[ -f "$moduledir/config.so" ] || fail "no config.so in the moduledir $moduledir"
[ -f "$home/etc/Qorvel.ini" ] || fail "no bundled configuration in the serverhome $home"
[ "$(pkg-config --variable=interface_version lumenix)" = 0x5160000 ] ||
  fail "the pkg-config file names another interface version"

# Only installed headers: the host is built outside the source tree.
cp "$source/tests/foreign_host/foreign_host.c" "$work/host.c"
read -ra cflags <<<"$(pkg-config --cflags lumenix)"
read -ra libs <<<"$(pkg-config --libs lumenix)"
"$cc" -std=c11 -Wall -Werror "${extra[@]}" "${cflags[@]}" "$work/host.c" -o "$work/host" \
  "${libs[@]}" ||
  { echo "FAIL: the C host does not build against the installed headers"; exit 1; }
"$work/host" "$moduledir/config.so" "$source/tests/data/foreign_host" "$home" ||
  fail "the C host built against the installed interface failed"

# The completion knows the commands.
out=$(bash -c 'source "$1"; COMP_WORDS=(lumenix ch); COMP_CWORD=1; _lumenix; echo "${COMPREPLY[*]}"' _ \
  "$prefix/share/bash-completion/completions/lumenix")
[ "$out" = check ] || fail "the completion of \"lumenix ch\" is \"$out\""
exit $status
