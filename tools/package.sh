#!/usr/bin/env bash
# Builds the two Debian packages of Tavrel and prints their paths, one a line, the command
# line's first:
#   build-pkg/package/tavrel-cli_VERSION-1_ARCH.deb   tavrel-cli, its man page and completion
#   build-pkg/package/tavrel_VERSION-1_ARCH.deb       the window and its desktop files
#
# A release build of the two programs in build-pkg/, with the hardening flags Debian builds
# its own packages with, packed by `cpack -G DEB` (cmake/package.cmake): binaries stripped,
# dependencies computed from them by dpkg-shlibdeps, documentation laid out as Debian wants
# it (cmake/debian_layout.cmake). Everything but the paths goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
ensure_packages >&2

build=build-pkg
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Debian's flags less its -g and -O2: the package holds no debug information, and the
# release build's own -O3 stands.
cxx_flags=$(echo "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" |
    sed -e 's/\(^\| \)-g\( \|$\)/ /g' -e 's/\(^\| \)-O2\( \|$\)/ /g')
ld_flags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$ld_flags" >/dev/null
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
