#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Every file in
# scripts/packages/*.list names packages, one a line (# starts a comment).
# Idempotent: packages already installed are not asked for again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

wanted=()
for list in "$here"/packages/*.list; do
    while read -r pkg _; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        wanted+=("$pkg")
    done <"$list"
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed'; then
        missing+=("$pkg")
    fi
done

# Debian's nodejs comes without npm; a node from elsewhere brings its own, which is kept.
if ! command -v npm >/dev/null; then
    missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' npm packages, exactly as the lock file names them. No browser is
# downloaded: the tests drive the system's chromium.
browser_tests="$here/../tests/browser"
if ! command -v npm >/dev/null; then
    echo "npm not found: the browser tests cannot run" >&2
    exit 1
elif [ ! -d "$browser_tests/node_modules" ] || [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules" ]; then
    echo "Installing the browser tests' npm packages"
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$browser_tests" --no-audit --no-fund
    touch "$browser_tests/node_modules"
fi

# The viewer's and page editor's build and lint tools (esbuild, eslint), exactly as the lock file
# names them: the build joins the modules under web/src into the scripts the program ships.
web="$here/../web"
if [ ! -d "$web/node_modules" ] || [ "$web/package-lock.json" -nt "$web/node_modules" ]; then
    echo "Installing the viewer's build tools"
    npm ci --prefix "$web" --no-audit --no-fund
    touch "$web/node_modules"
fi

# The libraries the published book's viewer ships.
bash "$here/vendor-viewer-packages.sh"
