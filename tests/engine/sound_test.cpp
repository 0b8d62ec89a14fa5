// The game's sound on the headless sound service: what each call leaves in
// the platform's buffers (volume, frequency, status, contents), the calls
// it makes (the service's log) and, where timing matters, what was heard.
#include "engine/sound/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/flags/shell_flags.h"
#include "engine/sound/stream_watch.h"
#include "engine/stream/clip.h"
#include "platform/common/faults.h"
#include "platform/headless.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "render/video/video.h"
#include "render/view/camera.h"
#include "tests/support/cockpit_fixture.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/render_world.h"
#include "tests/support/trace_capture.h"
#include "world/player/player.h"

namespace {

using plat::SoundBuffer;

constexpr int SAMPLE_BYTES = 2205;  // 0.1 s
// Virtual milliseconds that take the play cursor into the blocks named.
constexpr int MS_THREE_BLOCKS = 200;     // 4410 frames exactly
constexpr int MS_FIFTEEN_BLOCKS = 1000;  // 22050 frames exactly
// A block is 1470 one-byte frames and the ring 16 blocks, 23520 bytes. 66 ms would give 1455
// frames, short of a block; 67 ms puts the cursor 7 frames into the next one.
constexpr int MS_ONE_BLOCK_ON = 67;      // 1477 frames

using Samples = std::vector<std::vector<uint8_t>>;

// A "Zspl" payload: each sample's length word, its bytes, padding to 4.
std::vector<uint8_t> zspl(const Samples& samples) {
    // Sample starts stay aligned to 4: a 5-byte sample takes 4 + 5 bytes and 3 of padding, 12 in
    // all. The padding is 0xEE, not silence, so it would show up if it were taken for sample data.
    std::vector<uint8_t> p;
    for (const std::vector<uint8_t>& s : samples) {
        const uint32_t n = static_cast<uint32_t>(s.size());
        // The length goes in low byte first.
        for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(n >> (8 * i)));
        p.insert(p.end(), s.begin(), s.end());
        while (p.size() % 4) p.push_back(0xEE);
    }
    return p;
}

// Sample k: a saw tooth of its own, never silent.
std::vector<uint8_t> sample(int k, int bytes = SAMPLE_BYTES) {
    std::vector<uint8_t> s(static_cast<size_t>(bytes));
    // The step is k + 1, modulo 96, which keeps the values within 0x90 to 0xEF. Sample 1 begins
    // 0x90, 0x92, 0x94, so neighbouring slots can be told apart by their contents.
    for (int i = 0; i < bytes; ++i) s[static_cast<size_t>(i)] = static_cast<uint8_t>(0x90 + (i * (k + 1)) % 0x60);
    return s;
}

Samples full_set() {
    Samples all;
    for (int k = 0; k < SOUND_SLOTS; ++k) all.push_back(sample(k));
    return all;
}

// Starts the sound on the headless service before a test and shuts it down after. Derived fixtures
// choose what fails by overriding `fault_list`, and the static helpers read back the state of the
// buffers.
class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        // The faults have to be in place before `sound_init`, which already creates, locks and
        // plays the stream buffer.
        plat::faults_set(fault_list());
        tick_seen.store(1);  // no first-tick wait
        sound_init();
        plat::headless::sound_capture(true);
    }
    void TearDown() override {
        plat::headless::sound_capture(false);
        plat::headless::sound_log(false);
        // Some tests have shut the sound down themselves by now, so this has to bear a second
        // call.
        sound_shutdown();
        plat::faults_set("");
    }
    // SetUp calls this, not a constructor, so the derived fixture's override is the one that
    // answers.
    virtual std::string fault_list() { return ""; }

    static void load(const Samples& samples) {
        const std::vector<uint8_t> p = zspl(samples);
        // The payload is freed when this helper returns, so the slots have to hold their own
        // copies of the samples.
        sound_load_sample_payload(p.data(), static_cast<uint32_t>(p.size()));
    }

    static void log_on() { plat::headless::sound_log(true); }
    // Taking the log empties it: the next call gives just what happened in between.
    static std::vector<std::string> log() { return plat::headless::sound_log_take(); }
    // The name the log uses for a slot's buffer. Loading samples again makes new buffers with new
    // serials, so ask for it after the load.
    static std::string id(int slot) {
        return "#" + std::to_string(plat::headless::sound_buffer_serial(sound_slot_buffer(slot)));
    }

    static int32_t volume(int slot) {
        // Volumes run from 0 downwards, so 1 cannot be mistaken for one if the read fails.
        int32_t v = 1;
        EXPECT_EQ(plat::sound_buffer_get_volume(sound_slot_buffer(slot), &v), plat::DS_OK) << slot;
        return v;
    }
    static uint32_t frequency(int slot) {
        uint32_t hz = 0;
        EXPECT_EQ(plat::sound_buffer_get_frequency(sound_slot_buffer(slot), &hz), plat::DS_OK) << slot;
        return hz;
    }
    static uint32_t status(SoundBuffer* b) {
        uint32_t s = 0xFF;
        EXPECT_EQ(plat::sound_buffer_get_status(b, &s), plat::DS_OK);
        return s;
    }
    static uint32_t status(int slot) { return status(sound_slot_buffer(slot)); }

    static std::vector<uint8_t> stream_bytes() {
        // A lock of the entire buffer from 0 does not wrap, so all the bytes are behind `ptr1`.
        // The lock shows in the log like any other, so tests take the log first or count it in.
        plat::SoundLock l;
        EXPECT_EQ(plat::sound_buffer_lock(sound_stream_buffer(), 0, 0, &l, plat::DSBLOCK_ENTIREBUFFER), plat::DS_OK);
        std::vector<uint8_t> bytes(l.ptr1, l.ptr1 + l.bytes1);
        // Tells the unlock that nothing was written.
        l.bytes1 = 0;
        plat::sound_buffer_unlock(sound_stream_buffer(), l);
        return bytes;
    }
    // Marks the ring with a value that is not silence, so that blocks refilled later stand out. A
    // failed ASSERT leaves this helper, not the test that called it.
    static void stream_fill(uint8_t value) {
        plat::SoundLock l;
        ASSERT_EQ(plat::sound_buffer_lock(sound_stream_buffer(), 0, 0, &l, plat::DSBLOCK_ENTIREBUFFER), plat::DS_OK);
        std::memset(l.ptr1, value, l.bytes1);
        ASSERT_EQ(plat::sound_buffer_unlock(sound_stream_buffer(), l), plat::DS_OK);
    }
    static void pump(int times) {
        for (int i = 0; i < times; ++i) sound_pump_stream();
    }
};

