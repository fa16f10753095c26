# What cmake --install puts beside the host and the modules: the module
# interface for other hosts (headers and a pkg-config file), the manual
# pages and the bash completion.
install(FILES
    host/export.h host/extension.h host/host.h host/records.h host/release.h host/terminal.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumenix/host)
install(FILES config/Xcfg.h config/vesa.h config/vdif.h config/xqa.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumenix/config)

# The pkg-config file finds the prefix from where it lies, so the tree can
# be installed under any prefix and moved.
set(LUMENIX_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH LUMENIX_PC_TO_PREFIX /prefix/${LUMENIX_PC_DIR} /prefix)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/lumenix.pc.in ${CMAKE_BINARY_DIR}/lumenix.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lumenix.pc DESTINATION ${LUMENIX_PC_DIR})

install(FILES man/lumenix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/Qorvel.ini.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES completion/lumenix.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME lumenix)
install(FILES docs/check.schema.json DESTINATION ${CMAKE_INSTALL_DOCDIR})
