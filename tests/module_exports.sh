#!/bin/bash
# config.so exports exactly its entry points and leaves the host's services
# and globals undefined, to be bound to whichever host loads it.
# usage: module_exports.sh <nm> <config.so>
set -u
nm=$1 module=$2
status=0

expected="VDIFQuery VESADestroy VESAErrorF VESAErrors VESAGetBool VESAGetComment
VESAGetFileLength VESAGetInt VESAGetIntArray VESAGetScaled VESAGetScaledArray
VESAGetString VESAGetStringArray VESAGetTag VESAGetToken VESAGetVersion
VESAOpen VESASection VESAToken XQAQuery XcfgCalculateClocks XcfgConfig
XcfgGraphics XcfgKeyboard XcfgMouse XcfgSetupScreen XcfgSiteInfo XcfgTablet
XcfgTouchScreen XcfgXQA"

# Host names the module uses; none may be defined in the module itself.
host="ErrorF VErrorF Xalloc Xcalloc Xrealloc Xfree ddxGetConfigFile ddxExpandPath
ddxInfo ddxServerHome ddxOSName ddxNoBanner ddxDebug defaultFontPath rgbPath
defaultSnfFormat limitNoFile limitStackSpace limitDataSpace noShmExtensions
noTestExtensions terminateAtReset disableBackingStore disableSaveUnders
connBufSize connBufWaterMark"
# Of those, the ones reading the configuration cannot do without.
needed="ErrorF VErrorF Xalloc Xfree ddxGetConfigFile ddxExpandPath ddxInfo ddxServerHome"

# AddressSanitizer adds an __odr_asan.<name> marker for every exported
# variable; it belongs to the sanitizer build, not to the interface.
defined=$("$nm" -D --defined-only "$module" | awk 'NF >= 3 && $3 !~ /^__odr_asan\./ { print $3 }' | sort -u) || exit 1
undefined=$("$nm" -D --undefined-only "$module" | awk '{ print $NF }' | sort -u) || exit 1

want=$(tr ' ' '\n' <<<"$expected" | tr -s '\n' | sort -u)
extra=$(comm -13 <(echo "$want") <(echo "$defined"))
missing=$(comm -23 <(echo "$want") <(echo "$defined"))
if [ -n "$extra" ]; then
    echo "config.so exports names that are no entry points:"; echo "$extra" | sed 's/^/  /'
    status=1
fi
if [ -n "$missing" ]; then
    echo "config.so lacks entry points:"; echo "$missing" | sed 's/^/  /'
    status=1
fi
for name in $host; do
    if grep -qx "$name" <<<"$defined"; then
        echo "config.so defines the host's $name itself"; status=1
    fi
done
for name in $needed; do
    if ! grep -qx "$name" <<<"$undefined"; then
        echo "config.so does not take $name from its host"; status=1
    fi
done
[ $status -eq 0 ] && echo "config.so: $(wc -w <<<"$expected") entry points, host services left to the host"
exit $status
