#!/usr/bin/env bash
# Builds the one program it runs (not the tests: ./run-tests.sh builds
# those) and runs the demo mission: in a window when a display is
# available (desktop full screen; BL_WINDOWED=1 for a window, F11
# switches), headless otherwise. Usage: ./run-demo.sh [PROGRAM] (default
# game_640x480_16; movieplayer plays the kit's demo movie).
#
# One line a step; what the package manager, CMake and the compiler say
# goes to build/run-demo.log, shown only when a step fails.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
program="${1:-game_640x480_16}"
root="build/demo-install"
log="build/run-demo.log"
mkdir -p build
: > "$log"

# Runs a step's command with its output in the log; on failure the log is
# shown and the script ends.
quietly() {
    if ! "$@" >> "$log" 2>&1; then
        echo "failed: $*" >&2
        echo "--- $log:" >&2
        cat "$log" >&2
        exit 1
    fi
}

missing="$(bl_missing_packages)"
if [ -n "$missing" ]; then
    echo "installing $(wc -w <<< "$missing") packages"
    [ "$(id -u)" -ne 0 ] && sudo -v  # a password prompt, if any, before the quiet part
    quietly bl_install_packages
fi
echo "building (log: $log)"
quietly cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only the program that runs, and the libraries it links.
quietly cmake --build build -j"$(bl_jobs)" --target "$program"
echo "writing the demo install in $root"
rm -rf "$root"
args=()
if [ "$program" = movieplayer ]; then
    # The movie player plays the kit's demo movie (made by the kit, in Python).
    quietly python3 tools/frontend.py install --root "$root" --mission demo
    movie="$(python3 tools/frontend.py movie --root "$root" 2>> "$log")" || { cat "$log" >&2; exit 1; }
    args=("$movie")
else
    quietly python3 tools/frontend.py install --root "$root" --mission demo --program "$program"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "running $program in a window (F11: full screen or window)"
    python3 tools/frontend.py run --root "$root" "build/bin/$program" "${args[@]}"
else
    echo "running $program headless (no display): every 30th frame in $root/frames"
    mkdir -p "$root/frames"
    python3 tools/frontend.py run --root "$root" --headless --frames "$root/frames" --frame-every 30 \
        "build/bin/$program" "${args[@]}"
fi
