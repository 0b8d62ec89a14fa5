#!/usr/bin/env bash
# Checks that each layer includes only what lies below it:
# platform/ < engine/ < render/ < world/ < game/. Prints every source that
# reaches upward and fails if there is any. (The link checks of
# cmake/Layers.cmake catch the calls the includes would hide.)
set -euo pipefail
cd "$(dirname "$0")/.."
found="$(
    grep -rlE '#include "(render|world|game)/' engine || true
    grep -rlE '#include "(world|game)/' render render8 || true
    grep -rlE '#include "game/' world || true
)"
if [ -n "$found" ]; then
    echo "$found"
    echo "layer check failed: these sources include a layer above their own (see docs/ARCHITECTURE.md)" >&2
    exit 1
fi
