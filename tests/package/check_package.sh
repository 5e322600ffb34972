#!/usr/bin/env bash
# Checks the two Debian packages and the install rules; run by ./test after tools/package.sh.
#
#   tests/package/check_package.sh CLI_DEB GUI_DEB BUILD_DIR
#
# CLI_DEB is tavrel-cli's package, GUI_DEB the window's (tavrel), BUILD_DIR the build they were
# made from (for `cmake --install`). Each package is unpacked into a tree of its own, and each
# program runs from its own tree. Each check prints "ok NAME" or "FAIL NAME" with what it saw;
# the last line is "N passed, N failed", and the exit status is 1 when a check failed.
#
# lintian's report on both packages must match, both ways, the table under the README's
# heading that names lintian: one row a tag, "| `TAG ...` | PACKAGES | LEVEL | why |", where
# PACKAGES names the packages reporting it (`tavrel-cli`, `tavrel`, or both) and LEVEL is
# warning, info or pedantic. A tag reported but not in the table fails, and so does a row that
# lintian no longer reports. An error fails whatever the README says.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here=$top/tests/package
cli_deb=$(realpath "$1")
gui_deb=$(realpath "$2")
build=$(realpath "$3")

version=$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
release_date=$(sed -n 's/^set(TAVREL_RELEASE_DATE "\(.*\)")/\1/p' "$top/cmake/version.cmake")
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli_root=$work/tavrel-cli
gui_root=$work/tavrel
dpkg-deb -x "$cli_deb" "$cli_root"
dpkg-deb -x "$gui_deb" "$gui_root"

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

# --- the packages ------------------------------------------------------------------------