TEST_F(Sound, StreamBufferIsSilencedBeforeItStartsPlaying) {
    // SetUp has started the sound with the log off, so it is started once more to see the calls.
    // Buffer serials begin at 1 again.
    sound_shutdown();
    log_on();
    sound_init();
    // The lock and unlock have to come before the play, or whatever the new buffer holds would be
    // heard.
    const std::vector<std::string> expected = {"create #1 23520", "lock #1 0 23520", "unlock #1 23520 0",
                                               "play #1 looping"};
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(stream_bytes(), std::vector<uint8_t>(STREAM_BUFFER_BYTES, SOUND_SILENCE));
    EXPECT_EQ(sound_fill_index(), 0);
    EXPECT_EQ(game_clock, 0);
}

TEST_F(Sound, SamplesFillTheSlotsInPayloadOrder) {
    // The lengths need 3, 1 and 0 bytes of padding. Comparing whole buffers then shows both that
    // the walk skips the padding and that no slot includes it.
    Samples s = {sample(0, 5), sample(1, 7), sample(2, 4)};
    load(s);
    for (int k = 0; k < 3; ++k) {
        SoundBuffer* b = sound_slot_buffer(k);
        ASSERT_NE(b, nullptr) << k;
        plat::SoundLock l;
        ASSERT_EQ(plat::sound_buffer_lock(b, 0, 0, &l, plat::DSBLOCK_ENTIREBUFFER), plat::DS_OK);
        EXPECT_EQ(std::vector<uint8_t>(l.ptr1, l.ptr1 + l.bytes1), s[static_cast<size_t>(k)]) << k;
        l.bytes1 = 0;
        plat::sound_buffer_unlock(b, l);
        EXPECT_EQ(frequency(k), 22050u);
    }
    // Three samples fill slots 0 to 2 and no more.
    EXPECT_EQ(sound_slot_buffer(3), nullptr);
}

// Each payload lies in a heap block of exactly its size, so a read past it
// is caught by the address sanitizer.
TEST_F(Sound, BadPayloadsFillWhatTheyCanAndNeverReadPastTheirEnd) {
    // Appends a length word with no sample behind it; the cases below build on this.
    auto with_length_word = [](std::vector<uint8_t> p, uint32_t n) {
        for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(n >> (8 * i)));
        return p;
    };
    const std::vector<uint8_t> two = zspl({sample(0, 8), sample(1, 8)});
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        int slots;
    };
    Samples thirty;
    for (int k = 0; k < 30; ++k) thirty.push_back(sample(k, 4));
    // The word claims 9 bytes and 8 follow: one too many, the tightest case of a length past the
    // end.
    std::vector<uint8_t> past = with_length_word(two, 9);
    past.insert(past.end(), 8, 0x90);
    std::vector<uint8_t> tail = two;
    tail.insert(tail.end(), {0x04, 0x00});
    std::vector<uint8_t> unpadded = zspl({sample(0, 5)});
    unpadded.resize(4 + 5);  // the last sample's padding is missing
    // In the wrapping case the word ends at byte 28, and 28 + 0xFFFFFFFC is 24 in 32 bits. A check
    // on that sum would find it inside the payload, so the length has to be compared with what is
    // left.
    const Case cases[] = {
        {"thirty samples", zspl(thirty), SOUND_SLOTS},
        {"a length past the end", past, 2},
        {"a length that wraps", with_length_word(two, 0xFFFFFFFC), 2},
        {"half a length word", tail, 2},
        {"no padding at the end", unpadded, 1},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        auto* bytes = new uint8_t[c.payload.size() + 1];
        // An empty vector may give a null pointer, which `memcpy` must not be handed even for 0
        // bytes.
        if (!c.payload.empty()) std::memcpy(bytes, c.payload.data(), c.payload.size());
        sound_load_sample_payload(bytes, static_cast<uint32_t>(c.payload.size()));
        delete[] bytes;
        int filled = 0;
        // A load drops the buffers of the one before, so the count belongs to this payload alone.
        // The loop after it checks that the filled slots are the first ones.
        for (int k = 0; k < SOUND_SLOTS; ++k) filled += sound_slot_buffer(k) != nullptr;
        EXPECT_EQ(filled, c.slots) << c.what;
        for (int k = 0; k < c.slots; ++k) EXPECT_NE(sound_slot_buffer(k), nullptr) << c.what << " slot " << k;
    }
}

TEST_F(Sound, AnEmptyOrUncreatableSampleLeavesItsSlotEmptyAndTheWalkGoesOn) {
    sound_shutdown();
    // Creation 1 is the stream and 2 is slot 0. The empty sample asks for no buffer, so creation 3
    // is slot 2.
    plat::faults_set("ds_buffer@3");  // the stream buffer is the first
    sound_init();
    load({sample(0, 8), {}, sample(2, 8), sample(3, 8)});
    EXPECT_NE(sound_slot_buffer(0), nullptr);
    EXPECT_EQ(sound_slot_buffer(1), nullptr);  // no buffer of 0 bytes
    EXPECT_EQ(sound_slot_buffer(2), nullptr);  // creation failed
    EXPECT_NE(sound_slot_buffer(3), nullptr);
}

