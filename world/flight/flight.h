// The player's craft each frame: moved over the height map (terrain flight)
// or along the tunnel path (rail flight), then the speed and the course
// steps of the frame.
#pragma once

// The speed demand of the frame and the craft's progress along the course.
void player_speed_and_progress();
void player_fly_frame();
void player_rail_frame();
