#!/usr/bin/env bash
# Checks that every C++ source in the tree is formatted by .clang-format.
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/bl-format.$$; then
    head -40 /tmp/bl-format.$$
    rm -f /tmp/bl-format.$$
    echo "format check failed: run scripts/check-format.sh --fix" >&2
    exit 1
fi
rm -f /tmp/bl-format.$$
