#!/usr/bin/env bash
# Fails when a tracked C++ source file (*.cpp, *.h) is not formatted as the repository's
# .clang-format asks, and names each such file. clang-format 14, as Debian 12 ships it.
#
#   tools/check_format.sh          check
#   tools/check_format.sh --fix    format them in place
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ ${#files[@]} -eq 0 ]; then
    echo "check_format: no C++ files found (not a git checkout?)" >&2
    exit 1
fi
if [ "${1:-}" = --fix ]; then
    "$format" -i --style=file "${files[@]}"
    exit 0
fi

# One clang-format for all files; it reports each place that differs as FILE:LINE:COLUMN.
report=$("$format" --dry-run --Werror --style=file "${files[@]}" 2>&1) && code=0 || code=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [ $code -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
    echo "$report"
    exit 1
fi
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format asks ($("$format" --version | grep -o 'version [0-9.]*')):"
    printf '  %s\n' "${unformatted[@]}"
    echo "Format them with: tools/check_format.sh --fix"
    exit 1
fi
echo "${#files[@]} C++ files formatted as .clang-format asks"
