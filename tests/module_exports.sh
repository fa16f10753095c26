#!/bin/bash
# A module exports exactly its entry points, defines none of the host's
# services and globals itself, and leaves the host names it needs undefined,
# to be bound to whichever host loads it.
# usage: module_exports.sh <nm> <module> "<entry points>" ["<host names needed>"]
set -u
nm=$1 module=$2 expected=$3 needed=${4:-}
name=$(basename "$module")
status=0

# Every name the host provides (host/host.h, host/extension.h,
# host/terminal.h).
host="ErrorF VErrorF Xalloc Xcalloc Xrealloc Xfree ddxGetConfigFile ddxExpandPath
ddxGetLogLines ddxGetLogFile ddxGetDetected ddxGetLogProblems ddxSaveReport
ddxInfo ddxServerHome ddxOSName ddxNoBanner ddxDebug defaultFontPath rgbPath
defaultSnfFormat limitNoFile limitStackSpace limitDataSpace noShmExtensions
noTestExtensions terminateAtReset disableBackingStore disableSaveUnders
connBufSize connBufWaterMark AddExtension StandardMinorOpcode SProcSimpleReq
WriteToClient GetTimeInMillis lastDeviceEventTime FatalError
tinit tgetc trefresh tcursor tbeep texit tcolums tlines tchars tattribs tcatalog"

# AddressSanitizer adds an __odr_asan.<name> marker for every exported
# variable; it belongs to the sanitizer build, not to the interface.
defined=$("$nm" -D --defined-only "$module" |
    awk 'NF >= 3 && $3 !~ /^(__odr_asan\.|_init$|_fini$)/ { print $3 }' | sort -u) || exit 1
undefined=$("$nm" -D --undefined-only "$module" | awk '{ print $NF }' | sort -u) || exit 1

want=$(tr ' ' '\n' <<<"$expected" | tr -s '\n' | sort -u)
extra=$(comm -13 <(echo "$want") <(echo "$defined"))
missing=$(comm -23 <(echo "$want") <(echo "$defined"))
if [ -n "$extra" ]; then
    echo "$name exports names that are no entry points:"; echo "$extra" | sed 's/^/  /'
    status=1
fi
if [ -n "$missing" ]; then
    echo "$name lacks entry points:"; echo "$missing" | sed 's/^/  /'
    status=1
fi
for host_name in $host; do
    if grep -qx "$host_name" <<<"$defined"; then
        echo "$name defines the host's $host_name itself"; status=1
    fi
done
for host_name in $needed; do
    if ! grep -qx "$host_name" <<<"$undefined"; then
        echo "$name does not take $host_name from its host"; status=1
    fi
done
[ $status -eq 0 ] && echo "$name: $(wc -w <<<"$expected") entry points, host services left to the host"
exit $status
