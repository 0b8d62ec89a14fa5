// The player's craft each frame: moved over the height map (terrain flight)
// or along the tunnel path (rail flight), then the speed and the course
// steps of the frame.
#pragma once

// The speed demand of the frame and the craft's progress along the course.
void flight_speed_and_progress();
void flight_terrain_frame();
void flight_rail_frame();
