#!/usr/bin/env bash
# Builds the two Debian packages of Tavrel and prints their paths, one a line, the command
# line's first:
#   BUILD/package/tavrel-cli_VERSION-1_ARCH.deb   tavrel-cli, its man page and completion
#   BUILD/package/tavrel_VERSION-1_ARCH.deb       the window and its desktop files
#
#   tools/package.sh              a release build in build-pkg/ (BUILD), made here
#   tools/package.sh BUILD_DIR    the programs of a build that exists, brought up to date:
#                                 ./test packs its main build, so nothing is compiled twice
#
# Either build has the flags Debian builds its own packages with (debian_flags in
# tools/setup.sh): build-pkg gets them here, ./test gives them to its main build's programs.
# The programs are packed by `cpack -G DEB` (cmake/package.cmake): binaries stripped (so a
# build with debug information packs the same files), dependencies computed from them by
# dpkg-shlibdeps, documentation laid out as Debian wants it (cmake/debian_layout.cmake).
# Everything but the paths goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
ensure_packages >&2

if [ $# -gt 0 ]; then
    build=$1
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "package.sh: $build is not a configured build" >&2
        exit 1
    fi
else
    build=build-pkg
    # The release build's own -O3 stands, and the package holds no debug information.
    debian_flags
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
        -DCMAKE_CXX_FLAGS="$debian_cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$debian_ld_flags" >/dev/null
fi
cmake --build "$build" --target tavrel tavrel-cli -- -j"$(nproc)" >&2

rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$PWD/package") >&2
shopt -s nullglob
status=0
for package in tavrel-cli tavrel; do
    debs=("$build/package/${package}"_*.deb)
    if [ ${#debs[@]} -ne 1 ]; then
        echo "package.sh: cpack made ${#debs[@]} packages named ${package}_*.deb, not one" >&2
        status=1
        continue
    fi
    realpath "${debs[0]}"
done
exit $status