TEST_F(Sound, ASecondRecordReleasesTheFirstOnesBuffers) {
    load(full_set());
    // The serial is compared and not the pointer, as a new buffer may get the address of a
    // released one.
    const uint32_t first = plat::headless::sound_buffer_serial(sound_slot_buffer(0));
    log_on();
    load({sample(0)});
    const std::vector<std::string> lines = log();
    int released = 0;
    for (const std::string& l : lines) released += l.rfind("release #", 0) == 0;
    EXPECT_EQ(released, SOUND_SLOTS);
    EXPECT_NE(plat::headless::sound_buffer_serial(sound_slot_buffer(0)), first);
    // The shorter record also empties the slots it has no sample for.
    EXPECT_EQ(sound_slot_buffer(1), nullptr);
}

TEST_F(Sound, EffectsPlayTheirSlotOnceAtTheEffectVolume) {
    load(full_set());
    // Indexed by effect: effect 0 plays slot 17, effect 12 slot 15. Later tests rely on both.
    const int slot_of[SOUND_EFFECTS] = {17, 14, 16, 22, 11, 13, 10, 19, 21, 7, 12, 8, 15, 9, 20, 23, 18};
    for (SoundEffectId e = 0; e < SOUND_EFFECTS; ++e) {
        log_on();
        sound_play_effect(e);
        const int s = slot_of[e];
        // The rewind before the play makes an effect that is still sounding start over.
        const std::vector<std::string> expected = {"volume " + id(s) + " -800", "position " + id(s) + " 0",
                                                   "play " + id(s) + " once"};
        EXPECT_EQ(log(), expected) << e;
        EXPECT_EQ(status(s), plat::DSBSTATUS_PLAYING) << e;
    }
    log_on();
    // One past the last effect and one before the first: neither may touch a buffer.
    sound_play_effect(SOUND_EFFECTS);
    sound_play_effect(-1);
    EXPECT_TRUE(log().empty());
}

// Volumes are attenuations in hundredths of a decibel, so doubling -800 to -1600 makes the effect
// quieter. The laser goes from -1000 to -2000 the same way.
TEST_F(Sound, TheMultiplierDoublesEffectVolumesWhileAClipPlays) {
    load(full_set());
    sound_schedule_fade(1);
    pump(SOUND_FADE_IN_PUMPS);
    ASSERT_EQ(sound_volume_multiplier(), 2);
    sound_play_effect(12);
    EXPECT_EQ(volume(15), -1600);
    sound_play_laser();
    EXPECT_EQ(volume(SOUND_SLOT_LASER), -2000);
    EXPECT_EQ(status(SOUND_SLOT_LASER), plat::DSBSTATUS_PLAYING);
}

TEST_F(Sound, FadeCountdownsRunInPumps) {
    load(full_set());
    // Starts the engine loop, whose volume then shows that a finished fade is applied to a sound
    // already playing and not just to the next one started.
    sound_set_engine_pitch(50);
    sound_schedule_fade(1);
    // One pump short of the countdown nothing may have changed yet.
    pump(SOUND_FADE_IN_PUMPS - 1);
    EXPECT_EQ(sound_volume_multiplier(), 1);
    pump(1);
    EXPECT_EQ(sound_volume_multiplier(), 2);
    EXPECT_EQ(volume(SOUND_SLOT_ENGINE), -2000);
    pump(50);
    EXPECT_EQ(sound_volume_multiplier(), 2);  // nothing else scheduled
    sound_schedule_fade(0);
    pump(SOUND_FADE_OUT_PUMPS - 1);
    EXPECT_EQ(sound_volume_multiplier(), 2);
    pump(1);
    EXPECT_EQ(sound_volume_multiplier(), 1);
    EXPECT_EQ(volume(SOUND_SLOT_ENGINE), -1000);

    // A clip that ends before the fade-in is done: the fade-in still
    // comes, the fade-out after it.
    sound_schedule_fade(1);
    pump(5);
    sound_schedule_fade(0);
    pump(SOUND_FADE_IN_PUMPS - 5);
    EXPECT_EQ(sound_volume_multiplier(), 2);
    // Both countdowns run side by side. The fade-out was scheduled at pump 5, so the pumps that
    // completed the fade-in have already been taken off it.
    pump(SOUND_FADE_OUT_PUMPS - (SOUND_FADE_IN_PUMPS - 5));
    EXPECT_EQ(sound_volume_multiplier(), 1);
    // A clip that starts while the fade-out runs cancels it.
    sound_schedule_fade(0);
    pump(3);
    sound_schedule_fade(1);
    // The cancelled fade-out had SOUND_FADE_OUT_PUMPS - 3 pumps to go, so it would have run out
    // within these if it were still counting.
    pump(SOUND_FADE_OUT_PUMPS);
    EXPECT_EQ(sound_volume_multiplier(), 2);
}

