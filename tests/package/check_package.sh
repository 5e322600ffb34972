#!/usr/bin/env bash
# Checks the Debian package and the install rules; run by ./test after tools/package.sh.
#
#   tests/package/check_package.sh DEB BUILD_DIR
#
# DEB is the package, BUILD_DIR the build it was made from (for `cmake --install`). Each
# check prints "ok NAME" or "FAIL NAME" with what it saw; the last line is
# "N passed, N failed", and the exit status is 1 when a check failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here=$top/tests/package
deb=$(realpath "$1")
build=$(realpath "$2")

version=$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
release_date=$(sed -n 's/^set(TAVREL_RELEASE_DATE "\(.*\)")/\1/p' "$top/cmake/version.cmake")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

passed=0
failed=0
# check NAME COMMAND...: runs COMMAND; it passes when it exits 0. Its output is shown when
# it fails.
check() {
    local name=$1 out
    shift
    if out=$("$@" 2>&1); then
        echo "ok $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        [ -z "$out" ] || sed 's/^/    /' <<<"$out"
        failed=$((failed + 1))
    fi
}

# expect WANTED COMMAND...: COMMAND's standard output is exactly WANTED.
expect() {
    local wanted=$1 got
    shift
    got=$("$@") || { echo "exit status $?: $*"; return 1; }
    [ "$got" = "$wanted" ] || { printf 'wanted: %s\ngot:    %s\n' "$wanted" "$got"; return 1; }
}

# --- the package -------------------------------------------------------------------------

files_match() {
    diff -u "$here/deb_files.txt" <(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
}
check "package file list, owners and permissions" files_match

control_fields() {
    expect "tavrel_${version}-1_amd64.deb" basename "$deb" || return 1
    expect "${version}-1" dpkg-deb -f "$deb" Version || return 1
    # computed from the binaries by dpkg-shlibdeps, with the versions their symbols need
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    local lib
    for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
        grep -Fq ", $lib (>= " <<<", $depends" || { echo "no $lib in: $depends"; return 1; }
    done
    expect "qt6-wayland" dpkg-deb -f "$deb" Recommends
}
check "package version and dependencies" control_fields

stripped() {
    local program
    for program in "$root"/usr/bin/*; do
        file -b "$program" | grep -q ', stripped' || { file "$program"; return 1; }
    done
}
check "programs stripped" stripped

# lintian: no error, and every warning left is named in the README with its reason.
lintian_clean() {
    local report tag status=0
    report=$(lintian --pedantic "$deb" 2>/dev/null)
    echo "$report"
    grep -q '^E: ' <<<"$report" && status=1
    for tag in $(sed -n 's/^W: tavrel: \([a-z0-9-]*\).*/\1/p' <<<"$report" | sort -u); do
        grep -q "\`$tag\`" "$top/README.md" || { echo "warning $tag is not explained in README.md"; status=1; }
    done
    return $status
}
check "lintian: no errors, warnings explained in README" lintian_clean

# --- the programs, run from the unpacked package ------------------------------------------

round_trip() {
    local cli=$root/usr/bin/tavrel-cli data=$work/data
    mkdir -p "$data/text" "$data/out" "$data/parts" "$data/out2"
    head -c 300000 /dev/urandom >"$data/photo.jpg"
    "$cli" encode --output-dir "$data/text" "$data/photo.jpg" >/dev/null &&
        "$cli" decode --output-dir "$data/out" "$data/text/photo.uue" >/dev/null &&
        cmp "$data/photo.jpg" "$data/out/photo.jpg" || return 1
    "$cli" encode --part-size 100 --output-dir "$data/parts" "$data/photo.jpg" >/dev/null &&
        "$cli" decode-multipart --output-dir "$data/out2" "$data"/parts/photo*.uue >/dev/null &&
        cmp "$data/photo.jpg" "$data/out2/photo.jpg"
}
check "tavrel-cli round-trips a file, whole and in parts" round_trip
check "tavrel-cli --version" expect "tavrel-cli $version" "$root/usr/bin/tavrel-cli" --version

# The window's --help and --version need no display: no X, no Wayland, no platform chosen.
no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$@"
}
check "tavrel --version without a display" expect "tavrel $version" no_display "$root/usr/bin/tavrel" --version
window_help() {
    local out
    out=$(no_display "$root/usr/bin/tavrel" --help) || return 1
    grep -q -- '--version' <<<"$out" && grep -q 'FILE' <<<"$out" || { echo "$out"; return 1; }
}
check "tavrel --help without a display" window_help

