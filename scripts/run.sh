#!/usr/bin/env bash
# Builds the system, installing what is missing, and checks the bundled
# server home's configuration with the reference host. Options for the host
# go before "check" and are passed on, e.g.
#
#   scripts/run.sh                       # lumenix check on share/
#   scripts/run.sh --home /srv/x11       # another server home
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
exec "$root/build/lumenix" "$@" check
