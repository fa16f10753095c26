# What the X server end-to-end tests share; sourced, with e2e_name set to
# the test's name ("xlull e2e") and passed/failed counting the checks.

# A test that cannot run is skipped (77), or fails where it must run
# (LUMENIX_E2E_REQUIRED=1, as in CI).
skip() {
  if [ "${LUMENIX_E2E_REQUIRED:-0}" = 1 ]; then
    echo "$e2e_name: cannot run: $* (scripts/install-deps.sh installs what it needs)" >&2
    exit 1
  fi
  echo "$e2e_name: skipped: $*"
  exit 77
}

# check NAME COMMAND...: one "ok" or "not ok" line, counted.
check() {
  local name="$1"
  shift
  if "$@"; then
    echo "ok - $name"
    passed=$((passed + 1))
  else
    echo "not ok - $name"
    failed=$((failed + 1))
  fi
}
