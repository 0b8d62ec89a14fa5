#!/usr/bin/env bash
# Checks that each layer includes only what lies below it:
# platform/ < engine/ < render/ < world/ < game/, with the engine's floor
# modules, ENGINE_FLOOR (the error exit, the build settings and the
# threads' flags), below the rest of the engine. Prints every source that
# reaches upward and fails if there is any. (The link checks of
# cmake/Layers.cmake catch the calls the includes would hide.)
#
# Inside world/ the modules (its subfolders) have an order of their own,
# WORLD_ORDER, bottom first: a module includes only itself and the modules
# before it, except the pairs in WORLD_MUTUAL, which still include each
# other both ways (each "lower:higher").
set -euo pipefail
cd "$(dirname "$0")/.."

# The engine's floor: anything may include these, so they include nothing
# of the engine but one another (and that only where they must).
ENGINE_FLOOR=(fault build flags)
floor_alternatives="$(IFS='|'; echo "${ENGINE_FLOOR[*]}")"

found="$(
    grep -rlE '#include "(render|world|game)/' engine || true
    grep -rlE '#include "(world|game)/' render render8 || true
    grep -rlE '#include "game/' world || true
    for module in "${ENGINE_FLOOR[@]}"; do
        grep -rHE '#include "(engine|render|render8|world|game)/' "engine/$module" |
            grep -vE ":#include \"engine/($floor_alternatives)/" | cut -d: -f1 | sort -u || true
    done
)"
if [ -n "$found" ]; then
    echo "$found"
    echo "layer check failed: these sources include a layer above their own (see docs/ARCHITECTURE.md)" >&2
    exit 1
fi

WORLD_ORDER=(course maneuver player cockpit gauges effects grid objects weapons flight units rail types)
WORLD_MUTUAL=(
    course:player    # course.cpp reads the player record; the player is placed on the course
    cockpit:objects  # the cockpit sees the object head; the actor handler puts itself on the radar
    cockpit:weapons  # the dashboard lamps show the missile stock; the weapons draw on the cockpit
    grid:objects     # the grid holds object heads; the actor handler enters itself in the grid
    objects:weapons  # the actor handler bursts and offers itself as a gun target
    weapons:rail     # the player's missile becomes the rail missile in rail flight and back
)

declare -A rank=()
for i in "${!WORLD_ORDER[@]}"; do rank[${WORLD_ORDER[$i]}]=$i; done
declare -A mutual=()
for pair in "${WORLD_MUTUAL[@]}"; do mutual[$pair]=1; done

failed=0
for dir in world/*/; do
    module="$(basename "$dir")"
    if [ -z "${rank[$module]+set}" ]; then
        echo "world/$module/ is not in WORLD_ORDER of scripts/check-layers.sh: give it its place" >&2
        failed=1
        continue
    fi
    while IFS=: read -r file _ included; do
        [ -n "$file" ] || continue
        target="$(sed -E 's|.*#include "world/([a-z_0-9]+)/.*|\1|' <<<"$included")"
        [ "$target" != "$module" ] || continue
        if [ -z "${rank[$target]+set}" ]; then
            echo "$file includes world/$target/, which is not in WORLD_ORDER" >&2
            failed=1
        elif [ "${rank[$target]}" -gt "${rank[$module]}" ] && [ -z "${mutual[$module:$target]+set}" ]; then
            echo "$file: ${included#*#include } reaches up from world/$module/ to world/$target/," \
                "which lies above it in WORLD_ORDER (scripts/check-layers.sh); pass the value down instead" >&2
            failed=1
        fi
    done < <(grep -rnE '#include "world/' "$dir" || true)
done
if [ "$failed" -ne 0 ]; then
    echo "layer check failed: a world/ module includes one above it (see docs/ARCHITECTURE.md)" >&2
    exit 1
fi
