#!/usr/bin/env bash
# Checks that every C++ source under version control reads as clang-format writes it with the
# committed .clang-format; lists the files that drift and fails. With --fix, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# tests/data holds fixtures whose every line is data (a test reads them line by line).
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!tests/data/')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
drift=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || drift+=("$file")
done
if [ ${#drift[@]} -gt 0 ]; then
    printf 'Not formatted as .clang-format says (scripts/check-format.sh --fix formats them):\n' >&2
    printf '  %s\n' "${drift[@]}" >&2
    exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