// Several users share one loop, but the volume follows a single owner. An update takes ownership
// when its distance is below `nearest`; the owner's own updates are accepted at any distance.
TEST_F(Sound, ChannelsFollowTheirNearestOwner) {
    load(full_set());
    const int slot = 24;  // channel type 4
    log_on();
    EXPECT_EQ(sound_start_channel(4, 7, 128, 64), 4);
    const std::vector<std::string> started = {"volume " + id(slot) + " -4000", "frequency " + id(slot) + " 22050",
                                              "position " + id(slot) + " 0", "play " + id(slot) + " looping"};
    EXPECT_EQ(log(), started);
    EXPECT_EQ(sound_start_channel(4, 9, 128, 64), 4);
    EXPECT_TRUE(log().empty());  // joining does not restart it
    EXPECT_EQ(sound_loop_channel(4).users, 2);
    EXPECT_EQ(sound_loop_channel(4).owner, 7);
    // No distance has been reported yet, so the first update that is nearer than this takes over,
    // even from the user that started the loop.
    EXPECT_EQ(sound_loop_channel(4).nearest, CHANNEL_FAR_DISTANCE);

    sound_update_channel(9, 500, 64, 4);
    EXPECT_EQ(sound_loop_channel(4).owner, 9);
    EXPECT_EQ(volume(slot), -200 - 12 * 500);
    sound_update_channel(7, 600, 64, 4);  // farther than the owner: ignored
    EXPECT_EQ(volume(slot), -6200);
    sound_update_channel(9, 700, 64, 4);  // the owner moving away still drives it
    EXPECT_EQ(volume(slot), -200 - 12 * 700);
    // `nearest` grows with the owner, from 500 to 700. Without that, user 7 at 600 could not take
    // over below.
    EXPECT_EQ(sound_loop_channel(4).nearest, 700);
    sound_update_channel(7, 600, 64, 4);  // now nearer
    EXPECT_EQ(sound_loop_channel(4).owner, 7);
    EXPECT_EQ(volume(slot), -7400);

    // The owner leaves: ownership and distance are cleared so that a remaining user can claim the
    // loop with its next update. It plays on because one user is left.
    sound_release_channel(7, 4);
    EXPECT_EQ(sound_loop_channel(4).owner, 0);
    EXPECT_EQ(sound_loop_channel(4).users, 1);
    EXPECT_EQ(sound_loop_channel(4).nearest, CHANNEL_FAR_DISTANCE);
    EXPECT_EQ(status(slot), plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);
    sound_release_channel(9, 4);
    EXPECT_EQ(sound_loop_channel(4).users, 0);
    EXPECT_EQ(status(slot), 0u);
    // A release too many must not take the count below 0, or a later start would be miscounted.
    sound_release_channel(9, 4);
    EXPECT_EQ(sound_loop_channel(4).users, 0);
}

TEST_F(Sound, TwoOwnersShareOneLoopUntilBothRelease) {
    load(full_set());
    sound_start_channel(4, 7, 128, 64);
    sound_start_channel(4, 9, 128, 64);
    sound_update_channel(9, 500, 64, 4);
    EXPECT_EQ(sound_loop_channel(4).owner, 9);
    EXPECT_EQ(volume(24), -6200);
    // The owner by distance is not the user that started the loop. Its leaving must not silence
    // the loop for user 7, who still holds it.
    sound_release_channel(9, 4);
    EXPECT_EQ(sound_loop_channel(4).owner, 0);
    EXPECT_EQ(sound_loop_channel(4).users, 1);
    sound_release_channel(7, 4);
    EXPECT_EQ(status(24), 0u);
}

TEST_F(Sound, ChannelTypesUseTheirOwnSlotAndFrequency) {
    load(full_set());
    struct Case {
        int32_t type;
        int slot;
        uint32_t hz;
        int32_t step;
    };
    // `step` is the volume lost per unit of distance: type 2 at 100 gives -200 - 24 x 100 = -2600.
    const Case cases[] = {
        {1, 6, 13596, 10}, {2, 1, 10288, 24}, {3, 0, 16826, 12}, {4, 24, 22050, 12}, {5, 25, 22050, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sound_start_channel(c.type, 3, 128, 64), c.type);
        EXPECT_EQ(frequency(c.slot), c.hz) << c.type;
        EXPECT_EQ(status(c.slot), plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING) << c.type;
        sound_update_channel(3, 100, 64, c.type);
        EXPECT_EQ(volume(c.slot), -200 - c.step * 100) << c.type;
    }
    // Stopping silences the buffers but leaves the user counts as they were, so the users still
    // have their releases to make.
    sound_stop_channels();
    for (const Case& c : cases) {
        EXPECT_EQ(status(c.slot), 0u) << c.type;
        EXPECT_EQ(sound_loop_channel(c.type).users, 1) << c.type;
    }
}

TEST_F(Sound, FarChannelsAreClampedToSilenceNotLeftLoud) {
    load(full_set());
    sound_start_channel(2, 5, 128, 64);
    sound_update_channel(5, 100, 64, 2);
    // An audible volume first: if an out of range value were passed on and refused, -2600 would
    // stay in force and the next check would catch it.
    ASSERT_EQ(volume(1), -200 - 24 * 100);
    sound_update_channel(5, 2000, 64, 2);  // -48200: below the platform's range
    EXPECT_EQ(volume(1), plat::DSBVOLUME_MIN);
    // This distance times 24 does not fit 32 bits; a wrapped product could come out loud.
    sound_update_channel(5, 0x7FFFFFFF, 64, 2);
    EXPECT_EQ(volume(1), plat::DSBVOLUME_MIN);
    sound_schedule_fade(1);
    pump(SOUND_FADE_IN_PUMPS);
    // -9800 is still within the platform's range and -19600 is not, so the clamp has to come after
    // the multiplier.
    sound_update_channel(5, 400, 64, 2);  // (-200 - 9600) x 2
    EXPECT_EQ(volume(1), plat::DSBVOLUME_MIN);
}

