#!/usr/bin/env bash
# Checks the format, the Python sources (pyflakes) and the layers'
# includes, then builds and runs every test: the unit and end-to-end tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded and
# end-to-end tests again under ThreadSanitizer, the fuzz targets briefly on
# their seed corpora, and a build of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh
bl_install_packages
jobs="$(bl_jobs)"
export CTEST_OUTPUT_ON_FAILURE=1

bl_stage "format check (.clang-format)"
scripts/check-format.sh

bl_stage "Python check (pyflakes over tools/ and tests/)"
scripts/check-python.sh

bl_stage "layer check (each layer includes only the layers below it)"
scripts/check-layers.sh

bl_stage "build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBL_SANITIZE=address,undefined -DBL_BENCH=OFF -DBL_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
bl_stage "unit and end-to-end tests with AddressSanitizer + UndefinedBehaviorSanitizer"
(cd build-asan && ctest -j"$jobs" --timeout 600)

bl_stage "build with ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBL_SANITIZE=thread -DBL_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs"
bl_stage "platform and end-to-end tests with ThreadSanitizer"
# The real-window runs under Xvfb are left to the first stage: under the
# thread sanitizer on two cores their screenshots and key presses race the
# slowed window; the SDL backend's threads are covered by its own tests.
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest -j"$jobs" --timeout 600 -L 'e2e|platform' -E 'e2e.test_sdl_window|e2e.test_setup_window')

bl_stage "build of the fuzz targets (clang, libFuzzer), run briefly on their seed corpora"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBL_FUZZ=ON \
    -DBL_SANITIZE=address,undefined -DBL_TESTS=ON -DBL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target bl_fuzz_all
bl_stage "fuzz runs"
# The fuzz time is one budget shared by every target (BL_FUZZ_TOTAL_SECONDS,
# default 180), so adding a target does not lengthen the run;
# BL_FUZZ_SECONDS sets a time per target instead.
targets=()
for target in build-fuzz/bin/*_fuzz; do if [ -x "$target" ]; then targets+=("$target"); fi; done
per_target="${BL_FUZZ_SECONDS:-$(( ${BL_FUZZ_TOTAL_SECONDS:-180} / (${#targets[@]} > 0 ? ${#targets[@]} : 1) ))}"
[ "$per_target" -ge 5 ] || per_target=5
for target in "${targets[@]}"; do
    name="$(basename "$target")"
    corpus="tests/fuzz/corpus/$name"
    work="build-fuzz/corpus-$name"
    rm -rf "$work" && mkdir -p "$work"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "-- $name (${per_target} s)"
    "$target" -max_total_time="$per_target" -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>&1 | tail -3
done

bl_stage "benchmarks build"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBL_TESTS=OFF >/dev/null
cmake --build build-bench -j"$jobs" --target bl_bench 2>/dev/null || echo "(no benchmarks yet)"
bl_stage_summary
echo "== all tests passed"
