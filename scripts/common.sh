# Shared by run-demo.sh and run-tests.sh: the Debian packages the build and
# the tests need, installed when missing.
BL_PACKAGES="cmake ninja-build g++ clang clang-format libclang-rt-14-dev libsdl2-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pyflakes xvfb xauth xdotool x11-apps x11-utils pkg-config libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg"

# The packages of BL_PACKAGES that are not installed, one line.
bl_missing_packages() {
    local missing=""
    for p in $BL_PACKAGES; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    echo "${missing# }"
}

# Installs the missing packages (with sudo when not root). The package
# manager's output goes to standard output; run-demo.sh sends it to its log.
bl_install_packages() {
    local missing
    missing="$(bl_missing_packages)"
    [ -z "$missing" ] && return 0
    echo "installing: $missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# BL_JOBS caps the parallel build and test jobs (default: every core).
bl_jobs() {
    echo "${BL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# Stage timing for run-tests.sh: bl_stage TITLE ends the stage before it
# (one line of its wall seconds and the CPU seconds of the programs it ran,
# user and system, from /proc) and prints the new title; bl_stage_summary
# ends the last and lists them all, so a slow CI run shows where it went.
bl_stage_names=()
bl_stage_walls=()
bl_stage_cpus=()

# The CPU seconds of this shell and its finished children, in ticks.
bl_cpu_ticks() {
    local stat
    read -r -a stat < /proc/$$/stat 2>/dev/null || { echo 0; return; }
    # Fields 14-17 (user, system, children's user, children's system),
    # counted after the parenthesised command name.
    local rest="${stat[*]}"
    rest="${rest##*) }"
    read -r -a stat <<< "$rest"
    echo $(( stat[11] + stat[12] + stat[13] + stat[14] ))
}

bl_stage_end() {
    [ -n "${bl_stage_title:-}" ] || return 0
    local wall=$(( SECONDS - bl_stage_wall0 ))
    local cpu=$(( ($(bl_cpu_ticks) - bl_stage_cpu0) / $(getconf CLK_TCK) ))
    echo "-- ${wall} s wall, ${cpu} s CPU: $bl_stage_title"
    bl_stage_names+=("$bl_stage_title")
    bl_stage_walls+=("$wall")
    bl_stage_cpus+=("$cpu")
    bl_stage_title=""
}

bl_stage() {
    bl_stage_end
    bl_stage_title="$1"
    bl_stage_wall0=$SECONDS
    bl_stage_cpu0="$(bl_cpu_ticks)"
    echo "== $1"
}

bl_stage_summary() {
    bl_stage_end
    local i wall=0 cpu=0
    echo "== time by stage (wall s, CPU s)"
    for i in "${!bl_stage_names[@]}"; do
        printf '%6d %6d  %s\n' "${bl_stage_walls[$i]}" "${bl_stage_cpus[$i]}" "${bl_stage_names[$i]}"
        wall=$(( wall + bl_stage_walls[i] ))
        cpu=$(( cpu + bl_stage_cpus[i] ))
    done
    printf '%6d %6d  %s\n' "$wall" "$cpu" "total"
}

# ctest starts the longest tests first when it knows their times from the
# tree's last run (Testing/Temporary/CTestCostData.txt). A tree without
# them takes another tree's (FROM), or else gets the Python tests (each
# file one test, most of them runs of the programs) started before the
# C++ ones, so that no long run is left alone at the end.
bl_seed_test_costs() {
    local tree="$1" from="${2:-}"
    local costs="$tree/Testing/Temporary/CTestCostData.txt"
    [ -s "$costs" ] && return 0
    mkdir -p "$(dirname "$costs")"
    if [ -n "$from" ] && [ -s "$from/Testing/Temporary/CTestCostData.txt" ]; then
        cp "$from/Testing/Temporary/CTestCostData.txt" "$costs"
        return 0
    fi
    (cd "$tree" && ctest -N) | sed -n 's/^ *Test *#[0-9]*: \(\(e2e\|tools\)\.[^ ]*\)$/\1 1 60/p' > "$costs"
    echo "---" >> "$costs"
}

# Runs every fuzz target of BUILD (BUILD/bin/*_fuzz) on a copy of its seed
# corpus (tests/fuzz/corpus/<name>/), JOBS at a time, each for
# BL_FUZZ_SECONDS (default BL_FUZZ_DEFAULT_SECONDS), so a new target gets
# the time every other one has instead of taking it from them. Each
# target's last lines are shown, its whole output when it fails; a
# failing target fails the run.
BL_FUZZ_DEFAULT_SECONDS=13
bl_fuzz_run() {
    local build="$1" jobs="$2" targets=() target name
    for target in "$build"/bin/*_fuzz; do if [ -x "$target" ]; then targets+=("$target"); fi; done
    local per_target="${BL_FUZZ_SECONDS:-$BL_FUZZ_DEFAULT_SECONDS}"
    [[ "$per_target" =~ ^[0-9]+$ ]] && [ "$per_target" -ge 1 ] || per_target="$BL_FUZZ_DEFAULT_SECONDS"
    for target in "${targets[@]}"; do
        while [ "$(jobs -pr | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        bl_fuzz_one "$build" "$target" "$per_target" &
    done
    wait
    local failed=0
    for target in "${targets[@]}"; do
        name="$(basename "$target")"
        echo "-- $name (${per_target} s)"
        if [ "$(cat "$build/fuzz-$name.status")" = 0 ]; then
            tail -3 "$build/fuzz-$name.log"
        else
            cat "$build/fuzz-$name.log"
            failed=1
        fi
    done
    return "$failed"
}

bl_fuzz_one() {
    local build="$1" target="$2" seconds="$3" name corpus work
    name="$(basename "$target")"
    corpus="tests/fuzz/corpus/$name"
    work="$build/corpus-$name"
    echo 1 > "$build/fuzz-$name.status"
    rm -rf "$work" && mkdir -p "$work"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    local status=0
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" \
        > "$build/fuzz-$name.log" 2>&1 || status=$?
    echo "$status" > "$build/fuzz-$name.status"
}
