/*
 * Plays the game's sound through a set of sample slots and one looping stream buffer, all kept in
 * one state struct. sound_init opens the device, and loading a sample record fills the slots that
 * the effect, explosion, channel and engine calls use; a call on an empty slot makes no sound.
 * sound_pump_stream has to be called again and again: it counts down the volume fades, moves the
 * clip on and refills the stream blocks the play cursor has left. No lock guards the state, so
 * calls from different threads must not overlap.
 */
#include "engine/sound/sound.h"

#include <cstring>

#include "engine/flags/shell_flags.h"
#include "engine/input/input.h"
#include "engine/maths/byte_order.h"
#include "engine/maths/vec2.h"
#include "engine/maths/vec3.h"
#include "engine/sound/stream_watch.h"
#include "engine/stream/clip.h"
#include "engine/stream/record.h"
#include "engine/tick/timer.h"
#include "platform/sound.h"
#include "platform/trace.h"

namespace {

// Indexed by effect id, giving the sample slot: effect 0 plays slot 17.
constexpr int SLOT_OF_EFFECT[SOUND_EFFECTS] = {17, 14, 16, 22, 11, 13, 10, 19, 21, 7, 12, 8, 15, 9, 20, 23, 18};

// Entry i is channel type i + 1; type 0 is a one-shot that keeps no state.
constexpr LoopChannel LOOP_CHANNELS_AT_START[LOOP_CHANNEL_TYPES] = {
    {6, 13596, 10, 0, 0, 0},  {1, 10288, 24, 0, 0, 0},  {0, 16826, 12, 0, 0, 0},
    {24, 22050, 12, 0, 0, 0}, {25, 22050, 12, 0, 0, 0},
};

// DirectSound refuses volume and frequency changes on a buffer made without the matching control
// flag.
constexpr uint32_t SLOT_FLAGS = plat::DSBCAPS_STATIC | plat::DSBCAPS_CTRLFREQUENCY | plat::DSBCAPS_CTRLVOLUME;
// Each sample is a 4-byte little-endian length and then its bytes, padded so that the next length
// starts on a multiple of 4.
constexpr uint32_t ZSPL_LENGTH_BYTES = 4;
constexpr uint64_t ZSPL_ALIGN = 4;
constexpr uint32_t EXPLOSION_LOW_BASE_HZ = 5000, EXPLOSION_LOW_STEP_HZ = 1400;
constexpr uint32_t EXPLOSION_HIGH_BASE_HZ = 18000, EXPLOSION_HIGH_STEP_HZ = 1750;
constexpr int FLIGHT_TERRAIN = 0;
// Volumes are attenuations, 0 being the loudest, so the larger multiplier makes sounds quieter:
// -600 becomes -1200.
constexpr int32_t MULTIPLIER_NORMAL = 1;
constexpr int32_t MULTIPLIER_CLIP = 2;

struct SoundState {
    plat::SoundBuffer* slots[SOUND_SLOTS];
    // Written on pause, read on resume: which slots were playing, and whether they looped.
    uint32_t saved_status[SOUND_SLOTS];
    // Null without a device or when the buffer could not be made.
    plat::SoundBuffer* stream;
    bool device;
    // The next stream block to refill, 0 to STREAM_BLOCKS - 1.
    int fill_index;
    int32_t multiplier;
    int fade_in_countdown;   // pumps until the multiplier becomes 2
    int fade_out_countdown;  // pumps until it becomes 1
    bool engine_started;
    LoopChannel channels[LOOP_CHANNEL_TYPES];
    StreamWatch watch;  // whether the stream's play cursor still moves
};

SoundState state;

// Takes 64 bits so that products and differences are clamped before they are narrowed.
int32_t clamp_volume(int64_t volume) {
    if (volume < plat::DSBVOLUME_MIN) return plat::DSBVOLUME_MIN;
    if (volume > plat::DSBVOLUME_MAX) return plat::DSBVOLUME_MAX;
    return static_cast<int32_t>(volume);
}

// volume x the multiplier, inside the platform's range.
int32_t effect_volume(int32_t volume) { return clamp_volume(int64_t{volume} * state.multiplier); }

// Nulls the buffer pointers without releasing them, so sound_shutdown has to come before a second
// sound_init. The multiplier cannot stay 0, as every effect volume would then become 0, the
// loudest.
void reset_state() {
    std::memset(&state, 0, sizeof state);
    state.multiplier = MULTIPLIER_NORMAL;
    std::memcpy(state.channels, LOOP_CHANNELS_AT_START, sizeof state.channels);
}

// Null for an index out of range as well as for an empty slot, so callers need one check only.
plat::SoundBuffer* slot(int index) { return index >= 0 && index < SOUND_SLOTS ? state.slots[index] : nullptr; }

// Rewinds before playing, so a sound that is still running starts again from its beginning instead
// of overlapping itself.
void play_once(plat::SoundBuffer* b, int32_t volume) {
    plat::sound_buffer_set_volume(b, volume);
    plat::sound_buffer_set_position(b, 0);
    plat::sound_buffer_play(b, 0);
}

// Each pointer is nulled in place, so later play calls skip the slot and a second release finds
// nothing.
void release_slots() {
    for (plat::SoundBuffer*& b : state.slots) {
        if (!b) continue;
        plat::sound_buffer_stop(b);
        plat::sound_buffer_release(b);
        b = nullptr;
    }
}

// Silence over the whole stream buffer; a failed lock leaves it as it was.
void fill_stream_silent() {
    plat::SoundLock lock;
    const plat::DsResult locked =
        plat::sound_buffer_lock(state.stream, 0, STREAM_BUFFER_BYTES, &lock, plat::DSBLOCK_ENTIREBUFFER);
    if (locked != plat::DS_OK) return;
    std::memset(lock.ptr1, SOUND_SILENCE, lock.bytes1);
    // The second part is set only when the locked range wraps round the buffer's end.
    if (lock.ptr2) std::memset(lock.ptr2, SOUND_SILENCE, lock.bytes2);
    plat::sound_buffer_unlock(state.stream, lock);
}

// A failure leaves the state usable: without a device there are neither samples nor a stream,
// while a failed stream buffer still lets the slots load.
void open_device() {
    if (!plat::ds_create()) return;
    state.device = true;
    plat::ds_set_cooperative_level(game_window, plat::DSSCL_NORMAL);
    plat::SoundBufferDesc desc;
    desc.bytes = STREAM_BUFFER_BYTES;
    desc.format = plat::WAVE_U8_MONO_22050;
    state.stream = plat::ds_create_buffer(desc);
    if (!state.stream) return;
    // A new buffer's bytes are not promised to be silent.
    fill_stream_silent();
    plat::sound_buffer_play(state.stream, plat::DSBPLAY_LOOPING);
}

// A sample in the next slot: a buffer of its own, filled from the payload.
plat::SoundBuffer* load_sample(const uint8_t* bytes, uint32_t n) {
    plat::SoundBufferDesc desc;
    desc.flags = SLOT_FLAGS;
    desc.bytes = n;
    desc.format = plat::WAVE_U8_MONO_22050;
    plat::SoundBuffer* b = plat::ds_create_buffer(desc);
    if (!b) return nullptr;
    plat::SoundLock lock;
    // An unfilled buffer is of no use, so a refused lock releases it and the slot stays empty.
    if (plat::sound_buffer_lock(b, 0, n, &lock, 0) != plat::DS_OK) {
        plat::sound_buffer_release(b);
        return nullptr;
    }
    // The lock starts at 0 and covers the buffer once, so it does not wrap and the first part
    // holds all the bytes.
    std::memcpy(lock.ptr1, bytes, lock.bytes1);
    plat::sound_buffer_unlock(b, lock);
    return b;
}

// Types count from 1, the array from 0; type 0 and unknown types give null.
LoopChannel* channel(int32_t type) {
    return type >= 1 && type <= LOOP_CHANNEL_TYPES ? &state.channels[type - 1] : nullptr;
}

// Each countdown acts once, on the pump that takes it from 1 to 0, and then rests. The engine
// loops on at the volume it was last given, so a new multiplier has to be applied to it here;
// effects pick it up when next played.
void count_down_fades() {
    if (state.fade_in_countdown > 0 && --state.fade_in_countdown == 0) {
        state.multiplier = MULTIPLIER_CLIP;
        sound_apply_engine_volume();
    }
    if (state.fade_out_countdown > 0 && --state.fade_out_countdown == 0) {
        state.multiplier = MULTIPLIER_NORMAL;
        sound_apply_engine_volume();
    }
}

// The clip's sound for blocks the device will not play: taken and
// dropped, so the monitor video goes on.
void drop_clip_sound(int blocks) {
    uint8_t scratch[STREAM_BLOCK_BYTES];
    for (int i = 0; i < blocks; ++i) clip_fill_audio(scratch);
}

// The modulo keeps the result inside the ring: a position of exactly STREAM_BLOCKS x
// STREAM_BLOCK_BYTES gives block 0.
int block_of(uint32_t play) { return static_cast<int>(play / STREAM_BLOCK_BYTES) % STREAM_BLOCKS; }

// A stream whose cursor stands is given up (stream_watch.h): its ring is
// silenced, so that a device that plays again does not replay what it
// held when it stopped, and the clip's sound is dropped as the clock
// brings it. Once the cursor moves, the fill index goes on from there.
void watch_stream(bool have_cursor, uint32_t play) {
    // Kept from before the read, which can change it, so that giving up and recovery are each
    // acted on once.
    const bool was_given_up = state.watch.given_up;
    const int by_clock = stream_watch_read(&state.watch, have_cursor, play, game_clock, clip_is_playing());
    if (state.watch.given_up) {
        if (!was_given_up) {
            plat::trace("sound",
                        "the stream's play position has not moved for %d ms: the clip goes on by the clock, "
                        "without its sound",
                        STREAM_STALL_TICKS * TICK_MS);
            fill_stream_silent();
        }
        drop_clip_sound(by_clock);
    } else if (was_given_up) {
        plat::trace("sound", "the stream plays again: the clip's sound follows its play position again");
        // The old index is stale by now. Starting at the block being played means that nothing is
        // refilled until the cursor leaves it.
        state.fill_index = block_of(play);
    }
}

void refill_block(int block) {
    plat::SoundLock lock;
    if (plat::sound_buffer_lock(state.stream, static_cast<uint32_t>(block * STREAM_BLOCK_BYTES), STREAM_BLOCK_BYTES,
                                &lock, 0) != plat::DS_OK) {
        // The block keeps what it held, but its clip sound is taken all
        // the same: a device that refuses every lock must not hold the clip.
        drop_clip_sound(1);
        return;
    }
    // The size is tested first because clip_fill_audio is given no length and needs room for a
    // whole block. Silence replaces whatever the block held, which would otherwise be heard again
    // a round later.
    if (lock.bytes1 != STREAM_BLOCK_BYTES || !clip_fill_audio(lock.ptr1)) {
        std::memset(lock.ptr1, SOUND_SILENCE, lock.bytes1);
    }
    plat::sound_buffer_unlock(state.stream, lock);
}

// Near explosions in terrain flight get quieter with their distance from
// the listener, measured across the ground at ear height.
int32_t explosion_volume(int32_t kind, Fixed x, Fixed z, const SoundListener& listener) {
    // High kinds have a fixed volume, and so do low kinds away from terrain; only low kinds over
    // terrain depend on the position.
    if (kind >= SOUND_EXPLOSION_LOW_KINDS) return SOUND_VOLUME_EXPLOSION_HIGH;
    if (!listener.over_terrain) return SOUND_VOLUME_EXPLOSION_RAIL;
    // Without a matrix the view position stays at the origin, as if the explosion were at the
    // listener.
    Vec3 view{};
    if (listener.world_to_view) mat43_transform(*listener.world_to_view, Vec3{x, SOUND_EXPLOSION_EAR_HEIGHT, z}, &view);
    const Fixed d = vec2_length_approx(Vec2{view.x, view.z});
    return clamp_volume(int64_t{SOUND_VOLUME_EXPLOSION_NEAR} - (int64_t{d} >> SOUND_EXPLOSION_DISTANCE_SHIFT));
}

}  // namespace

