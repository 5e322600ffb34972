# One version number for everything that shows one: PROJECT_VERSION, from project() in the top
# CMakeLists.txt. The programs read it from a generated header; the AppStream data, the man
# pages and the package take it from here.

# The day PROJECT_VERSION was released (the AppStream release entry and the man pages); the
# first released entry of CHANGELOG.md (after its Unreleased section) gives the same version
# and day, and ./test checks that it does.
set(TAVREL_RELEASE_DATE "2026-12-17")

configure_file(${CMAKE_CURRENT_LIST_DIR}/tavrel_version.h.in
               ${PROJECT_BINARY_DIR}/generated/tavrel_version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)
