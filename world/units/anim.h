// Frame counters: a FrameSequence turns elapsed ticks into the frame an
// object's model shows, looping, ping-ponging or stopping at an end.
//
// How a unit uses one: at CREATE, for an animated model (model_is_animated),
// anim_init_sequence with its AnimDef, the model's frame count and bit 27 of
// the ActorDef flags; otherwise anim_clear_sequence. At each UPDATE,
// anim_step_sequence with the frame's ticks, then model_set_frame with the
// sequence's frame. An all-zero sequence (count 0) never changes frame.
#pragma once

#include <cstdint>

struct ActorDef;

enum AnimMode : int32_t {
    ANIM_LOOP = 0,
    ANIM_PING_PONG = 1,
    ANIM_STOP_AT_END = 2,
};

// Directions asked of anim_set_sequence_mode.
constexpr int32_t ANIM_RUN_TO_FIRST = 0;
constexpr int32_t ANIM_RUN_TO_LAST = 1;
constexpr int32_t ANIM_TURN_BACK = 2;

// Two words of an ActorDef tail: ticks per frame (negative: backwards) and
// the mode word (> 0: ping-pong, else loop).
struct AnimDef {
    int32_t period;
    int32_t mode;
};

struct FrameSequence {
    int32_t mode;  // AnimMode
    int32_t frame;
    int32_t count;
    int32_t time;    // ticks since the last frame change
    int32_t period;  // ticks per frame, at least 1 once set up
    int32_t end;     // the frame at which it wraps, turns or stops
    int32_t step;    // +1, -1 or 0 (stopped)
};

// Only chooses a start frame; nothing steps it.
struct FrameSequenceShort {
    int32_t mode;
    int32_t frame;
    int32_t count;
    int32_t time;
    int32_t period;  // as the definition gives it, sign included
};

AnimDef anim_def_read(const ActorDef* def, uint32_t offset);

void anim_clear_sequence(FrameSequence* sequence);
void anim_clear_short_sequence(FrameSequenceShort* sequence);
// Starts at frame 0 when from_start is set or count < 3, else at a random
// frame 0..count - 2. A ping-pong that starts on its end turns there.
void anim_init_sequence(const AnimDef& def, FrameSequence* sequence, int32_t count, bool from_start);
void anim_init_short_sequence(const AnimDef& def, FrameSequenceShort* sequence, int32_t count, bool from_start);
// A stopped stop-at-end sequence at the first frame (at_first) or the
// last, to be run with anim_set_sequence_mode.
void anim_init_reverse_sequence(const AnimDef& def, FrameSequence* sequence, int32_t count, bool at_first);
void anim_step_sequence(FrameSequence* sequence, int32_t ticks);
// ANIM_RUN_TO_FIRST, ANIM_RUN_TO_LAST or ANIM_TURN_BACK; any other request
// changes nothing. The frame and the mode stay.
void anim_set_sequence_mode(FrameSequence* sequence, int32_t request);
