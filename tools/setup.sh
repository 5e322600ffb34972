# Shared by ./run, ./test and the tools: installs what is missing and builds.
# Source it; it defines ensure_packages, configure_and_build, configure_sanitized,
# build_programs and debian_flags.

# What building and running the two programs needs, and no more (./run).
TAVREL_RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libx11-dev libcli11-dev
    # CRC-32 of yEnc texts: libdeflate's sums, zlib's joining of parts' sums
    libdeflate-dev zlib1g-dev
    # mail and news files: header blocks (types, parameters, encoded words, RFC 2231 names)
    libgmime-3.0-dev
    # the window's own run-time needs: the Wayland platform plugin beside the X11 one that
    # Qt's GUI library carries, and a font to draw its text with
    qt6-wayland fonts-dejavu-core
)

# What the tests, the benchmarks, the fuzz targets, the pictures and the package add (./test).
TAVREL_TEST_PACKAGES=(
    qt6-svg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    # the linker of the test programs
    lld
    sharutils uudeview python3 time
    xvfb xauth xdotool x11-utils openbox
    dpkg-dev file lintian appstream desktop-file-utils man-db git
    # the Windows build of the codec and its tests, run under Wine: the cross compiler (posix
    # threads, which std::thread needs), the Windows headers and libraries, zlib built for
    # them, and Wine for 64-bit programs
    g++-mingw-w64-x86-64-posix mingw-w64 libz-mingw-w64-dev wine64
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages [run]: installs what is missing of the run packages, and of the test
# packages too unless "run" is given.
ensure_packages() {
    local wanted=("${TAVREL_RUN_PACKAGES[@]}")
    [ "${1:-}" = run ] || wanted+=("${TAVREL_TEST_PACKAGES[@]}")
    local missing=()
    local p
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
        as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
            install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# configure_and_build BUILD_DIR [cmake args...]: configures and builds every target.
configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -- -j"$(nproc)"
}

# build_programs BUILD_DIR PROGRAMS [cmake args...]: builds only the programs named ("tavrel",
# "tavrel-cli", or "tavrel tavrel-cli"). A new build folder is configured without the tests
# (their packages may be missing); one that exists keeps its configuration, so ./run reuses
# what ./test built.
build_programs() {
    local dir=$1
    local programs=$2
    shift 2
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" -G Ninja -DTAVREL_TESTS=OFF "$@" >/dev/null
    fi
    # shellcheck disable=SC2086 # the programs' names are words
    cmake --build "$dir" --target $programs -- -j"$(nproc)"
}

# debian_flags: sets debian_cxx_flags and debian_ld_flags to the flags Debian builds its own
# packages with, all hardening on (stack protector, fortified functions, read-only
# relocations bound at start), less its -g and -O2: the build type chooses those. The
# packages are made from a build configured with them (tools/package.sh), so lintian finds
# the hardening it looks for.
debian_flags() {
    local DEB_BUILD_MAINT_OPTIONS=hardening=+all
    export DEB_BUILD_MAINT_OPTIONS
    debian_cxx_flags=$(echo "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" |
        sed -e 's/\(^\| \)-g\( \|$\)/ /g' -e 's/\(^\| \)-O2\( \|$\)/ /g')
    debian_ld_flags=$(dpkg-buildflags --get LDFLAGS)
}

# configure_sanitized BUILD_DIR: configures the one clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer, without the window: the core, the CLI and their tests, and the
# fuzz targets, whose coverage hooks the whole core then carries. ./test runs its tests and a
# short run of each target; tools/fuzz.sh builds and runs the targets alone. Its code carries
# line tables alone for debug information: the sanitizers' reports name files and lines all the
# same, and the build takes less time. The tests' and fuzz targets' own code is not optimised:
# under the sanitizers, clang takes three times as long to compile it optimised.
configure_sanitized() {
    local dir=$1
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
        -DTAVREL_TEST_FLAGS="-O0 -gline-tables-only" \
        -DTAVREL_GUI=OFF -DTAVREL_TESTS=ON -DTAVREL_SANITIZE=ON -DTAVREL_FUZZ=ON \
        -DTAVREL_CORPUS_DIR="$(cd .. && pwd)/shared/corpus" >/dev/null
}
