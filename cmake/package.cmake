# Installing and packaging: the program in bin/; in share/ its desktop entry, icon, AppStream
# metadata, the network file's MIME type, example networks, manual page, licence and changelog;
# and a Debian package of the same tree built by CPack (scripts/package).
include(GNUInstallDirs)

install(TARGETS netsandbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/netsandbox.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/netsandbox.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/invalid.netsandbox.netsandbox.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${NETSANDBOX_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/netsandbox/examples)
# shared-mime-info's trigger takes it into the MIME database when the package is installed.
install(FILES data/netsandbox.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

#-----------------------------------------------------------------------------
# Documentation
#-----------------------------------------------------------------------------
# The copyright file names Dear ImGui's licence besides ours: the program links it in. The
# changelog and the manual page are compressed as Debian wants them: gzip -9, no name or time
# stamp, so that the same sources make the same bytes.
find_program(GZIP gzip REQUIRED)
configure_file(data/netsandbox.1 netsandbox.1 @ONLY)
add_custom_command(OUTPUT netsandbox.1.gz
                   COMMAND sh -c "${GZIP} -9n < netsandbox.1 > netsandbox.1.gz"
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/netsandbox.1 VERBATIM)
add_custom_command(OUTPUT changelog.gz
                   COMMAND sh -c "${GZIP} -9n < '${CMAKE_CURRENT_SOURCE_DIR}/data/changelog' > changelog.gz"
                   DEPENDS data/changelog VERBATIM)
add_custom_target(netsandbox_docs ALL DEPENDS netsandbox.1.gz changelog.gz)

install(FILES data/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/netsandbox.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

#-----------------------------------------------------------------------------
# The Debian package
#-----------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME netsandbox)
set(CPACK_PACKAGE_VENDOR "netsandbox developers")
# A role address of the project's, under a domain reserved never to resolve: it has no public home yet.
set(CPACK_PACKAGE_CONTACT "netsandbox developers <developers@netsandbox.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop sandbox for assembling a small computer network")
set(CPACK_PACKAGE_DESCRIPTION [[
netsandbox places computers, switches and cables as nodes in a node editor,
links output ports to cable pins and runs the network on a tick clock.
Computers send text and addressed frames one bit per tick; switches learn
where each address lives and forward frames there. Twisted-pair cables keep
the voltage on each of their four conductors and show it bit by bit.
Computers given IPv4 addresses find each other with ARP, ping each other and
exchange UDP messages. Any port's frames can be captured to a pcapng file
that Wireshark opens.]])
# Stripped: the package is for running, the build folder keeps the debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies as dpkg-shlibdeps reads them from the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads libGL at run time, so the binary does not name it; libgl1 brings the GLX side and,
# through it, Mesa's drivers, software rendering included.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)

include(CPack)
