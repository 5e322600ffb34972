#!/usr/bin/env bash
# Builds the Debian package of Tavrel and prints its path (build-pkg/package/tavrel_VERSION_ARCH.deb).
#
# A release build of the two programs in build-pkg/, with the hardening flags Debian builds
# its own packages with, packed by `cpack -G DEB` (cmake/package.cmake): binaries stripped,
# dependencies computed from them by dpkg-shlibdeps, documentation laid out as Debian wants
# it (cmake/debian_layout.cmake). Everything but the path goes to standard error.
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
debs=("$build"/package/tavrel_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "package.sh: cpack made ${#debs[@]} packages, not one" >&2
    exit 1
fi
realpath "${debs[0]}"
