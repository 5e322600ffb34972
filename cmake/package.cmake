# The Debian package, built with `cpack -G DEB` from a release build (tools/package.sh).
# It holds what cmake/install.cmake installs, laid out as Debian wants it by
# cmake/debian_layout.cmake: man pages and changelog compressed, the copyright file.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "the Tavrel developers")
set(CPACK_PACKAGE_CONTACT "The Tavrel developers <tavrel@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/tavrel/tavrel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn files into uuencoded text and back")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavrel turns files of any kind into uuencoded text, which passes unharmed
through channels that carry only text, and turns such text back into the files
it was made from, exact to the byte. A file can be encoded into one text or
into numbered parts, and a set of parts decoded as one text.
.
This package holds the desktop application, tavrel, and the command-line tool,
tavrel-cli, which runs the same commands from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Tavrel's own version, then the package's revision: tavrel_1.6.0-1_amd64.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the window's Wayland plugin is
# loaded at run time, so no link names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_layout.cmake)
# Every CPACK_ variable reaches the scripts CPack runs.
set(CPACK_TAVREL_RELEASE_DATE ${TAVREL_RELEASE_DATE})

include(CPack)
