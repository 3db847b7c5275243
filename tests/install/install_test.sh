#!/usr/bin/env bash
# Installs the built program into a fresh prefix and checks what a user gets: the program folder
# with the program, our tools and the shipped data side by side, bin/tovex, the desktop entry and
# the icon by the XDG conventions; then starts the installed program from a read-only program
# folder and checks that it comes up without an error and wrote nothing there.
#
# usage: install_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

program="$prefix/lib/tovex"
for f in Tovex qorswf swfrender pdfxml TovexPlayer Ico.ico res/files/index.html res/files/js/swfaddress.js \
         res/files/js/swfobject.js res/editor/index.html res/editor/editor.js \
         res/host/transport.js res/other/PageEditor.swf skin UILanguages/UILangCFG.xml; do
    [ -e "$program/$f" ] || fail "the program folder lacks $f"
done
[ "$(readlink -f "$prefix/bin/tovex")" = "$(readlink -f "$program/Tovex")" ] || fail "bin/tovex does not start the program"
desktop="$prefix/share/applications/tovex.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
[ -f "$prefix/share/icons/hicolor/256x256/apps/tovex.png" ] || fail "no icon"
grep -q '^Icon=tovex$' "$desktop" || fail "the desktop entry names another icon"
# The program opens nothing it is started with: the entry passes no files and offers it for no file types.
grep -q '^Exec=tovex$' "$desktop" || fail "the desktop entry hands files to a program that does not open them"
if grep -q '^MimeType=' "$desktop"; then fail "the desktop entry offers the program for file types it does not open"; fi

# The installed program from a program folder nobody may write to, with per-user folders of its own.
chmod -R a-w "$program"
before=$(cd "$program" && find . -printf '%p %s %T@\n' | sort)
home="$work/home"
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" HOME="$home" QT_QPA_PLATFORM=offscreen
"$prefix/bin/tovex" >"$work/run.log" 2>&1 &
pid=$!
log=""
for _ in $(seq 1 150); do
    log=$(find "$home/data" -name 'log1.txt' 2>/dev/null | head -n 1)
    [ -n "$log" ] && [ "$(grep -c '=====' "$log")" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the installed program ended at start-up"; }
    sleep 0.2
done
[ -n "$log" ] || fail "the installed program wrote no log"
# The window is up once the report is written; the program must still be running a moment later,
# with no start-up error (a missing language file or skin would have ended it with an error box).
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/run.log" "$log"; fail "the installed program ended at start-up"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
if grep -q "Error" "$log"; then cat "$log"; fail "the installed program logged an error"; fi
after=$(cd "$program" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the program wrote into its program folder"
echo "1 passed, 0 failed"