// The clock is zeroed before the watch takes it as its start, and before timer_wait_first_tick
// enables the tick work that advances it. That wait can block for up to FIRST_TICK_POLLS sleeps
// when no tick arrives.
void sound_init() {
    reset_state();
    open_device();
    state.fill_index = 0;
    game_clock = 0;
    stream_watch_reset(&state.watch, game_clock);
    timer_wait_first_tick();
    input_reset();
    input_read_devices();
}

// Buffers go before the device, because releasing the DirectSound object destroys the buffers made
// from it. With the stream null and the device flag cleared, a second call releases nothing more,
// and a later pump only drops clip sound.
void sound_shutdown() {
    timer_disable_tick_work();
    release_slots();
    if (state.stream) {
        plat::sound_buffer_stop(state.stream);
        plat::sound_buffer_release(state.stream);
        state.stream = nullptr;
    }
    if (state.device) plat::ds_release();
    state.device = false;
}

void sound_load_samples(StreamRecord* record) { sound_load_sample_payload(record->payload, record->payload_length); }

void sound_load_sample_payload(const uint8_t* payload, uint32_t length) {
    // A second record replaces the first: its buffers go first.
    release_slots();
    // The old samples are already gone here, so a null payload leaves all slots empty.
    if (!state.device || !payload) return;
    uint64_t at = 0;
    for (int next = 0; next < SOUND_SLOTS && at + ZSPL_LENGTH_BYTES <= length; ++next) {
        const uint32_t n = load_le_u32(payload + at);
        at += ZSPL_LENGTH_BYTES;
        // The loop condition keeps at within length, so the subtraction cannot go below zero, and
        // a huge n cannot wrap the test.
        if (n > length - at) {
            // Runs past the payload: nothing after it can be trusted.
            plat::trace("sound", "sample %d of %u bytes runs past its payload: it and the rest dropped", next, n);
            break;
        }
        // A sample that fails to load leaves its slot null but still uses up its number, so the
        // later ones keep their slots.
        state.slots[next] = load_sample(payload + at, n);
        // Rounds up to the next multiple of 4: a 5-byte sample at offset 4 ends at 9, and the next
        // length is read at 12.
        at = (at + n + ZSPL_ALIGN - 1) / ZSPL_ALIGN * ZSPL_ALIGN;
    }
}

