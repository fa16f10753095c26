#!/usr/bin/env bash
# The manual pages say what the programs do: Qorvel.ini(5) holds the
# reference the reader's tables make, and lumenix(1) names every command and
# option that lumenix --help shows.
#
#   man_pages_test.sh LUMENIX LUMENIX_REFERENCE SOURCE_DIR
set -u
lumenix=$1 reference=$2 source=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

"$reference" --check "$source/man/Qorvel.ini.5" || fail "Qorvel.ini(5) differs from the reader's tables"

# lumenix(1) as plain text, its roff escapes of the minus sign undone.
page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$source/man/lumenix.1")
help=$("$lumenix" --help) || fail "lumenix --help failed"
while read -r option; do
  grep -qF -- "$option" <<<"$page" || fail "lumenix(1) does not name $option"
done < <(grep -oE '^  --[a-z-]+' <<<"$help" | sed 's/^ *//')
while read -r command; do
  grep -qF -- "$command" <<<"$page" || fail "lumenix(1) does not name the command $command"
done < <(sed -n '/^commands:/,/^$/p' <<<"$help" | grep -oE '^  [a-z]+( [a-z-]+)?' | sed 's/^ *//' |
         grep -vE ' (FILE|IN)$' | sort -u)
exit $status
