# Compiler flags shared by every target.
#
# Floating point is used only inside the fixed-point square root and
# division; results must be the same on every compiler, so no fast-math
# and no contraction of multiply-add.
set(BL_SANITIZE "" CACHE STRING "Sanitizers: address,undefined | thread | empty")
option(BL_WERROR "Treat warnings as errors" OFF)
option(BL_FUZZ "Build libFuzzer targets (clang only)" OFF)

set(BL_COMMON_FLAGS -Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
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

function(bl_apply_flags target)
  target_compile_options(${target} PRIVATE ${BL_COMMON_FLAGS})
endfunction()