void sound_pump_stream() {
    count_down_fades();
    clip_read_block();
    if (!state.stream) {
        // With no cursor to follow, one block a pump keeps the clip moving.
        drop_clip_sound(1);
        return;
    }
    uint32_t play = 0;
    const bool have_cursor = plat::sound_buffer_get_position(state.stream, &play, nullptr) == plat::DS_OK;
    // Comes before the cursor test, because the watch must also learn of failed position reads to
    // give the stream up.
    watch_stream(have_cursor, play);
    if (!have_cursor || state.watch.given_up) return;
    const int play_block = block_of(play);
    // Fills up to, but not including, the block being heard. In a ring of 4, index 3 with the
    // cursor in block 1 refills 3 and 0 and stops at 1.
    while (state.fill_index != play_block) {
        refill_block(state.fill_index);
        state.fill_index = (state.fill_index + 1) % STREAM_BLOCKS;
    }
}

void sound_play_effect(SoundEffectId id) {
    if (id < 0 || id >= SOUND_EFFECTS) return;
    if (plat::SoundBuffer* b = slot(SLOT_OF_EFFECT[id])) play_once(b, effect_volume(SOUND_VOLUME_EFFECT));
}

void sound_play_laser() {
    if (plat::SoundBuffer* b = slot(SOUND_SLOT_LASER)) play_once(b, effect_volume(SOUND_VOLUME_LASER));
}

