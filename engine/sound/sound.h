// The game's sound: 28 sample slots filled from the mission's "Zspl"
// record, one-shot effects, explosions, the laser, five looping channels
// driven by their nearest owner, the engine loop, and the looping stream
// buffer through which the monitor video's clip sound plays.
//
// Volumes are the platform's hundredths of a decibel below full. While a
// clip plays the volume multiplier is 2, which lowers every effect (the
// volumes are negative); results are clamped to the platform's range so a
// distant sound is silent rather than rejected.
//
// Without a sound device every function does nothing, except that the pump
// still takes the clip's sound so the monitor video goes on.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"
#include "engine/maths/mat.h"

struct StreamRecord;
namespace plat {
struct SoundBuffer;
}

// Effects 0..16, each playing its own sample slot once.
using SoundEffectId = int32_t;
constexpr SoundEffectId SOUND_EFFECTS = 17;

constexpr int SOUND_SLOTS = 28;
constexpr int SOUND_SLOT_EXPLOSION_LOW = 2;   // kinds 0-5
constexpr int SOUND_SLOT_EXPLOSION_HIGH = 3;  // kinds 6-10
constexpr int SOUND_SLOT_LASER = 4;
constexpr int SOUND_SLOT_CHANNEL_ONE_SHOT = 5;
constexpr int SOUND_SLOT_ENGINE = 26;

constexpr int STREAM_BLOCKS = 16;
constexpr int STREAM_BLOCK_BYTES = 1470;  // 1/15 s
constexpr int STREAM_BUFFER_BYTES = STREAM_BLOCKS * STREAM_BLOCK_BYTES;
constexpr uint8_t SOUND_SILENCE = 0x80;

constexpr int32_t SOUND_VOLUME_EFFECT = -800;
constexpr int32_t SOUND_VOLUME_LASER = -1000;
constexpr int32_t SOUND_VOLUME_ONE_SHOT_CHANNEL = -1000;
constexpr uint32_t SOUND_FREQUENCY_ONE_SHOT_CHANNEL = 16000;
constexpr int32_t SOUND_VOLUME_CHANNEL_START = -4000;
constexpr int32_t SOUND_VOLUME_CHANNEL_NEAR = -200;
constexpr int32_t SOUND_VOLUME_ENGINE = -1000;
constexpr int32_t SOUND_VOLUME_EXPLOSION_NEAR = -400;
constexpr int32_t SOUND_VOLUME_EXPLOSION_RAIL = -700;
constexpr int32_t SOUND_VOLUME_EXPLOSION_HIGH = -800;
constexpr int SOUND_EXPLOSION_DISTANCE_SHIFT = 8;
constexpr Fixed SOUND_EXPLOSION_EAR_HEIGHT = 9830;  // 0.15
constexpr int SOUND_EXPLOSION_KINDS = 11;
constexpr int SOUND_EXPLOSION_LOW_KINDS = 6;

constexpr int32_t CHANNEL_FAR_DISTANCE = 1000;
constexpr int LOOP_CHANNEL_TYPES = 5;  // types 1..5

constexpr int32_t ENGINE_SPEED_OFFSET = 23;
constexpr int32_t ENGINE_SPEED_STEPS = 40;
constexpr uint32_t ENGINE_FREQUENCY_BASE = 18000;
constexpr uint32_t ENGINE_FREQUENCY_STEP = 300;

constexpr int SOUND_FADE_IN_PUMPS = 12;   // clip starts: multiplier 2
constexpr int SOUND_FADE_OUT_PUMPS = 20;  // clip ends: multiplier 1

struct LoopChannel {
    int32_t slot;
    uint32_t frequency;  // Hz
    int32_t step;        // volume per distance unit
    int32_t nearest;     // distance of the owner
    int32_t users;       // owners that started it and have not released it
    int32_t owner;       // object id whose distance sets the volume; 0 none
};

// Start-up and shut-down list entries. sound_init opens the device and the
// stream buffer and, sound or none, starts play's clock: the game clock and
// the stream's fill index go to 0 together, tick work is switched on at
// the first timer tick, and the input devices are reset and read once, so
// that the first tick of play counts from the same instant as the stream.
// sound_shutdown switches tick work off before the buffers go.
void sound_init();
void sound_shutdown();

// "Zspl": one sample per slot in payload order.
void sound_load_samples(StreamRecord* record);
void sound_load_sample_payload(const uint8_t* payload, uint32_t length);

// Start of every dispatch pass: refills the stream blocks the play cursor
// has left since the last pump.
void sound_pump_stream();

void sound_play_effect(SoundEffectId id);
void sound_play_laser();
// Where explosions are heard from: the listener's world-to-view placement
// (the camera's; null: heard as if at the listener) and whether it flies
// over the terrain (elsewhere the near kinds have one fixed volume).
struct SoundListener {
    const Mat43* world_to_view;
    bool over_terrain;
};

// kind 0..10 at world position (x, z), both 16.16, as the listener hears it.
void sound_play_explosion(int32_t kind, Fixed x, Fixed z, const SoundListener& listener);

// Type 0: the slot-5 one-shot; 1..5: start or join that loop channel.
// Returns the type, or 0 for a type that names no loop channel. volume and
// pan are not used (the sample buffers have no pan control); callers pass
// these two.
constexpr int32_t CHANNEL_START_VOLUME = 128;
constexpr int32_t CHANNEL_START_PAN = 64;
int32_t sound_start_channel(int32_t type, int32_t owner, int32_t volume, int32_t pan);
void sound_update_channel(int32_t owner, int32_t distance, int32_t pan, int32_t type);
void sound_release_channel(int32_t owner, int32_t type);
void sound_stop_channels();

void sound_set_engine_pitch(int32_t speed);
void sound_stop_engine();
void sound_apply_engine_volume();

// Pause (run 0) keeps each slot's status; resume (run 1) plays again what
// was playing.
void sound_set_running(int run);
void sound_clear_stream();
// 1 when a clip starts, 0 when it ends or is stopped.
void sound_schedule_fade(int on);

// The state, for the monitor video and tests.
int32_t sound_volume_multiplier();
int sound_fill_index();
const LoopChannel& sound_loop_channel(int32_t type);  // type 1..5
plat::SoundBuffer* sound_slot_buffer(int slot);
plat::SoundBuffer* sound_stream_buffer();
