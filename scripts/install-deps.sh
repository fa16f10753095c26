#!/usr/bin/env bash
# Installs what building and testing need, from the Debian archive, and only
# what is missing: on a machine that has everything it touches nothing.
#
#   scripts/install-deps.sh
set -euo pipefail

# One package a line; add what a new part of the build needs.
packages=(
  cmake
  g++
  make
  binutils
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  libncurses-dev
  # lumenix vdif from-edid computes CVT standard timings with it.
  libxcvt-dev
  # The real terminal is checked in tmux.
  tmux
  # The terminal benchmark sets the setup tool's bytes beside dialog's.
  dialog
  clang
  python3
  # The XLull end-to-end test: a headless X.Org server with the dummy video
  # driver, its SDK for the X.Org module, and the clients it compares with.
  xserver-xorg-core
  xserver-xorg-video-dummy
  xserver-xorg-dev
  pkg-config
  x11-utils
  xdotool
  xprintidle
  python3-xlib
  # Configurations run in X.Org: its modes (xrandr), font path (xset), the
  # keyboard layouts lumenix xorg-conf names (XKB data and tools), and the
  # keyboard and mouse drivers of the files it writes.
  x11-xserver-utils
  x11-xkb-utils
  xkb-data
  xserver-xorg-input-kbd
  xserver-xorg-input-mouse
  # lumenix check --json is validated against its schema.
  python3-jsonschema
  # The PNP id list: vdif from-edid names a monitor's maker from it, as the
  # bundled descriptions do.
  hwdata
  # The install test builds a C host against the installed headers.
  gcc
)

# clang's fuzzer and sanitizer runtimes come with clang or, on releases that
# split them off, in a package named after clang's version: that one is
# found and installed at the end, whatever the version.

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

# shellcheck source=../fuzz/toolchain.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/fuzz/toolchain.sh"
fuzz_toolchain