TEST_F(Sound, TypeZeroIsAOneShotAndOtherTypesNameNoChannel) {
    load(full_set());
    // The one-shot returns 0, the same as a type that does not exist, so the return value tells a
    // caller just whether there is a channel to update and release.
    EXPECT_EQ(sound_start_channel(0, 4, 128, 64), 0);
    EXPECT_EQ(status(SOUND_SLOT_CHANNEL_ONE_SHOT), plat::DSBSTATUS_PLAYING);
    EXPECT_EQ(volume(SOUND_SLOT_CHANNEL_ONE_SHOT), -1000);
    EXPECT_EQ(frequency(SOUND_SLOT_CHANNEL_ONE_SHOT), 16000u);
    log_on();
    // Both neighbours of the valid types 1 to 5, and the extremes of the integer range. Looking up
    // such a channel still gives something readable, with no users.
    for (int32_t type : {-1, 6, 27, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        EXPECT_EQ(sound_start_channel(type, 4, 128, 64), 0) << type;
        sound_update_channel(4, 10, 64, type);
        sound_release_channel(4, type);
        EXPECT_EQ(sound_loop_channel(type).users, 0) << type;
    }
    sound_update_channel(4, 10, 64, 0);
    sound_release_channel(4, 0);
    EXPECT_TRUE(log().empty());
}

TEST_F(Sound, EnginePitchFollowsTheSpeed) {
    load(full_set());
    struct Case {
        int32_t speed;
        uint32_t hz;
    };
    // 300 Hz per unit of speed from 18000 at 23: speed 43 gives 18000 + 20 x 300 = 24000. Below 23
    // and above 63 it is held, and the two extremes check that the sum does not overflow first.
    const Case cases[] = {{10, 18000},        {23, 18000},  {43, 24000},
                          {63, 30000},        {100, 30000}, {-0x7FFFFFFF - 1, 18000},
                          {0x7FFFFFFF, 30000}};
    log_on();
    for (const Case& c : cases) {
        sound_set_engine_pitch(c.speed);
        EXPECT_EQ(frequency(SOUND_SLOT_ENGINE), c.hz) << c.speed;
    }
    int plays = 0;
    for (const std::string& l : log()) plays += l.rfind("play ", 0) == 0;
    // Seven calls, one play: the first starts the loop and the others just change its frequency.
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(volume(SOUND_SLOT_ENGINE), -1000);
    EXPECT_EQ(status(SOUND_SLOT_ENGINE), plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);
    sound_stop_engine();
    sound_set_engine_pitch(43);
    EXPECT_EQ(status(SOUND_SLOT_ENGINE), 0u);  // once stopped, it stays stopped
    EXPECT_EQ(frequency(SOUND_SLOT_ENGINE), 24000u);
}

TEST_F(Sound, ExplosionsPlayAtTheirKindsPitch) {
    load(full_set());
    flight_mode = 1;  // not terrain flight: a fixed volume
    // Two ladders: kinds 0 to 5 rise by 1400 from 5000 in the low slot, kinds 6 to 10 by 1750 from
    // 18000 in the high slot.
    const uint32_t hz[SOUND_EXPLOSION_KINDS] = {5000,  6400,  7800,  9200,  10600, 12000,
                                                18000, 19750, 21500, 23250, 25000};
    for (int32_t kind = 0; kind < SOUND_EXPLOSION_KINDS; ++kind) {
        const int slot = kind < 6 ? SOUND_SLOT_EXPLOSION_LOW : SOUND_SLOT_EXPLOSION_HIGH;
        sound_play_explosion(kind, 0, 0, player_listener());
        EXPECT_EQ(frequency(slot), hz[kind]) << kind;
        EXPECT_EQ(volume(slot), kind < 6 ? -700 : -800) << kind;
        EXPECT_EQ(status(slot), plat::DSBSTATUS_PLAYING) << kind;
    }
    log_on();
    sound_play_explosion(11, 0, 0, player_listener());
    sound_play_explosion(-1, 0, 0, player_listener());
    EXPECT_TRUE(log().empty());
    flight_mode = 0;
}

TEST_F(Sound, NearExplosionsInTerrainFlightFadeWithTheirDistanceFromTheCamera) {
    load(full_set());
    render_view_reset();
    flight_mode = 0;
    struct Case {
        Vec3 camera;
        Fixed x, z;
        int32_t volume;
    };
    // The distance is the sum of both offsets less half the smaller one. With FIX_ONE at 65536,
    // 2.5 is 163840, and >> 8 gives 640, which is taken from the base of -400. A camera right at
    // the spot leaves the base alone.
    const Case cases[] = {
        {{0, 0, 0}, 2 * FIX_ONE, FIX_ONE, -400 - 640},                      // 2 + 1 - 1/2 = 2.5, >> 8
        {{0, 0, 0}, -FIX_ONE, -2 * FIX_ONE, -1040},                         // the same distance behind
        {{2 * FIX_ONE, 5 * FIX_ONE, FIX_ONE}, 2 * FIX_ONE, FIX_ONE, -400},  // height does not count
        {{0, 0, 0}, 100 * FIX_ONE, 0, plat::DSBVOLUME_MIN},                 // -26000: silent
    };
    for (const Case& c : cases) {
        camera_set_position(c.camera);
        sound_play_explosion(3, c.x, c.z, player_listener());
        EXPECT_EQ(volume(SOUND_SLOT_EXPLOSION_LOW), c.volume) << c.x << " " << c.z;
    }
    sound_play_explosion(7, 100 * FIX_ONE, 0, player_listener());  // the high kinds do not fade
    EXPECT_EQ(volume(SOUND_SLOT_EXPLOSION_HIGH), -800);
    sound_schedule_fade(1);
    pump(SOUND_FADE_IN_PUMPS);
    camera_set_position({0, 0, 0});
    sound_play_explosion(0, 2 * FIX_ONE, FIX_ONE, player_listener());
    // The faded volume is doubled as a whole: (-400 - 640) x 2.
    EXPECT_EQ(volume(SOUND_SLOT_EXPLOSION_LOW), -2080);
    // This test brought the view up itself, so it also takes the camera down.
    camera_shutdown();
}

TEST_F(Sound, APumpRefillsExactlyTheBlocksThePlayCursorLeft) {
    stream_fill(0x11);
    // The cursor is still in block 0, so there is no block behind it to refill.
    pump(1);
    EXPECT_EQ(sound_fill_index(), 0);
    plat::headless::advance_ms(MS_THREE_BLOCKS);
    log_on();
    pump(1);
    EXPECT_EQ(sound_fill_index(), 3);
    const std::vector<uint8_t> bytes = stream_bytes();
    for (int i = 0; i < STREAM_BUFFER_BYTES; ++i) {
        // Blocks 0 to 2 are silenced as no clip plays. Block 3, where the cursor stands, and those
        // after it still hold the marker.
        ASSERT_EQ(bytes[static_cast<size_t>(i)], i < 3 * STREAM_BLOCK_BYTES ? SOUND_SILENCE : 0x11) << i;
    }
    int locks = 0;
    for (const std::string& l : log()) locks += l.rfind("lock ", 0) == 0;
    EXPECT_EQ(locks, 3 + 1);  // and the test's own look
    // The cursor has not moved, so a second pump does nothing.
    pump(1);
    EXPECT_EQ(sound_fill_index(), 3);
}

TEST_F(Sound, TheFillIndexChasesThePlayCursorRoundTheRing) {
    plat::headless::advance_ms(MS_FIFTEEN_BLOCKS);
    pump(1);
    EXPECT_EQ(sound_fill_index(), 15);
    // 25004 - 23520 = 1484 frames, just past the 1470 of block 0. The pump has to refill block 15
    // and then go on at 0.
    plat::headless::advance_ms(2 * MS_ONE_BLOCK_ON);  // 25004 frames: wrapped into block 1
    pump(1);
    EXPECT_EQ(sound_fill_index(), 1);
}

TEST_F(Sound, AFailedLockSkipsItsBlock) {
    stream_fill(0x11);
    // Set after `stream_fill`, whose own lock would otherwise count. The second lock from here is
    // the one for block 1.
    plat::faults_set("ds_lock@2");
    plat::headless::advance_ms(MS_THREE_BLOCKS);
    pump(1);
    // The index moves on past the block that failed. It keeps its old bytes until the ring comes
    // round.
    EXPECT_EQ(sound_fill_index(), 3);
    const std::vector<uint8_t> bytes = stream_bytes();
    EXPECT_EQ(bytes[0], SOUND_SILENCE);
    EXPECT_EQ(bytes[STREAM_BLOCK_BYTES], 0x11);
    EXPECT_EQ(bytes[2 * STREAM_BLOCK_BYTES], SOUND_SILENCE);
}

TEST_F(Sound, ClearingTheStreamSilencesItAndKeepsItPlaying) {
    stream_fill(0x11);
    // Takes the fill index off 0 first, so a clear that reset it would be noticed.
    plat::headless::advance_ms(MS_ONE_BLOCK_ON);
    pump(1);
    sound_clear_stream();
    EXPECT_EQ(stream_bytes(), std::vector<uint8_t>(STREAM_BUFFER_BYTES, SOUND_SILENCE));
    EXPECT_EQ(status(sound_stream_buffer()), plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);
    EXPECT_EQ(sound_fill_index(), 1);
}

// What is heard with a pause in the middle is what is heard without it,
// with silence in between.
TEST_F(Sound, PauseAndResumeGoOnWithExactlyWhatPlayed) {
    load(full_set());
    auto scene = [] {
        sound_play_effect(0);                // a one-shot, 0.1 s
        sound_start_channel(1, 2, 128, 64);  // a loop
        sound_update_channel(2, 10, 64, 1);
    };
    scene();
    // Throws away what was captured so far, so that the recording starts with the scene.
    plat::headless::sound_capture_take();
    plat::headless::advance_ms(300);
    const std::vector<int16_t> straight = plat::headless::sound_capture_take();

    // The second run starts on a new device, so both recordings begin from the same state.
    sound_shutdown();
    sound_init();
    plat::headless::sound_capture(true);
    load(full_set());
    scene();
    plat::headless::sound_capture_take();
    plat::headless::advance_ms(40);
    sound_set_running(0);
    // Slot 17 is effect 0 and slot 6 the loop of channel type 1. The pause has to stop both, and
    // the stream.
    EXPECT_EQ(status(17), 0u);
    EXPECT_EQ(status(6), 0u);
    EXPECT_EQ(status(sound_stream_buffer()), 0u);
    plat::headless::advance_ms(500);
    sound_set_running(1);
    EXPECT_EQ(status(17), plat::DSBSTATUS_PLAYING);
    EXPECT_EQ(status(6), plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);
    EXPECT_EQ(status(sound_stream_buffer()), plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);
    EXPECT_EQ(status(4), 0u);  // was not playing: stays quiet
    // 40 + 260 ms make up the 300 ms of the run without a pause.
    plat::headless::advance_ms(260);
    const std::vector<int16_t> paused = plat::headless::sound_capture_take();

    // Two 16-bit values a frame: 40 ms are 882 frames, 1764 values. The gap is 2 x 11907 - 1764 =
    // 22050 values, half a second.
    const size_t before = 2 * (40 * 22050 / 1000);
    const size_t gap = 2 * (540 * 22050 / 1000) - before;
    ASSERT_EQ(paused.size(), straight.size() + gap);
    for (size_t i = 0; i < gap; ++i) ASSERT_EQ(paused[before + i], 0) << i;
    // Cuts the gap out. A resume that lost, repeated or restarted anything would make the rest
    // differ.
    std::vector<int16_t> joined(paused.begin(), paused.begin() + static_cast<std::ptrdiff_t>(before));
    joined.insert(joined.end(), paused.begin() + static_cast<std::ptrdiff_t>(before + gap), paused.end());
    EXPECT_EQ(joined, straight);
}

TEST_F(Sound, ShutdownStopsTheTickWorkAndReleasesEverything) {
    load(full_set());
    sound_start_channel(3, 1, 128, 64);
    // Raised by hand, so that the shutdown is seen to lower it.
    tick_work_enabled.store(1);
    sound_shutdown();
    EXPECT_EQ(tick_work_enabled.load(), 0);
    EXPECT_FALSE(plat::ds_exists());
    EXPECT_EQ(sound_stream_buffer(), nullptr);
    for (int k = 0; k < SOUND_SLOTS; ++k) EXPECT_EQ(sound_slot_buffer(k), nullptr);
}

// A clip file whose clip 0 is six blocks long, started: each pump reads one
// block of it ahead until the 4-block ring is full.
int clip_blocks_read_by_pumps(int pumps) {
    memfs_reset();
    // One sector of 2048 bytes for the file's head. Numbers in it have their low byte first, so
    // 0x08 in byte 1 is 2048.
    Bytes file(2048, 0);
    file[1] = 0x08;  // clip 0 at byte 2048
    file[4] = 6;     // of 6 blocks
    file.resize(2048 * 7, 0x80);
    MemFile& f = memfs_add("\\C.STR", file);
    memfs_install();
    clip_reset();
    EXPECT_TRUE(clip_file_open("\\C.STR"));
    EXPECT_TRUE(clip_start(0));
    // Opening and starting the clip read the file too; those reads are not counted.
    const int before = f.reads;
    for (int i = 0; i < pumps; ++i) sound_pump_stream();
    const int read = f.reads - before;
    clip_reset();
    memfs_uninstall();
    return read;
}

TEST_F(Sound, EachPumpReadsOneClipBlockAhead) {
    EXPECT_EQ(clip_blocks_read_by_pumps(3), 3);
    // Nothing takes blocks out of the ring here, so the last two of the six pumps find it full and
    // read nothing.
    EXPECT_EQ(clip_blocks_read_by_pumps(6), CLIP_RING_BLOCKS);
}

// Creating the sound device fails, so `sound_init` leaves neither a stream nor slots.
class NoSoundDevice : public Sound {
protected:
    std::string fault_list() override { return "ds_create"; }
};

TEST_F(NoSoundDevice, EveryCallDoesNothing) {
    log_on();
    load(full_set());
    for (int k = 0; k < SOUND_SLOTS; ++k) EXPECT_EQ(sound_slot_buffer(k), nullptr);
    EXPECT_EQ(sound_stream_buffer(), nullptr);
    sound_play_effect(3);
    sound_play_laser();
    sound_play_explosion(2, 0, 0, player_listener());
    // The channel type still comes back without a device, so callers go on to update and release
    // as usual.
    EXPECT_EQ(sound_start_channel(2, 1, 128, 64), 2);
    sound_update_channel(1, 10, 64, 2);
    sound_release_channel(1, 2);
    sound_set_engine_pitch(40);
    sound_apply_engine_volume();
    sound_stop_engine();
    sound_stop_channels();
    sound_set_running(0);
    sound_set_running(1);
    sound_clear_stream();
    plat::headless::advance_ms(500);
    pump(3);
    // Without a stream there is no cursor to follow, and half a second of virtual time leaves the
    // index at 0.
    EXPECT_EQ(sound_fill_index(), 0);
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(game_clock, 0);
    EXPECT_EQ(clip_blocks_read_by_pumps(2), 2);  // the monitor video still gets its clip
}

// A device whose stream does not play: a clip whose sound waits for it.
// Each game clock tick the virtual clock moves on 16 ms and the stream is
// pumped, as in play.
class StreamDevice : public Sound {
protected:
    static constexpr uint32_t CLIP_SOUNDS = 40;
    static constexpr char CLIP_PATH[] = "\\BL_DIRO\\MISSIONS\\TEST.STR";

    void SetUp() override {
        // The engine fixture comes first and goes last: TearDown runs in the opposite order.
        engine_fixture_reset();
        Sound::SetUp();
        ClipWriter c(CLIP_SOUNDS, CLIP_SOUNDS, 2 * CLIP_SOUNDS);
        // One picture and one sound per step, each sound with a byte value of its own.
        for (uint32_t k = 0; k < CLIP_SOUNDS; ++k) c.picture(static_cast<uint16_t>(k)).sound(clip_sound(k));
        c.end();
        memfs_add(CLIP_PATH, clip_file({c.bytes}));
        ASSERT_TRUE(clip_file_open(CLIP_PATH));
        clip_queue_next();
        ASSERT_EQ(clip_start_queued(), 1);
        video_start();
    }
    void TearDown() override {
        Sound::TearDown();
        engine_fixture_teardown();
    }
    // Values 0x90 to 0xB7 for the 40 sounds, so a byte in the ring tells which sound was written
    // there.
    static uint8_t clip_sound(uint32_t k) { return static_cast<uint8_t>(0x90 + k); }
    static void play_ticks(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            plat::headless::advance_ms(TICK_MS);
            ++game_clock;
            sound_pump_stream();
        }
    }
    // The counts are there once the clip's head has been read.
    static uint32_t sounds_played() {
        const bool head_read = !video_is_active() || video_counts().chunks > 0;
        // `audio_blocks` counts down what is left: with 34 to go, 6 have been played.
        return head_read ? CLIP_SOUNDS - video_counts().audio_blocks : 0;
    }
};

