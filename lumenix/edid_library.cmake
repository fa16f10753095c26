# The EDID import as one library: decoding, the GTF and CVT formulas and the
# description it writes. The lumenix executable, its tests and the fuzz
# project (built apart with its own compiler) include this file, so the list
# of sources has one owner. It needs libxcvt, and nothing of the modules:
# only the host links it. LUMENIX_ROOT is the source tree.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCVT REQUIRED IMPORTED_TARGET libxcvt)
add_library(lumenix_edid STATIC
  ${LUMENIX_ROOT}/lumenix/edid.cpp
  ${LUMENIX_ROOT}/lumenix/edid_formulas.cpp
  ${LUMENIX_ROOT}/lumenix/edid_vdif.cpp)
target_include_directories(lumenix_edid PUBLIC ${LUMENIX_ROOT})
target_link_libraries(lumenix_edid PUBLIC PkgConfig::XCVT)
