# Shared by mission-hashes.sh and kit-install-digest.sh: the kit (KIT,
# default this tree's tools/), how many runs at once (JOBS, default 4), a
# work folder removed at exit with a lines/ folder for one output line a
# run, and the five game programs.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kit="${KIT:-$here/tools}"
jobs="${JOBS:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lines"
programs=(game_640x480_16 game_320x240_16 game_640x480_8 game_320x200_8 game_320x240_8)