// All low kinds share one slot and all high kinds another, so a new explosion cuts off an earlier
// one of its group. The kind shows in the pitch.
void sound_play_explosion(int32_t kind, Fixed x, Fixed z, const SoundListener& listener) {
    if (kind < 0 || kind >= SOUND_EXPLOSION_KINDS) return;
    const bool low = kind < SOUND_EXPLOSION_LOW_KINDS;
    plat::SoundBuffer* b = slot(low ? SOUND_SLOT_EXPLOSION_LOW : SOUND_SLOT_EXPLOSION_HIGH);
    if (!b) return;
    // Each group counts its steps from its own first kind: the first high kind plays at 18000 Hz,
    // the next at 19750 Hz.
    const uint32_t hz =
        low ? EXPLOSION_LOW_BASE_HZ + EXPLOSION_LOW_STEP_HZ * static_cast<uint32_t>(kind)
            : EXPLOSION_HIGH_BASE_HZ + EXPLOSION_HIGH_STEP_HZ * static_cast<uint32_t>(kind - SOUND_EXPLOSION_LOW_KINDS);
    plat::sound_buffer_set_volume(b, effect_volume(explosion_volume(kind, x, z, listener)));
    plat::sound_buffer_set_frequency(b, hz);
    plat::sound_buffer_set_position(b, 0);
    plat::sound_buffer_play(b, 0);
}

