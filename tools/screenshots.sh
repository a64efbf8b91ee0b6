#!/usr/bin/env bash
# Builds the program and renders every window to PNG files (default: build/screenshots).
# Needs no desktop: the windows are drawn under Qt's offscreen platform.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-"$here/build/screenshots"}
"$here/tools/setup.sh" "$here/build"
cmake --build "$here/build" --target ardenvo_screenshots
QT_QPA_PLATFORM=offscreen "$here/build/bin/ardenvo_screenshots" "$out"
