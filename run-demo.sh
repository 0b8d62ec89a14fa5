#!/usr/bin/env bash
# Builds the game and runs the demo mission: in a window when a display is
# available, headless otherwise. Usage: ./run-demo.sh [PROGRAM] (default
# game_640x480_16; movieplayer plays the kit's demo movie).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
bl_install_packages
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(bl_jobs)"
program="${1:-game_640x480_16}"
root="build/demo-install"
rm -rf "$root"
args=()
if [ "$program" = movieplayer ]; then
    # The movie player plays the kit's demo movie (made by the kit, in Python).
    python3 tools/frontend.py install --root "$root" --mission demo
    args=("$(python3 tools/frontend.py movie --root "$root")")
else
    python3 tools/frontend.py install --root "$root" --mission demo --program "$program"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    python3 tools/frontend.py run --root "$root" "build/bin/$program" "${args[@]}"
else
    echo "no display: running headless (frames in $root/frames)"
    mkdir -p "$root/frames"
    python3 tools/frontend.py run --root "$root" --headless --frames "$root/frames" --frame-every 30 \
        "build/bin/$program" "${args[@]}"
fi
