# The reference host's services as one library: log, allocator, paths,
# globals and extension hooks. The host executable, the test programs, the
# test hosts, the benchmarks and the fuzzing host all link this one target;
# the fuzz project, built apart with its own compiler, includes this file so
# that the list of sources has one owner. LUMENIX_ROOT is the source tree.
add_library(lumenix_host STATIC
  ${LUMENIX_ROOT}/lumenix/services.cpp
  ${LUMENIX_ROOT}/lumenix/extension.cpp)
target_include_directories(lumenix_host PUBLIC ${LUMENIX_ROOT})
