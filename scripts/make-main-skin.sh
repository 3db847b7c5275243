#!/usr/bin/env bash
# Draws the main window's skin and the about picture into res/skin/en/ from
# scripts/skin/paint_main_skin.cpp. Run it after changing the drawing or the major version; commit
# the pictures it writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
major=$(sed -n 's/^project(Tovex VERSION \([0-9]*\)\..*/\1/p' "$root/CMakeLists.txt")
# shellcheck disable=SC2046 # pkg-config prints several words on purpose
g++ -std=c++20 -O1 -fPIC -Wall -Wextra "$root/scripts/skin/paint_main_skin.cpp" -o "$work/paint_main_skin" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/paint_main_skin" "$root/res/skin/en" "$major"
