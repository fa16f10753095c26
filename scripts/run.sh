#!/usr/bin/env bash
# Builds the system, installing what is missing, and checks the bundled
# server home's configuration with the reference host; with "setup" first it
# runs the interactive setup tool instead. Options for the host follow and
# are passed on, e.g.
#
#   scripts/run.sh                       # lumenix check on share/
#   scripts/run.sh --home /srv/x11       # another server home
#   scripts/run.sh setup                 # the setup tool on share/ (needs a terminal)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
if [ "${1:-}" = setup ]; then
    shift
    exec "$root/build/lumenix" "$@" setup
fi
exec "$root/build/lumenix" "$@" check
