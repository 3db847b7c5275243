#!/usr/bin/env bash
# Draws the program's desktop icon res/icons/tovex.png from scripts/skin/paint_icon.cpp. Run it
# after changing the drawing; commit the picture it writes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046 # pkg-config prints several words on purpose
g++ -std=c++20 -O1 -fPIC -Wall -Wextra "$root/scripts/skin/paint_icon.cpp" -o "$work/paint_icon" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/paint_icon" "$root/res/icons/tovex.png"
