#!/usr/bin/env bash
# Checks the format, the Python sources (pyflakes) and the layers'
# includes, then builds and runs every test: the unit and end-to-end tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded and
# end-to-end tests again under ThreadSanitizer, and the fuzz targets
# briefly on their seed corpora; the first stage builds the benchmarks too.
# Each stage prints its wall and CPU seconds, and the end a summary of them.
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

# Everything, the benchmarks too: they are built with every warning an
# error, by the compiler they are measured with.
bl_stage "build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBL_SANITIZE=address,undefined -DBL_BENCH=ON -DBL_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs" --target all bl_bench
bl_stage "unit and end-to-end tests with AddressSanitizer + UndefinedBehaviorSanitizer"
bl_seed_test_costs build-asan
(cd build-asan && ctest -j"$jobs" --timeout 600)

# Clang: its thread sanitizer runs the end-to-end tests twice as fast as
# GCC's (a copied texel is one checked load, not a checked range), with
# every access still checked. Only what the stage runs is built: the
# programs and the platform tests.
bl_stage "build with ThreadSanitizer (clang): the programs and the platform tests"
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBL_SANITIZE=thread \
    -DBL_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target bl_programs platform_tests
bl_stage "platform and end-to-end tests with ThreadSanitizer"
# The first stage's test times put the longest tests first here too.
bl_seed_test_costs build-tsan build-asan
# The real-window runs under Xvfb are left to the first stage: under the
# thread sanitizer on two cores their screenshots and key presses race the
# slowed window; the SDL backend's threads are covered by its own tests.
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest -j"$jobs" --timeout 600 -L 'e2e|platform' -E 'e2e.test_sdl_window|e2e.test_setup_window')

bl_stage "build of the fuzz targets (clang, libFuzzer)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBL_FUZZ=ON \
    -DBL_SANITIZE=address,undefined -DBL_TESTS=ON -DBL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target bl_fuzz_all
bl_stage "fuzz targets, briefly on their seed corpora"
bl_fuzz_run build-fuzz "$jobs"

bl_stage_summary
echo "== all tests passed"
