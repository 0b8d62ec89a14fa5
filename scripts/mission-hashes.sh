#!/usr/bin/env bash
# Plays every kit mission headless in every game program and prints one
# line a run: mission, program, exit code, result, a digest of every
# flip's frame hash and the written-back PlayerVars. Two builds play the
# same when their outputs are the same:
#
#   scripts/mission-hashes.sh build-a/bin > a.txt
#   scripts/mission-hashes.sh build-b/bin > b.txt && diff a.txt b.txt
#
# KIT (default: this tree's tools/) names the kit that writes the
# installs, so one kit can be played by two builds. JOBS runs that many
# at once (default 4). "never_ends" is skipped: it ends only when closed.
set -euo pipefail
bin="$(cd "${1:?usage: mission-hashes.sh BIN_DIR}" && pwd)"
# shellcheck source=scripts/kit_runs.sh
. "$(dirname "$0")/kit_runs.sh"
missions=$(python3 "$kit/frontend.py" missions | sed 's/:.*//' | grep -vx never_ends)

play_one() {
    local mission="$1" program="$2" root="$work/$1.$2"
    python3 "$kit/frontend.py" install --root "$root" --mission "$mission" --program "$program" >/dev/null
    local report
    report="$(BL_BIN_DIR="$bin" python3 "$kit/frontend.py" run --root "$root" --headless \
        --hashes "$root.hashes" --timeout 300 "$bin/$program" 2>/dev/null | tail -1)"
    local frames digest
    frames="$(wc -l <"$root.hashes" 2>/dev/null || echo 0)"
    digest="$( (cat "$root.hashes" 2>/dev/null; echo "$report" | python3 -c \
        'import json,sys; d=json.loads(sys.stdin.read() or "{}"); print(d.get("player_vars"))') |
        sha256sum | cut -c1-16)"
    echo "$report" | python3 -c '
import json, sys
d = json.loads(sys.stdin.read() or "{}")
print(sys.argv[1], sys.argv[2], "exit", d.get("exit"), "result", d.get("result"),
      "frames", sys.argv[3], "digest", sys.argv[4])' "$mission" "$program" "$frames" "$digest" \
        >"$work/lines/$mission.$program"
    rm -rf "$root" "$root.hashes"
}
export -f play_one
export work kit bin

for mission in $missions; do
    for program in "${programs[@]}"; do echo "$mission $program"; done
done | xargs -P "$jobs" -L 1 bash -c 'play_one "$0" "$1"'
# One file a run, gathered at the end, so parallel runs never interleave.
cat "$work"/lines/* | sort