// Returns the type when a loop channel was joined, to be given back through sound_release_channel,
// or 0 for the one-shot and for unknown types, which hold nothing.
int32_t sound_start_channel(int32_t type, int32_t owner, int32_t, int32_t) {
    if (type == 0) {
        if (plat::SoundBuffer* b = slot(SOUND_SLOT_CHANNEL_ONE_SHOT)) {
            plat::sound_buffer_set_volume(b, effect_volume(SOUND_VOLUME_ONE_SHOT_CHANNEL));
            plat::sound_buffer_set_frequency(b, SOUND_FREQUENCY_ONE_SHOT_CHANNEL);
            plat::sound_buffer_set_position(b, 0);
            plat::sound_buffer_play(b, 0);
        }
        return 0;
    }
    LoopChannel* c = channel(type);
    if (!c) return 0;
    plat::SoundBuffer* b = slot(c->slot);
    // Only the first user starts the loop; later ones share it. The far distance lets any nearer
    // owner take over at its first update.
    if (b && c->users == 0) {
        plat::sound_buffer_set_volume(b, SOUND_VOLUME_CHANNEL_START);
        plat::sound_buffer_set_frequency(b, c->frequency);
        plat::sound_buffer_set_position(b, 0);
        plat::sound_buffer_play(b, plat::DSBPLAY_LOOPING);
        c->nearest = CHANNEL_FAR_DISTANCE;
        c->owner = owner;
    }
    // Counted even when the slot is empty, so that starts and releases stay balanced.
    ++c->users;
    return type;
}

// One loop serves several sources and follows the nearest. The current owner always gets through,
// or the volume would stay at its closest approach; another takes over only when strictly nearer.
// With owner 1 at 50, owner 2 is ignored at 60 and takes the channel at 40.
void sound_update_channel(int32_t owner, int32_t distance, int32_t, int32_t type) {
    LoopChannel* c = channel(type);
    if (!c) return;
    plat::SoundBuffer* b = slot(c->slot);
    if (!b || (owner != c->owner && distance >= c->nearest)) return;
    // Each unit of distance lowers the volume by step: at step 10, a distance of 50 takes off 500
    // before the multiplier. The 64-bit product cannot overflow.
    const int64_t volume = (SOUND_VOLUME_CHANNEL_NEAR - int64_t{c->step} * distance) * state.multiplier;
    plat::sound_buffer_set_volume(b, clamp_volume(volume));
    c->nearest = distance;
    c->owner = owner;
}

void sound_release_channel(int32_t owner, int32_t type) {
    LoopChannel* c = channel(type);
    if (!c) return;
    // Forgets the old distance, so the next update from an owner nearer than CHANNEL_FAR_DISTANCE
    // can claim the channel.
    c->nearest = CHANNEL_FAR_DISTANCE;
    if (owner == c->owner) c->owner = 0;
    // An extra release must not take the count below 0, as a start plays the loop only when it
    // finds exactly 0.
    if (c->users > 0) --c->users;
    plat::SoundBuffer* b = slot(c->slot);
    if (c->users == 0 && b) plat::sound_buffer_stop(b);
}

