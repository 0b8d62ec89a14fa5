#!/usr/bin/env bash
# Writes every kit mission's install for every game program (and a few
# option variants and the demo movie) and prints one line an install: its
# arguments and a digest of every file of the tree. Two kits write the
# same installs when their outputs are the same:
#
#   KIT=old/tools scripts/kit-install-digest.sh > a.txt
#   scripts/kit-install-digest.sh > b.txt && diff a.txt b.txt
#
# The manifest's "scope" is left out of the digest: it comes from the
# install's folder, which differs between any two runs. KIT (default:
# this tree's tools/) names the kit; JOBS runs that many at once
# (default 4).
set -euo pipefail
# shellcheck source=scripts/kit_runs.sh
. "$(dirname "$0")/kit_runs.sh"
missions=$(python3 "$kit/frontend.py" missions | sed 's/:.*//')
# Options that reach the written files: the gray level of the option
# string feeds the picture palette; the rest the registry and options.
variants=(
    "--option=-gray --option 0"
    "--option=-gray --option 20"
    "--option=-gray --option 255x"
    "--option=-stars --option 8"
    "--config-record 3 --player-var 7=2"
    "--mode 5 --restart 12"
)

tree_digest() {
    python3 - "$1" <<'EOF'
import hashlib, json, os, sys
root = sys.argv[1]
h = hashlib.sha256()
for folder, dirs, files in sorted(os.walk(root)):
    dirs.sort()
    for name in sorted(files):
        path = os.path.join(folder, name)
        data = open(path, "rb").read()
        if name == "frontend.json":
            manifest = json.loads(data)
            manifest.pop("scope", None)
            data = json.dumps(manifest, sort_keys=True).encode()
        h.update(os.path.relpath(path, root).encode() + b"\0" + len(data).to_bytes(8, "little") + data)
print(h.hexdigest()[:16])
EOF
}

install_one() {
    local label="$1" root="$work/root.$2"
    shift 2
    # Word splitting of the arguments is wanted here.
    # shellcheck disable=SC2086
    local digest=FAILED
    if python3 "$kit/frontend.py" install --root "$root" $label >/dev/null; then
        digest="$(tree_digest "$root")"
    fi
    if [ "${1:-}" = movie ]; then
        shift
        python3 "$kit/frontend.py" movie --root "$root" "$@" >/dev/null || digest=FAILED
        label="$label movie${*:+ $*}"
        [ "$digest" = FAILED ] || digest="$(tree_digest "$root")"
    fi
    echo "$label $digest" >"$work/lines/$(echo "$label" | sha1sum | cut -c1-12)"
    rm -rf "$root"
}
export -f install_one tree_digest
export work kit

{
    n=0
    for mission in $missions; do
        for program in "${programs[@]}"; do
            echo "--mission $mission --program $program|$((n++))|"
        done
    done
    for variant in "${variants[@]}"; do
        for mission in demo flight; do
            echo "--mission $mission --program game_320x200_8 $variant|$((n++))|"
        done
    done
    echo "--mission demo --program game_640x480_16|$((n++))|movie"
    echo "--mission demo --program game_640x480_16|$((n++))|movie --seconds 1"
} | xargs -P "$jobs" -I{} bash -c 'IFS="|" read -r label id rest <<<"$0"; install_one "$label" "$id" $rest' {}
# One file an install, gathered at the end, so parallel runs never
# interleave.
cat "$work"/lines/* | sort