constexpr char GIVEN_UP[] =
    "bl-trace: sound: the stream's play position has not moved for 2000 ms: the clip goes on by the clock, without "
    "its sound";
constexpr char PLAYS_AGAIN[] =
    "bl-trace: sound: the stream plays again: the clip's sound follows its play position again";
// 25 ticks are 400 ms: six sound blocks.
constexpr int TICKS_SIX_BLOCKS = 25;

class StreamNeverPlays : public StreamDevice {
protected:
    // The stream buffer exists and can be locked, but its cursor stays at 0.
    std::string fault_list() override { return "ds_play@1"; }  // the stream's start
};

TEST_F(StreamNeverPlays, AClipWaitsForItOnlyTwoSecondsThenGoesOnByTheClock) {
    TraceCapture trace;
    // The bound is 125 ticks of 16 ms, 2000 ms. One tick before it the clip is still waiting.
    play_ticks(STREAM_STALL_TICKS - 1);
    EXPECT_EQ(sounds_played(), 0u);
    play_ticks(1);
    play_ticks(TICKS_SIX_BLOCKS);
    // 400 ms at 22050 bytes a second are 8820 bytes, exactly six blocks of 1470, so no part of a
    // block is carried over into the sum below.
    EXPECT_EQ(sounds_played(), 6u);
    // The six sounds were dropped, not written: with the cursor standing still there is no block
    // behind it to fill.
    EXPECT_EQ(stream_bytes(), std::vector<uint8_t>(STREAM_BUFFER_BYTES, SOUND_SILENCE));
    // The clip plays to its end at the pace of its sound: its other sound
    // blocks, and one step more that meets its end.
    const int steps = static_cast<int>(CLIP_SOUNDS) - 6 + 1;
    const int per_tick = static_cast<int>(plat::SOUND_RATE) * TICK_MS;  // bytes x 1000
    // Rounded up to whole ticks: 35 steps x 1470 x 1000 / 352800 is 145.8, so 146. The checks at
    // 145 and 146 pin the end to a single tick.
    const int ticks = (steps * STREAM_BLOCK_BYTES * 1000 + per_tick - 1) / per_tick;
    play_ticks(ticks - 1);
    EXPECT_TRUE(video_is_active());
    play_ticks(1);
    EXPECT_FALSE(video_is_active());
    EXPECT_FALSE(clip_is_reading());
    // Giving up is traced once, not at each tick that follows.
    EXPECT_EQ(trace.lines(), std::vector<std::string>{GIVEN_UP});
}

