# The two Debian packages, built with `cpack -G DEB` from a build (tools/package.sh),
# one for each install component of cmake/install.cmake, as distributions split such tools:
#   tavrel-cli_VERSION-1_ARCH.deb   the command line, its man page and completion; it needs
#                                   the C and C++ libraries, libdeflate, zlib, GMime
#                                   and glib only
#   tavrel_VERSION-1_ARCH.deb       the window, its desktop entry, icons, AppStream data and
#                                   man page; it needs Qt, and the tavrel-cli of its version
# Each is laid out as Debian wants it by cmake/debian_layout.cmake (man pages and changelog
# compressed, the copyright file), and cmake/debian_multiarch.cmake marks the command line's
# package Multi-Arch: foreign.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(TAVREL_GUI)
    list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "the Tavrel developers")
set(CPACK_PACKAGE_CONTACT "The Tavrel developers <tavrel@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/tavrel/tavrel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Tavrel's own version, then the package's revision: tavrel_1.6.0-1_amd64.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(tavrel_about
    "Tavrel turns files of any kind into uuencoded text, which passes unharmed
through channels that carry only text, and turns such text back into the files
it was made from, exact to the byte. A file can be encoded into one text or
into numbered parts, and a set of parts decoded as one text.
.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME tavrel-cli)
# Both are built from one source, named tavrel (the name in their changelog.Debian).
set(CPACK_DEBIAN_CLI_PACKAGE_SOURCE tavrel)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "turn files into uuencoded text and back, from a terminal
${tavrel_about}
This package holds the command-line tool, tavrel-cli, which encodes, decodes
and joins parts from a terminal or a script, with its manual page and bash
completion. It needs no graphical libraries.")
# Its one file that depends on the machine is the program, which any architecture's shell
# can run: a package of another architecture may depend on it.
set(CPACK_TAVREL_MULTIARCH_FOREIGN tavrel-cli)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME tavrel)
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "turn files into uuencoded text and back, in a window
${tavrel_about}
This package holds the desktop application, tavrel, with its desktop entry.
The command-line tool comes with the package tavrel-cli.")
# The window's man page and help send the user to tavrel-cli for the terminal, and the two
# are one release.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "tavrel-cli (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
# The window's Wayland plugin is loaded at run time, so no link names it.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS qt6-wayland)

set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_layout.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_multiarch.cmake)
# Every CPACK_ variable reaches the scripts CPack runs.
set(CPACK_TAVREL_RELEASE_DATE ${TAVREL_RELEASE_DATE})
# The copyright of tavrel-cli names CLI11, whose headers are compiled into it: its holders and
# licence as Debian's libcli11-dev states them, and the version that was built with.
find_package(CLI11 CONFIG REQUIRED)
set(CPACK_TAVREL_CLI11_VERSION ${CLI11_VERSION})
set(CPACK_TAVREL_CLI11_COPYRIGHT ${PROJECT_SOURCE_DIR}/cmake/cli11_copyright.txt)

include(CPack)