// Only the buffers stop; the user counts stay, so sound_start_channel plays a loop again only once
// its users have released it.
void sound_stop_channels() {
    for (const LoopChannel& c : state.channels) {
        if (plat::SoundBuffer* b = slot(c.slot)) plat::sound_buffer_stop(b);
    }
}

void sound_set_engine_pitch(int32_t speed) {
    plat::SoundBuffer* b = slot(SOUND_SLOT_ENGINE);
    if (!b) return;
    const int64_t over = int64_t{speed} - ENGINE_SPEED_OFFSET;
    // Speeds up to the offset give the base frequency, and those beyond the last step give the
    // highest.
    const int64_t s = over < 0 ? 0 : over > ENGINE_SPEED_STEPS ? ENGINE_SPEED_STEPS : over;
    if (!state.engine_started) {
        plat::sound_buffer_play(b, plat::DSBPLAY_LOOPING);
        sound_apply_engine_volume();
        state.engine_started = true;
    }
    plat::sound_buffer_set_frequency(b, ENGINE_FREQUENCY_BASE + ENGINE_FREQUENCY_STEP * static_cast<uint32_t>(s));
}

void sound_stop_engine() {
    if (plat::SoundBuffer* b = slot(SOUND_SLOT_ENGINE)) plat::sound_buffer_stop(b);
}

void sound_apply_engine_volume() {
    if (plat::SoundBuffer* b = slot(SOUND_SLOT_ENGINE)) {
        plat::sound_buffer_set_volume(b, effect_volume(SOUND_VOLUME_ENGINE));
    }
}

// Playing again without setting a position resumes each sample where it stopped. Pauses and
// resumes must alternate: a second pause in a row would record the slots as stopped, and the
// resume would leave them silent.
void sound_set_running(int run) {
    for (int i = 0; i < SOUND_SLOTS; ++i) {
        plat::SoundBuffer* b = state.slots[i];
        if (!b) continue;
        if (!run) {
            // Zeroed first, so that a failed status read counts as not playing.
            state.saved_status[i] = 0;
            plat::sound_buffer_get_status(b, &state.saved_status[i]);
            plat::sound_buffer_stop(b);
        } else if (state.saved_status[i] & plat::DSBSTATUS_PLAYING) {
            const bool looping = (state.saved_status[i] & plat::DSBSTATUS_LOOPING) != 0;
            plat::sound_buffer_play(b, looping ? plat::DSBPLAY_LOOPING : 0);
        }
    }
    // The stream has no saved status, since it loops whenever it exists.
    if (!state.stream) return;
    if (run) {
        plat::sound_buffer_play(state.stream, plat::DSBPLAY_LOOPING);
    } else {
        plat::sound_buffer_stop(state.stream);
    }
}

// The play position is not moved, so fill_index still fits and the pump goes on from the same
// block.
void sound_clear_stream() {
    if (!state.stream) return;
    plat::sound_buffer_stop(state.stream);
    fill_stream_silent();
    plat::sound_buffer_play(state.stream, plat::DSBPLAY_LOOPING);
}

// The delay is counted in pumps, and asking again for the same fade restarts its count. On leads
// to the multiplier 2, off to 1.
void sound_schedule_fade(int on) {
    if (on) {
        state.fade_in_countdown = SOUND_FADE_IN_PUMPS;
        // A pending fade-out would otherwise set the multiplier back to 1 on its own count.
        state.fade_out_countdown = 0;
    } else {
        state.fade_out_countdown = SOUND_FADE_OUT_PUMPS;
    }
}

int32_t sound_volume_multiplier() { return state.multiplier; }

int sound_fill_index() { return state.fill_index; }

// An unknown type gives a zeroed channel, so the reference is valid for every type.
const LoopChannel& sound_loop_channel(int32_t type) {
    static const LoopChannel none{};
    const LoopChannel* c = channel(type);
    return c ? *c : none;
}

// The slot keeps ownership: the pointer is dead after the next sample load or sound_shutdown.
plat::SoundBuffer* sound_slot_buffer(int index) { return slot(index); }

plat::SoundBuffer* sound_stream_buffer() { return state.stream; }