// Stalled for less than the bound, the clip waits and then plays on with
// its sound, as the cursor moves.
class StreamStallsBriefly : public StreamDevice {
protected:
    // The cursor stands still for the first 1000 ms of virtual time, half the bound.
    std::string fault_list() override { return "ds_stall:0+1000"; }
};

TEST_F(StreamStallsBriefly, TheClipWaitsAndPlaysOnWithItsSound) {
    TraceCapture trace;
    play_ticks(62);  // 992 ms
    EXPECT_EQ(sounds_played(), 0u);
    // 88 ticks in all are 1408 ms. The cursor has run 408 ms, 8996 bytes, and 6 x 1470 is 8820.
    play_ticks(1 + TICKS_SIX_BLOCKS);  // the cursor 408 ms on: in block 6
    EXPECT_EQ(sounds_played(), 6u);
    EXPECT_EQ(sound_fill_index(), 6);
    const std::vector<uint8_t> bytes = stream_bytes();
    // Clip and cursor both began at 0, so block k holds sound k: the wait cost no sound. Byte 100
    // stands for its block.
    for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(bytes[k * STREAM_BLOCK_BYTES + 100], clip_sound(k)) << k;
    EXPECT_TRUE(trace.lines().empty());
}

// Stalled past the bound: given up at 2 s, then the cursor is followed
// again from where it is, the clip's sound written behind it.
class StreamStallsLong : public StreamDevice {
protected:
    // Past the bound of 2000 ms, so the clip runs for a while by the clock before the cursor
    // starts.
    std::string fault_list() override { return "ds_stall:0+3000"; }
};

