#!/bin/bash
# setup.so exports its entry point `setup` and nothing else, and takes the
# host's terminal layer (tinit, tchars, ...) from whichever host loads it.
# Until the entry point is built it may be absent; nothing else may stand in
# its place.
# usage: setup_exports.sh <nm> <setup.so>
set -u
nm=$1 module=$2
status=0

terminal="tinit tgetc trefresh tcursor tbeep texit tcolums tlines tchars tattribs tcatalog"
# What the drawing and the widgets cannot do without.
needed="tgetc trefresh tcursor tbeep tcolums tlines tchars tattribs tcatalog"

# AddressSanitizer adds an __odr_asan.<name> marker for every exported
# variable; it belongs to the sanitizer build, not to the interface.
defined=$("$nm" -D --defined-only "$module" | awk 'NF >= 3 && $3 !~ /^__odr_asan\./ { print $3 }' | sort -u) || exit 1
undefined=$("$nm" -D --undefined-only "$module" | awk '{ print $NF }' | sort -u) || exit 1

extra=$(grep -vx setup <<<"$defined" | sed '/^$/d')
if [ -n "$extra" ]; then
    echo "setup.so exports names that are no entry points:"; echo "$extra" | sed 's/^/  /'
    status=1
fi
# Once the tool runs, it opens and closes the terminal itself.
if grep -qx setup <<<"$defined"; then
    needed="$needed tinit texit"
fi
for name in $terminal; do
    if grep -qx "$name" <<<"$defined"; then
        echo "setup.so defines the host's $name itself"; status=1
    fi
done
for name in $needed; do
    if ! grep -qx "$name" <<<"$undefined"; then
        echo "setup.so does not take $name from its host"; status=1
    fi
done
if [ $status -eq 0 ]; then
    if grep -qx setup <<<"$defined"; then
        echo "setup.so: exports setup, terminal left to the host"
    else
        echo "setup.so: exports nothing yet (no setup entry point), terminal left to the host"
    fi
fi
exit $status
