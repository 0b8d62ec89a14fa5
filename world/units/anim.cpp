/*
 * Counts elapsed ticks and moves a frame number through a model's animation. The init functions
 * set the mode, the start frame, and a matching pair of end and step; anim_step_sequence then
 * moves one frame per period and lets end_step wrap, turn or stop it. Since end and step together
 * tell when the sequence has run past its last frame, code that reverses one has to reverse the
 * other.
 */
#include "world/units/anim.h"

#include "engine/maths/fix.h"
#include "engine/maths/rng.h"
#include "engine/maths/wrap.h"
#include "world/objects/actordef.h"

namespace {

constexpr int32_t RANDOM_START_MIN_FRAMES = 3;

// Ticks per frame from a definition's period of either sign; below 1 the
// step loop could not end, so such a period counts as 1.
int32_t ticks_per_frame(int32_t period) {
    const int32_t magnitude = wrap_abs(period);
    return magnitude < 1 ? 1 : magnitude;
}

// With 5 frames the remainder by 4 gives 0 to 3, so the last frame is not picked. The lower limit
// also keeps a count of 1 from dividing by zero.
int32_t start_frame(int32_t count, bool from_start) {
    if (from_start || count < RANDOM_START_MIN_FRAMES) return 0;
    return rng_next() % (count - 1);
}

// The ends are 0 and count - 1: with 5 frames, 4 gives 0 and 0 gives 4.
int32_t other_end(const FrameSequence* s) { return s->count - 1 - s->end; }

void turn(FrameSequence* s) {
    s->step = -s->step;
    s->end = other_end(s);
}

void end_step(FrameSequence* s) {
    // An exact comparison is enough because frames move one at a time and are checked after each
    // step.
    const bool past_end = s->frame == s->end + s->step;
    switch (s->mode) {
        case ANIM_LOOP:
            if (past_end) s->frame = other_end(s);
            break;
        case ANIM_PING_PONG:
            // A step past the end (a sequence turned round on its end
            // frame) bounces back, as if it had turned there.
            if (past_end) {
                s->frame = s->end - s->step;
                turn(s);
            }
            // The usual turn, on arrival at the end. With two frames a bounce lands on the
            // opposite end, so this turns it a second time.
            if (s->frame == s->end) turn(s);
            break;
        case ANIM_STOP_AT_END:
            // The step stays set, so each later period steps past the end and is put back here.
            if (past_end) s->frame = s->end;
            break;
        default: break;
    }
}

// The words both sequence forms set alike.
template <typename Sequence>
void start(const AnimDef& def, Sequence* s, int32_t count, bool from_start) {
    s->mode = def.mode > 0 ? ANIM_PING_PONG : ANIM_LOOP;
    s->frame = start_frame(count, from_start);
    s->count = count;
    s->time = 0;
}

}  // namespace

AnimDef anim_def_read(const ActorDef* def, uint32_t offset) {
    return {actordef_word(def, offset), actordef_word(def, offset + 4)};
}

void anim_clear_sequence(FrameSequence* sequence) { *sequence = FrameSequence{}; }

void anim_clear_short_sequence(FrameSequenceShort* sequence) { *sequence = FrameSequenceShort{}; }

void anim_init_sequence(const AnimDef& def, FrameSequence* sequence, int32_t count, bool from_start) {
    FrameSequence& s = *sequence;
    start(def, &s, count, from_start);
    s.period = ticks_per_frame(def.period);
    // A period of -6 means 6 ticks per frame, running down to frame 0.
    if (def.period < 0) {
        s.end = 0;
        s.step = -1;
    } else {
        s.end = count - 1;
        s.step = 1;
    }
    // Started on its end (frame 0 backwards), it would step away from
    // the end it waits for.
    if (s.mode == ANIM_PING_PONG && s.frame == s.end && count > 1) turn(&s);
}

void anim_init_short_sequence(const AnimDef& def, FrameSequenceShort* sequence, int32_t count, bool from_start) {
    start(def, sequence, count, from_start);
    sequence->period = def.period;
}

void anim_init_reverse_sequence(const AnimDef& def, FrameSequence* sequence, int32_t count, bool at_first) {
    FrameSequence& s = *sequence;
    s.mode = ANIM_STOP_AT_END;
    s.count = count;
    s.time = 0;
    s.period = ticks_per_frame(def.period);
    // With step 0 time passes but the frame holds. ANIM_TURN_BACK leaves it stopped, as it only
    // negates the step; a run request is needed.
    s.step = 0;
    if (at_first) {
        s.frame = 0;
        s.end = count - 1;
    } else {
        s.frame = count - 1;
        s.end = 0;
    }
}

void anim_step_sequence(FrameSequence* sequence, int32_t ticks) {
    FrameSequence& s = *sequence;
    s.time = fix_saturate(int64_t{s.time} + ticks);
    if (s.count <= 1 || s.period < 1) return;
    // Leftover ticks carry over: with period 4, a time of 9 makes two steps and leaves 1. A time
    // equal to the period still waits.
    while (s.time > s.period) {
        s.time -= s.period;
        s.frame += s.step;
        end_step(&s);
    }
}

void anim_set_sequence_mode(FrameSequence* sequence, int32_t request) {
    FrameSequence& s = *sequence;
    switch (request) {
        case ANIM_RUN_TO_FIRST:
            s.end = 0;
            s.step = -1;
            break;
        case ANIM_RUN_TO_LAST:
            s.step = 1;
            s.end = s.count - 1;
            break;
        case ANIM_TURN_BACK:
            s.end = other_end(&s);
            s.step = -s.step;
            break;
        default: break;
    }
}
