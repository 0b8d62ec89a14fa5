#!/usr/bin/env bash
# Runs pyflakes over the kit, the front end and the Python tests (unused
# imports and names, undefined names). A line marked "# noqa" is left
# alone: the imports made for their side effect (the tests' kitpath, the
# missions that register themselves) carry it.
set -euo pipefail
cd "$(dirname "$0")/.."
if command -v pyflakes3 >/dev/null; then
    pyflakes=(pyflakes3)
else
    pyflakes=(python3 -m pyflakes)
fi
mapfile -t files < <(git ls-files 'tools/*.py' 'tests/*.py')
report="$("${pyflakes[@]}" "${files[@]}" 2>&1 || true)"
left=""
while IFS= read -r warning; do
    [ -z "$warning" ] && continue
    file="${warning%%:*}"
    rest="${warning#*:}"
    line="${rest%%:*}"
    if [ -f "$file" ] && [[ "$line" =~ ^[0-9]+$ ]] && sed -n "${line}p" "$file" | grep -q '# noqa'; then
        continue
    fi
    left+="$warning"$'\n'
done <<<"$report"
if [ -n "$left" ]; then
    printf '%s' "$left"
    echo "python check failed: fix the warnings above" >&2
    exit 1
fi
