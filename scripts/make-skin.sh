#!/usr/bin/env bash
# Draws the skin pictures shipped in res/skin/en/ from scripts/skin/paint_skin.cpp.
# Run it after changing the drawing; commit the pictures it writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046 # pkg-config prints several words on purpose
g++ -std=c++20 -O1 -fPIC -Wall -Wextra "$root/scripts/skin/paint_skin.cpp" -o "$work/paint_skin" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/paint_skin" "$root/res/skin/en"