# Each package holds its own files, none of the other's.
files_match() {
    local package=$1 deb=$2
    diff -u "$here/${package}_files.txt" <(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
}
check "tavrel-cli: file list, owners and permissions" files_match tavrel-cli "$cli_deb"
check "tavrel: file list, owners and permissions" files_match tavrel "$gui_deb"

# The names of the packages a Depends field lists, one a line, sorted.
depends_names() {
    dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *\([^ ]*\).*/\1/' | sort
}

# The command line's package needs the C and C++ run-time libraries, the two that sum yEnc
# texts (libdeflate's CRC-32, zlib's joining of parts' sums), and GMime with glib, which read
# the header blocks of mail and news files, and nothing else (no Qt, no X): libgcc-s1 because
# the program calls its unwinder. Another architecture's packages may depend on it.
cli_control() {
    expect "tavrel-cli_${version}-1_${arch}.deb" basename "$cli_deb" || return 1
    expect "tavrel-cli" dpkg-deb -f "$cli_deb" Package || return 1
    expect "${version}-1" dpkg-deb -f "$cli_deb" Version || return 1
    expect "$arch" dpkg-deb -f "$cli_deb" Architecture || return 1
    expect "foreign" dpkg-deb -f "$cli_deb" Multi-Arch || return 1
    expect "tavrel" dpkg-deb -f "$cli_deb" Source || return 1
    expect "" dpkg-deb -f "$cli_deb" Recommends || return 1
    expect "$(printf '%s\n' libc6 libdeflate0 libgcc-s1 libglib2.0-0 libgmime-3.0-0 libstdc++6 zlib1g)" \
        depends_names "$cli_deb" || return 1
    # with the versions their symbols need, from dpkg-shlibdeps
    grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$(dpkg-deb -f "$cli_deb" Depends)"
}
check "tavrel-cli: version, Multi-Arch foreign, depends on libc, libgcc, libstdc++, libdeflate, zlib, GMime and glib only" cli_control

gui_control() {
    expect "tavrel_${version}-1_${arch}.deb" basename "$gui_deb" || return 1
    expect "tavrel" dpkg-deb -f "$gui_deb" Package || return 1
    expect "${version}-1" dpkg-deb -f "$gui_deb" Version || return 1
    expect "no" dpkg-deb -f "$gui_deb" Multi-Arch || return 1
    local depends
    depends=$(dpkg-deb -f "$gui_deb" Depends)
    grep -Fq ", tavrel-cli (= ${version}-1), " <<<", $depends, " ||
        { echo "no tavrel-cli of this version in: $depends"; return 1; }
    local lib
    for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libgmime-3.0-0; do
        grep -Fq ", $lib (>= " <<<", $depends" || { echo "no $lib in: $depends"; return 1; }
    done
    expect "qt6-wayland" dpkg-deb -f "$gui_deb" Recommends
}
check "tavrel: version, depends on Qt, GMime and on tavrel-cli of the same version" gui_control

stripped() {
    local program
    for program in "$cli_root"/usr/bin/* "$gui_root"/usr/bin/*; do
        file -b "$program" | grep -q ', stripped' || { file "$program"; return 1; }
    done
}
check "programs stripped" stripped

# licence_paragraph NAME FILE: the stand-alone paragraph of licence NAME in a copyright file
# (its "License: NAME" line and the indented text below it), trailing blanks removed.
licence_paragraph() {
    awk -v name="$1" '
        $0 == "License: " name { held = $0; keep = 0; next }
        /^ / && held != "" { print held; held = ""; keep = 1 }
        /^ / && keep { print; next }
        { held = ""; keep = 0 }' "$2" | sed 's/[ \t]*$//'
}

# licence_names FILE: the licences a copyright file names, one a line, sorted.
licence_names() {
    sed -n 's/^License: //p' "$1" | sort -u
}

# Each copyright file names what is compiled into its program: Tavrel's own code under the
# Expat licence (its text as in LICENSE) in both, and in tavrel-cli's also CLI11, whose
# headers it is built with, under its BSD-3-clause notice as Debian's libcli11-dev states it.
copyright_files() {
    local status=0 copyright expat
    expat=$(echo "License: Expat"
        sed -n '/^Permission is hereby granted/,$p' "$top/LICENSE" | sed -e 's/^$/./' -e 's/^/ /')
    for copyright in "$cli_root/usr/share/doc/tavrel-cli/copyright" "$gui_root/usr/share/doc/tavrel/copyright"; do
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
            { echo "$copyright: not machine-readable"; status=1; }
        [ "$(licence_paragraph Expat "$copyright")" = "$expat" ] ||
            { echo "$copyright: the Expat paragraph is not LICENSE's text"; status=1; }
    done

    copyright=$cli_root/usr/share/doc/tavrel-cli/copyright
    expect "$(printf '%s\n' BSD-3-clause Expat)" licence_names "$copyright" || status=1
    if ! grep -q '^Copyright: .*University of Cincinnati' "$copyright" || ! grep -q 'CLI11' "$copyright"; then
        echo "tavrel-cli: no CLI11 in its copyright"
        status=1
    fi
    local cli11=/usr/share/doc/libcli11-dev/copyright
    if [ -f "$cli11" ]; then
        local theirs
        theirs=$(licence_paragraph BSD-3-clause "$cli11")
        if [ -z "$theirs" ] || [ "$(licence_paragraph BSD-3-clause "$copyright")" != "$theirs" ]; then
            echo "tavrel-cli: CLI11's licence differs from $cli11"
            status=1
        fi
    fi

    copyright=$gui_root/usr/share/doc/tavrel/copyright
    expect "Expat" licence_names "$copyright" || status=1
    return $status
}
check "copyright: Tavrel's licence in both, CLI11's notice in tavrel-cli's" copyright_files

# The table of lintian's tags under the README's heading that names lintian, as
# "PACKAGE TAG LEVEL" lines, sorted.
readme_lintian_rows() {
    awk '
        /^#+ / { inside = tolower($0) ~ /lintian/; next }
        inside && /^\|/ {
            n = split($0, cell, "|")
            if (n < 5) next
            tag = cell[2]
            if (tag !~ /`/) next
            sub(/^[^`]*`/, "", tag); sub(/[ `].*$/, "", tag)
            level = cell[4]; gsub(/[ `]/, "", level)
            packages = cell[3]; gsub(/[`,]/, " ", packages)
            m = split(packages, names, " ")
            for (i = 1; i <= m; i++) if (names[i] != "and") print names[i], tag, level
        }' "$top/README.md" | sort -u
}
lintian_rows() {
    local deb
    for deb in "$cli_deb" "$gui_deb"; do
        lintian --pedantic --display-info "$deb" 2>/dev/null
    done | sed -n 's/^\([EWIPX]\): \([^ :]*\): \([^ ]*\).*/\2 \3 \1/p' |
        sed -e 's/ E$/ error/' -e 's/ W$/ warning/' -e 's/ I$/ info/' -e 's/ P$/ pedantic/' \
            -e 's/ X$/ experimental/' | sort -u
}
# lintian: no error; every tag it reports is in the README's table, and every row of the table
# is reported.
lintian_as_readme_says() {
    local reported listed status=0
    reported=$(lintian_rows)
    listed=$(readme_lintian_rows)
    [ -n "$listed" ] || { echo "no lintian table under a heading naming lintian in README.md"; status=1; }
    if grep -q ' error$' <<<"$reported"; then
        echo "lintian reports errors:"
        grep ' error$' <<<"$reported"
        status=1
    fi
    local missing stale
    missing=$(comm -23 <(echo "$reported") <(echo "$listed") | sed '/^$/d')
    stale=$(comm -13 <(echo "$reported") <(echo "$listed") | sed '/^$/d')
    [ -z "$missing" ] || { echo "reported by lintian, not in README.md:"; echo "$missing"; status=1; }
    [ -z "$stale" ] || { echo "in README.md, no longer reported by lintian:"; echo "$stale"; status=1; }
    return $status
}
check "lintian: no errors, its report is the README's table" lintian_as_readme_says

# --- the programs, each run from its own unpacked package ---------------------------------

round_trip() {
    local cli=$cli_root/usr/bin/tavrel-cli data=$work/data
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
check "tavrel-cli --version" expect "tavrel-cli $version" "$cli_root/usr/bin/tavrel-cli" --version

# The window's --help and --version need no display: no X, no Wayland, no platform chosen.
no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$@"
}
check "tavrel --version without a display" expect "tavrel $version" no_display "$gui_root/usr/bin/tavrel" --version
window_help() {
    local out
    out=$(no_display "$gui_root/usr/bin/tavrel" --help) || return 1
    grep -q -- '--version' <<<"$out" && grep -q 'FILE' <<<"$out" || { echo "$out"; return 1; }
}
check "tavrel --help without a display" window_help

# --- desktop data (the window's package) -------------------------------------------------

app_id=io.github.tavrel.Tavrel
metainfo=$gui_root/usr/share/metainfo/$app_id.metainfo.xml
desktop=$gui_root/usr/share/applications/$app_id.desktop

check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
release_entry() {
    grep -q "<release version=\"$version\" date=\"$release_date\">" "$metainfo" &&
        grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"
}
check "AppStream release $version of $release_date, launching the desktop entry" release_entry

# The entry is valid, its icon is installed under the name it gives, docks match the window to
# it by its class, and its actions start the program of the package with options it knows.
desktop_entry() {
    desktop-file-validate "$desktop" || return 1
    expect "$app_id" sed -n 's/^Icon=//p' "$desktop" || return 1
    [ -f "$gui_root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || { echo "no icon"; return 1; }
    expect "tavrel" sed -n 's/^StartupWMClass=//p' "$desktop" || return 1
    expect "encode;decode-multipart;" sed -n 's/^Actions=//p' "$desktop" || return 1
    expect "$(printf '%s\n' "Name=Encode" "Exec=tavrel --encode %F")" \
        sed -n '/^\[Desktop Action encode\]$/,/^$/{/^Name=\|^Exec=/p}' "$desktop" || return 1
    expect "$(printf '%s\n' "Name=Decode Multipart" "Exec=tavrel --decode-multipart %F")" \
        sed -n '/^\[Desktop Action decode-multipart\]$/,/^$/{/^Name=\|^Exec=/p}' "$desktop" || return 1
    local help option
    help=$(no_display "$gui_root/usr/bin/tavrel" --help) || return 1
    for option in $(sed -n 's/^Exec=tavrel \(--[a-z-]*\) .*/\1/p' "$desktop"); do
        grep -q -- "^ *$option\b" <<<"$help" || { echo "tavrel --help has no $option"; return 1; }
    done
}
check "desktop entry valid: icon, StartupWMClass, Encode and Decode Multipart actions" desktop_entry

# Each package ships the changelog, and its own changelog.Debian. The changelog opens with the
# changes not yet released, if any, then the entry of this version and its day.
changelogs() {
    local first
    first=$(grep -m1 '^## ' "$top/CHANGELOG.md")
    [ "$first" = "## [Unreleased]" ] || [ "$first" = "## [$version] - $release_date" ] ||
        { echo "CHANGELOG.md's first heading is '$first'"; return 1; }
    expect "## [$version] - $release_date" grep -m1 '^## \[[0-9]' "$top/CHANGELOG.md" || return 1
    local doc
    for doc in "$cli_root/usr/share/doc/tavrel-cli" "$gui_root/usr/share/doc/tavrel"; do
        zcat "$doc/changelog.gz" | cmp - "$top/CHANGELOG.md" || return 1
        zcat "$doc/changelog.Debian.gz" | head -1 | grep -qx "tavrel (${version}-1) unstable; urgency=medium" ||
            { echo "$doc: changelog.Debian is not of ${version}-1"; return 1; }
    done
}
check "CHANGELOG.md: Unreleased, then $version of $release_date, shipped as changelog.gz in both" changelogs

# man: each page in its program's package, with no warnings from groff or man, and the page's
# header carries the version.
man_pages() {
    local page root out status=0
    for page in tavrel tavrel-cli; do
        root=$work/$page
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
        source "$cli_root/usr/share/bash-completion/completions/tavrel-cli"
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        _tavrel_cli
        printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
    )
}
completion() {
    mkdir -p "$work/completion/photos" && touch "$work/completion/photo.uue"
    expect "decode decode-all decode-multipart encode" complete_words tavrel-cli "" &&
        expect "decode decode-all decode-multipart" complete_words tavrel-cli dec &&
        expect "--help --no-progress --output --output-dir --progress --quiet" complete_words tavrel-cli decode -- &&
        expect "--base64 --help --name --no-progress --output --output-dir --part-size --progress --quiet --yenc" complete_words tavrel-cli encode --help photo.uue -- &&
        expect "--output --output-dir" complete_words tavrel-cli decode-multipart --o &&
        expect "--help --keep-incomplete --list --no-progress --output-dir --progress --quiet" complete_words tavrel-cli decode-all -- &&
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
