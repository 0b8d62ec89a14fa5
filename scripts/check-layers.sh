#!/usr/bin/env bash
# Checks that each layer includes only what lies below it:
# platform/ < engine/ < render/ < world/ < game/, with the engine's floor
# modules, ENGINE_FLOOR (the error exit, the build settings and the
# threads' flags), below the rest of the engine, and the process shell
# (engine/shell/) included by game/ alone. Prints every include that
# reaches upward, with its file and line, and fails if there is any. (The
# link checks of cmake/Layers.cmake catch the calls the includes would
# hide.)
#
# Inside world/, render/ and engine/ the modules (their subfolders) have
# an order of their own, WORLD_ORDER, RENDER_ORDER and ENGINE_ORDER, bottom
# first: a module includes only itself and the modules before it, except
# the pairs of the *_MUTUAL lists (each "lower:higher"), where the lower
# still includes the higher. The movie player and setup take platform/'s
# headers and SIDE_PROGRAM_ENGINE_HEADERS alone.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

# refuse_includes WHY PATTERN FOLDER...: prints each include of the
# FOLDERs whose path matches the extended regular expression PATTERN, as
# "file:line: #include ... WHY", and sets status to 1 if there is any.
refuse_includes() {
    local why="$1" pattern="$2" file line included
    shift 2
    while IFS=: read -r file line included; do
        [ -n "$file" ] || continue
        echo "$file:$line: ${included#"${included%%#*}"} $why" >&2
        status=1
    done < <(grep -rnE "#include \"($pattern)" "$@" || true)
}

refuse_includes "reaches up from engine/ to a layer above it (see docs/ARCHITECTURE.md)" \
    '(render|world|game)/' engine
refuse_includes "reaches up from render/ to a layer above it (see docs/ARCHITECTURE.md)" \
    '(world|game)/' render
refuse_includes "reaches up from world/ to game/ (see docs/ARCHITECTURE.md)" 'game/' world

# The engine's floor: anything may include these, so they include nothing
# of the engine but one another (and that only where they must).
ENGINE_FLOOR=(fault build flags)
above_floor=()
for dir in engine/*/; do
    module="$(basename "$dir")"
    [[ " ${ENGINE_FLOOR[*]} " == *" $module "* ]] || above_floor+=("$module")
done
for module in "${ENGINE_FLOOR[@]}"; do
    refuse_includes "reaches up from the engine's floor (engine/$module/) to the rest of the engine" \
        "engine/($(IFS='|'; echo "${above_floor[*]}"))/" "engine/$module"
done

# The process shell (the program's entry into the engine, its window
# procedure and icon) is the top of the engine: only the game's main above
# it starts the process. (Its own tests under tests/engine/ include it.)
not_game=()
for dir in engine/*/ render world platform movieplayer setup bench; do
    [ "$dir" = engine/shell/ ] || not_game+=("${dir%/}")
done
refuse_includes "takes the process shell, which only game/ includes (see docs/ARCHITECTURE.md)" \
    'engine/shell/' "${not_game[@]}"

if [ "$status" -ne 0 ]; then
    echo "layer check failed: these includes reach a layer above their own" >&2
fi

WORLD_ORDER=(course maneuver player cockpit gauges effects objects grid weapons actors flight units rail types)
WORLD_MUTUAL=(
    cockpit:objects  # the radar panel has every object plot its blip (the OBJ_MSG_RADAR broadcast)
    weapons:rail     # the player's missile becomes the rail missile in rail flight and back
)

# module_of LAYER PATH: the module of LAYER a folder or an included path
# lies in: its subfolder of LAYER/.
module_of() {
    local path="${2#"$1"/}"
    echo "${path%%/*}"
}

# check_module_order LAYER ORDER MUTUAL: holds the modules of LAYER (its
# subfolders) to the order the array named ORDER gives, bottom first: a
# module includes only itself and the modules before it, except the
# "lower:higher" pairs of the array named MUTUAL. Prints every include
# that reaches up and returns 1 if there is any.
check_module_order() {
    local layer="$1" order_name="$2"
    local -n order="$2" pairs="$3"
    local -A rank=() mutual=()
    local i pair
    for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
    for pair in "${pairs[@]}"; do mutual[$pair]=1; done

    local dirs=("$layer"/*/) dir

    local failed=0 module file included path target into
    for dir in "${dirs[@]}"; do
        module="$(module_of "$layer" "$dir")"
        if [ -z "${rank[$module]+set}" ]; then
            echo "$dir is not in $order_name of scripts/check-layers.sh: give it its place" >&2
            failed=1
            continue
        fi
        while IFS=: read -r file _ included; do
            [ -n "$file" ] || continue
            path="${included#*#include \"}"
            target="$(module_of "$layer" "${path%%\"*}")"
            [ "$target" != "$module" ] || continue
            into="$layer/$target/"
            if [ -z "${rank[$target]+set}" ]; then
                echo "$file includes $into, which is not in $order_name" >&2
                failed=1
            elif [ "${rank[$target]}" -gt "${rank[$module]}" ] && [ -z "${mutual[$module:$target]+set}" ]; then
                echo "$file: ${included#*#include } reaches up from $dir" \
                    "to $into, which lies above it in $order_name" \
                    "(scripts/check-layers.sh); pass the value down instead" >&2
                failed=1
            fi
        done < <(grep -rnE "#include \"$layer/" "$dir" || true)
    done
    if [ "$failed" -ne 0 ]; then
        echo "layer check failed: a module of $layer/ includes one above it (see docs/ARCHITECTURE.md)" >&2
        return 1
    fi
}

check_module_order world WORLD_ORDER WORLD_MUTUAL || status=1

# Inside render/ the modules have an order of their own the same way;
# index8/ (the 8-bit palette-index forms) sits just above the colour floor.
RENDER_ORDER=(frame view colour index8 raster draw2d image video model sky terrain tunnel)
RENDER_MUTUAL=(
    colour:index8   # shade.cpp and colour.cpp call the 8-bit forms; the remap tables fill the shade block
    raster:draw2d   # raster.cpp fills its rows with canvas_fill_row; the 2-D drawers draw on raster targets
)
check_module_order render RENDER_ORDER RENDER_MUTUAL || status=1

# Inside engine/ the same, the floor first: the hook table and the tick
# (timer, clocks, waits) below the script, the sound and the streams that
# use them, and the process shell last, the top of the engine.
ENGINE_ORDER=(fault build flags frame maths memory config display input hooks tick script sound stream shell)
ENGINE_MUTUAL=(
    sound:stream  # the sound pump refills the stream's clip blocks; the stream's readers start and stop the sound
)
check_module_order engine ENGINE_ORDER ENGINE_MUTUAL || status=1

# The movie player and setup sit on platform/'s service headers (the
# platform/*.h files, not a backend's insides); of the engine they take
# only these headers, which need no engine code linked.
SIDE_PROGRAM_ENGINE_HEADERS=(
    engine/config/config.h     # the registry key and the front end's mutex name
    engine/config/mode_list.h  # the "ModeList" records the front end writes
    engine/maths/byte_order.h  # little-endian words of the movie files
)
side_ok="$(IFS='|'; echo "${SIDE_PROGRAM_ENGINE_HEADERS[*]}")"
for program in movieplayer setup; do
    while IFS=: read -r file _ included; do
        [ -n "$file" ] || continue
        path="${included#*#include \"}"
        path="${path%%\"*}"
        if ! grep -qxE "$program/.*|platform/[a-z_0-9]+\.h|$side_ok" <<<"$path"; then
            echo "$file: $path is not one of the headers $program/ may take (its own, platform/*.h and" \
                "SIDE_PROGRAM_ENGINE_HEADERS of scripts/check-layers.sh)" >&2
            status=1
        fi
    done < <(grep -rnE '#include "[a-z_0-9]+/' "$program" || true)
done

exit "$status"
