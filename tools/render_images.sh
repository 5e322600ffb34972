#!/usr/bin/env bash
# Renders the application icon's PNG sizes (res/icons) from its SVG, and the pictures of
# the windows shown in README.md and docs/screens.md (docs/images). Run from anywhere; builds what it needs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
. tools/setup.sh
ensure_packages
export QT_QPA_PLATFORM=offscreen
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target render_icons render_screens >/dev/null
build/tools/render_icons res/icons/tavrel.svg res/icons
mkdir -p docs/images
build/tools/render_screens docs/images
ls -l res/icons/*.png docs/images/*.png
