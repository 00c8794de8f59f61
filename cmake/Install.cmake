# `cmake --install BUILD`: the two tools and the launcher into PREFIX/bin, the systemd unit, and the example
# configuration (the simulated vCenter) under GW_CONFIG_DIR unless a configuration is already there.
include(GNUInstallDirs)

set(GW_CONFIG_DIR "/etc/guestwatch" CACHE PATH "Where the installed unit reads guestwatchd.json")
set(GW_SYSTEMD_UNIT_DIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" CACHE PATH "Where the systemd unit goes")
set(GW_INSTALL_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
set(GW_INSTALL_DOCDIR "${CMAKE_INSTALL_FULL_DOCDIR}")

install(TARGETS guestwatchd guestwatch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS scripts/guestwatchd-launcher DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(scripts/systemd/guestwatchd.service.in ${CMAKE_BINARY_DIR}/guestwatchd.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/guestwatchd.service DESTINATION ${GW_SYSTEMD_UNIT_DIR})
install(FILES README.md docs/architecture.md docs/real-vcenter.md docs/real-vshield.md examples/vcsim.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The example runs as it is (its scenario and password files beside it); an operator's own file is kept.
# file(INSTALL) puts DESTDIR before the destination itself.
install(CODE "
  set(dir \"\$ENV{DESTDIR}${GW_CONFIG_DIR}\")
  if(EXISTS \"\${dir}/guestwatchd.json\")
    message(STATUS \"Kept: \${dir}/guestwatchd.json (the example is in ${CMAKE_INSTALL_FULL_DOCDIR})\")
  else()
    file(INSTALL ${CMAKE_SOURCE_DIR}/examples/guestwatchd.json ${CMAKE_SOURCE_DIR}/examples/sim-inventory.json
         DESTINATION \"${GW_CONFIG_DIR}\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(INSTALL ${CMAKE_SOURCE_DIR}/examples/vcenter.password ${CMAKE_SOURCE_DIR}/examples/vshield.password
         DESTINATION \"${GW_CONFIG_DIR}\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
")