TEST_F(StreamStallsLong, TheClipGoesOnByTheClockUntilTheCursorMovesAgain) {
    TraceCapture trace;
    // 125 ticks use up the bound. The other 62 are 992 ms or 21873 bytes, 14.9 blocks, and the
    // unfinished one does not count.
    play_ticks(187);  // 2992 ms: 62 ticks by the clock, 14 blocks
    EXPECT_EQ(sounds_played(), 14u);
    play_ticks(1);  // the cursor moves again, in block 0
    // By the clock this tick would have completed block 15, at 22226 bytes. The count stays at 14,
    // so the cursor has taken over the pace.
    EXPECT_EQ(sounds_played(), 14u);
    EXPECT_EQ(sound_fill_index(), 0);
    play_ticks(TICKS_SIX_BLOCKS);  // 408 ms after the stall: block 6
    EXPECT_EQ(sounds_played(), 20u);
    EXPECT_EQ(sound_fill_index(), 6);
    const std::vector<uint8_t> bytes = stream_bytes();
    for (uint32_t k = 0; k < STREAM_BLOCKS; ++k) {
        // The sounds 0 to 13 passed by the clock were not written. Sound 14 goes into block 0 and
        // 19 into block 5, and the blocks ahead of the cursor stay silent.
        EXPECT_EQ(bytes[k * STREAM_BLOCK_BYTES + 100], k < 6 ? clip_sound(14 + k) : SOUND_SILENCE) << k;
    }
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{GIVEN_UP, PLAYS_AGAIN}));
}

// A device that refuses every lock of the stream: the clip's sound is
// dropped, but the clip goes on as the cursor moves.
class StreamRefusesLocks : public StreamDevice {
protected:
    // With no number behind it the fault holds for all locks, those in `sound_init` included.
    std::string fault_list() override { return "ds_lock"; }
};

TEST_F(StreamRefusesLocks, TheClipGoesOnAsTheCursorMoves) {
    play_ticks(TICKS_SIX_BLOCKS);  // the cursor 400 ms on: block 6
    EXPECT_EQ(sound_fill_index(), 6);
    // The ring's bytes are not looked at here, since `stream_bytes` needs a lock as well. The
    // counts alone show that a refused lock does not hold the clip up.
    EXPECT_EQ(sounds_played(), 6u);
}

}  // namespace
