# Sourced by the fuzzing scripts. fuzz_toolchain makes sure clang can build
# a libFuzzer harness with the sanitizers, and installs clang and the
# runtimes of its own version when it cannot. Whether a harness links is
# the test, so no version or architecture is assumed: the runtimes lie
# wherever that clang looks for them.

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
