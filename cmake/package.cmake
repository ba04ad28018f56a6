# Installing and packaging: the program in bin/, its desktop entry and icon in share/, and a Debian
# package of the same tree built by CPack (scripts/package).
include(GNUInstallDirs)

install(TARGETS netsandbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/netsandbox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/netsandbox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME netsandbox)
set(CPACK_PACKAGE_VENDOR "netsandbox developers")
set(CPACK_PACKAGE_CONTACT "netsandbox developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop sandbox for assembling a small computer network")
set(CPACK_PACKAGE_DESCRIPTION [[
netsandbox places computers and cables as nodes in a node editor, links
output ports to cable pins and runs the network on a tick clock.
Twisted-pair cables keep the voltage on each of their four conductors and
draw its history as a sparkline.]])
# Stripped: the package is for running, the build folder keeps the debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "netsandbox developers")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies as dpkg-shlibdeps reads them from the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads libGL at run time, so the binary does not name it; libgl1 brings the GLX side and,
# through it, Mesa's drivers, software rendering included.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)

include(CPack)
