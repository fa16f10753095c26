#!/bin/bash
# setup.so exports its entry point `setup` and nothing else, defines none of
# the host's names, and takes the host's terminal layer (tinit, tchars, ...)
# from whichever host loads it. Until the entry point is built it may be
# absent; nothing else may stand in its place.
# usage: setup_exports.sh <nm> <setup.so>
set -u
nm=$1 module=$2

# What the drawing and the widgets cannot do without; once the tool runs,
# it also opens and closes the terminal itself.
needed="tgetc trefresh tcursor tbeep tcolums tlines tchars tattribs tcatalog"
expected=""
if "$nm" -D --defined-only "$module" | awk '{ print $3 }' | grep -qx setup; then
    expected=setup
    needed="$needed tinit texit"
fi
exec bash "$(dirname "${BASH_SOURCE[0]}")/module_exports.sh" "$nm" "$module" "$expected" "$needed"
