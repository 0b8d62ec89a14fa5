# The layers' libraries and their link checks.
#
# bl_add_layer(NAME FOLDER... DEPENDS LOWER): one static library of every
# .cpp under the folders (the program entry, program_main.cpp, excluded),
# linking the layer just below it.
#
# bl_layer_link_check(NAME): a small program that takes every object of
# the library (whole archive) and links only what the library itself
# links, so a call from the layer to one above it fails to link even when
# no program happens to pull the calling object in. Part of every build.
function(bl_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "DEPENDS")
  set(globs)
  foreach(folder IN LISTS LAYER_UNPARSED_ARGUMENTS)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources EXCLUDE REGEX ".*/program_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
  bl_apply_flags(${name})
endfunction()

function(bl_layer_link_check name)
  if(BL_FUZZ)
    return()  # the fuzz build makes only its targets
  endif()
  add_executable(${name}_link_check ${CMAKE_SOURCE_DIR}/cmake/link_check_main.cpp)
  target_link_libraries(${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(${name}_link_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_check)
endfunction()
