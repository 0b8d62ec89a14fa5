# Compiler flags shared by every target.
#
# Floating point is used only inside the fixed-point square root and
# division; results must be the same on every compiler, so no fast-math
# and no contraction of multiply-add.
set(BL_SANITIZE "" CACHE STRING "Sanitizers: address,undefined | thread | empty")
option(BL_WERROR "Treat warnings as errors" OFF)
option(BL_FUZZ "Build libFuzzer targets (clang only)" OFF)

set(BL_COMMON_FLAGS -Wall -Wextra -ffp-contract=off -fno-fast-math)
# Signed arithmetic wraps, on either compiler; the fuzz build leaves it
# undefined so that its UndefinedBehaviorSanitizer reports an overflow.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT BL_FUZZ))
  list(APPEND BL_COMMON_FLAGS -fno-strict-overflow)
endif()
if(BL_WERROR)
  list(APPEND BL_COMMON_FLAGS -Werror)
endif()

if(BL_SANITIZE)
  add_compile_options(-fsanitize=${BL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${BL_SANITIZE})
endif()

if(BL_FUZZ)
  # Coverage for libFuzzer in every library; the fuzz targets link the
  # fuzzer's own main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A Debug build with sanitizers compiles the libraries and programs at
# -O1 (still with full debug information and frame pointers): the tests
# spend most of their time in them, and at -O0 the standard containers'
# small calls alone take half of a program's time in an end-to-end run.
# The tests' own files stay at -O0 (bl_apply_test_flags), where they
# compile twice as fast.
set(BL_SANITIZE_OPTIMIZE "-O1" CACHE STRING "Optimisation of the code under test in a Debug sanitizer build")
set(BL_CODE_FLAGS)
if(BL_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(BL_CODE_FLAGS ${BL_SANITIZE_OPTIMIZE})
endif()

function(bl_apply_flags target)
  target_compile_options(${target} PRIVATE ${BL_COMMON_FLAGS} ${BL_CODE_FLAGS})
endfunction()

function(bl_apply_test_flags target)
  target_compile_options(${target} PRIVATE ${BL_COMMON_FLAGS})
endfunction()
