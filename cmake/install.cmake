# What `cmake --install` puts where: the two programs, the desktop entry, the icons, the
# AppStream data, the man pages, the bash completion, the licence and the changelog.
# Included from the top CMakeLists.txt after the programs' folders, so the targets exist.
#
# Each file belongs to one of two components, which become the two Debian packages
# (cmake/package.cmake): `cli`, the command line and what serves it, and `gui`, the window and
# what a desktop needs of it. Each carries the licence and the changelog; a plain install
# puts them in one place.
include(GNUInstallDirs)

set(TAVREL_APP_ID io.github.tavrel.Tavrel)
set(TAVREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tavrel)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The man pages and the AppStream data carry the version and the release date.
configure_file(${PROJECT_SOURCE_DIR}/docs/man/tavrel-cli.1.in
               ${PROJECT_BINARY_DIR}/generated/man/tavrel-cli.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/tavrel.1.in
               ${PROJECT_BINARY_DIR}/generated/man/tavrel.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/res/${TAVREL_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/generated/${TAVREL_APP_ID}.metainfo.xml @ONLY)

install(TARGETS tavrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${PROJECT_BINARY_DIR}/generated/man/tavrel-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/res/completion/tavrel-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tavrel-cli
        COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${TAVREL_DOC_DIR} COMPONENT cli)

if(TAVREL_GUI)
    install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
    install(FILES ${PROJECT_BINARY_DIR}/generated/man/tavrel.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
    install(FILES ${PROJECT_SOURCE_DIR}/res/${TAVREL_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
    install(FILES ${PROJECT_BINARY_DIR}/generated/${TAVREL_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
    # The icon goes by the application's id, as the desktop entry names it.
    install(FILES ${PROJECT_SOURCE_DIR}/res/icons/tavrel.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME ${TAVREL_APP_ID}.svg COMPONENT gui)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${PROJECT_SOURCE_DIR}/res/icons/tavrel-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME ${TAVREL_APP_ID}.png COMPONENT gui)
    endforeach()
    # The same two files again for the window's package (a plain install writes them twice).
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            DESTINATION ${TAVREL_DOC_DIR} COMPONENT gui)
endif()
