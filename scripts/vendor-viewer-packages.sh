#!/usr/bin/env bash
# Puts the libraries the published book's viewer ships into res/, from the npm packages pinned in
# scripts/viewer-packages/package-lock.json: pdf.js (pdfjs-dist), which draws the part of a page
# in view from the page's document when the reader zooms in. Nothing is copied in by hand.
# Idempotent: the packages are installed again only when the lock file changed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packages="$here/viewer-packages"
target="$here/../res/pdfjs"

if [ ! -d "$packages/node_modules" ] || [ "$packages/package-lock.json" -nt "$packages/node_modules" ]; then
    echo "Installing the viewer's npm packages"
    # Only the browser build is used: the optional packages (a canvas for node) are not needed.
    npm ci --prefix "$packages" --no-audit --no-fund --omit=optional --ignore-scripts
    touch "$packages/node_modules"
fi
mkdir -p "$target"
for file in pdf.min.js pdf.worker.min.js; do
    cp -p "$packages/node_modules/pdfjs-dist/build/$file" "$target/$file"
done
cp -p "$packages/node_modules/pdfjs-dist/LICENSE" "$target/LICENSE"
