// Mission progress along the course and the corridor round it: the points
// left to the finish, the finish itself, and what leaving the corridor
// costs (damage, hold-back, death and the "OFF PATH" word).
#pragma once

#include <cstdint>

#include "world/course/course.h"

struct PlayerRecord;

constexpr int OFFPATH_COOLDOWN = 240;
constexpr uint16_t REMAINING_COLOUR = 0x2BF0;

extern int32_t offcourse_damage_countdown;
extern int32_t offcourse_ticks;  // script variable 37
extern int32_t offpath_cooldown;
extern int32_t points_left_shown;

void corridor_reset();
// The course steps of one frame: position, points left, best progress,
// finish.
void course_progress(PlayerRecord* player);
// The corridor test of one terrain-flight frame of n ticks.
void course_corridor_test(PlayerRecord* player, int n);
void hud_show_remaining(CoursePosition n);