# --- desktop data -------------------------------------------------------------------------

app_id=io.github.tavrel.Tavrel
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
desktop=$root/usr/share/applications/$app_id.desktop

check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
release_entry() {
    grep -q "<release version=\"$version\" date=\"$release_date\">" "$metainfo" &&
        grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
}
check "AppStream release $version of $release_date, launching the desktop entry" release_entry
desktop_entry() {
    desktop-file-validate "$desktop" || return 1
    # the icon is found by the name the entry gives
    expect "$app_id" sed -n 's/^Icon=//p' "$desktop" || return 1
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ]
}
check "desktop entry valid, its icon installed" desktop_entry

changelog_heading() {
    expect "## $version - $release_date" grep -m1 '^## ' "$top/CHANGELOG.md" || return 1
    zcat "$root/usr/share/doc/tavrel/changelog.gz" | cmp - "$top/CHANGELOG.md"
}
check "CHANGELOG.md begins with $version of $release_date, shipped as changelog.gz" changelog_heading

# man: no warnings from groff or man, and the page's header carries the version.
man_pages() {
    local page out status=0
    for page in tavrel tavrel-cli; do
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
            "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
        [ -z "$out" ] || { echo "$page: $out"; status=1; }
        zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"$release_date\" \"Tavrel $version\"" ||
            { echo "$page: no version in .TH"; status=1; }
        # gzip -9n: no name and no time in the header
        [ "$(od -An -tu4 -j4 -N4 "$root/usr/share/man/man1/$page.1.gz" | tr -d ' ')" = 0 ] ||
            { echo "$page: time in the gzip header"; status=1; }
    done
    return $status
}
check "man pages render without warnings" man_pages

# --- the bash completion ------------------------------------------------------------------

# complete WORDS...: what the completion offers for the last word, sorted, on one line.
complete_words() {
    (
        cd "$work/completion" || exit 1
        # shellcheck disable=SC1090,SC1091
        source "$root/usr/share/bash-completion/completions/tavrel-cli"
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        _tavrel_cli
        printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
    )
}
completion() {
    mkdir -p "$work/completion/photos" && touch "$work/completion/photo.uue"
    expect "decode decode-multipart encode" complete_words tavrel-cli "" &&
        expect "decode decode-multipart" complete_words tavrel-cli dec &&
        expect "--help --no-progress --output --output-dir --progress --quiet" complete_words tavrel-cli decode -- &&
        expect "--base64 --help --name --no-progress --output --output-dir --part-size --progress --quiet" complete_words tavrel-cli encode --help photo.uue -- &&
        expect "--output --output-dir" complete_words tavrel-cli decode-multipart --o &&
        expect "photos" complete_words tavrel-cli encode --output-dir "" &&
        expect "photos" complete_words tavrel-cli decode --output-dir = p &&
        expect "" complete_words tavrel-cli encode --part-size "" &&
        expect "photo.uue photos" complete_words tavrel-cli encode --part-size 10 p
}
check "bash completion of commands, options and their arguments" completion

# --- cmake --install ----------------------------------------------------------------------

installed_files() {
    local prefix=$work/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null || return 1
    diff -u "$here/install_files.txt" <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) &&
        cmp "$prefix/share/doc/tavrel/LICENSE" "$top/LICENSE"
}
check "cmake --install installs both programs and their files" installed_files

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
