# Sourced by the fuzzing scripts: their one argument parser, the
# sanitizers' settings of a run, and the toolchain. fuzz_toolchain makes
# sure clang can build a libFuzzer harness with the sanitizers, and
# installs clang and the runtimes of its own version when it cannot.
# Whether a harness links is the test, so no version or architecture is
# assumed: the runtimes lie wherever that clang looks for them.

# The command line of a script that takes [SECONDS] (default 60): sets
# fuzz_seconds, or ends the script with its usage line. Zero is refused
# with the rest, since libFuzzer takes a time of 0 as no limit at all.
fuzz_args() {
  local usage="usage: $0 [SECONDS]"
  if [ $# -gt 1 ]; then
    echo "$usage" >&2
    exit 2
  fi
  fuzz_seconds="${1:-60}"
  case "$fuzz_seconds" in
    ''|*[!0-9]*) echo "$usage" >&2; exit 2 ;;
  esac
  fuzz_seconds=$((10#$fuzz_seconds))
  if [ "$fuzz_seconds" -eq 0 ]; then
    echo "$usage" >&2
    exit 2
  fi
}

# The sanitizers' settings of a run, unless the caller gave its own.
fuzz_sanitizers() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
}

# True when clang links a harness with the fuzzer and sanitizer runtimes.
fuzz_toolchain_works() {
  command -v clang >/dev/null && command -v clang++ >/dev/null || return 1
  local dir ok=1
  dir="$(mktemp -d)"
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' \
    >"$dir/probe.cpp"
  if clang++ -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1; then
    ok=0
  fi
  rm -rf "$dir"
  return "$ok"
}

fuzz_toolchain() {
  fuzz_toolchain_works && return 0
  echo "fuzz: installing clang and its runtimes"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq clang >/dev/null
  # Newer releases put the runtimes in a package of their own, named after
  # the version; older ones ship them with clang.
  local runtimes
  runtimes="libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
  if apt-cache show "$runtimes" >/dev/null 2>&1; then
    "${sudo[@]}" apt-get install -y -qq "$runtimes" >/dev/null
  fi
  fuzz_toolchain_works || {
    echo "fuzz: clang cannot link a libFuzzer harness, even after installing $runtimes" >&2
    return 1
  }
}
