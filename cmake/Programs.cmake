# The five game programs: one entry file, compiled once per program with
# the program's name; every difference between them is a row of the build
# settings table in engine/build/build_settings.cpp.
set(BL_GAME_PROGRAMS
  game_640x480_16
  game_320x240_16
  game_640x480_8
  game_320x200_8
  game_320x240_8)

foreach(program IN LISTS BL_GAME_PROGRAMS)
  add_executable(${program} ${CMAKE_SOURCE_DIR}/game/program_main.cpp)
  target_compile_definitions(${program} PRIVATE BL_PROGRAM_NAME="${program}")
  target_link_libraries(${program} PRIVATE bl_game)
  bl_apply_flags(${program})
endforeach()
