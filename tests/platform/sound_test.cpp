// The sound service on the headless backend: buffers, locks, controls and
// what the mixer makes of them, checked sample by sample.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/common/faults.h"
#include "platform/common/sound/sound_mixer.h"
#include "platform/headless.h"
#include "platform/headless_sound.h"
#include "platform/platform.h"

namespace {

using namespace plat;

constexpr uint32_t MS = 1;
// A tenth of a second at 22050 Hz. A capture holds twice as many values, one for each channel.
constexpr uint32_t FRAMES_PER_100_MS = 2205;

// Each test gets a fresh headless device whose time moves through advance_ms, so positions and
// samples can be compared exactly instead of being waited for.
class SoundService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::init());
        // Faults are cleared before the device is created, since a leftover one could make the
        // creation fail.
        faults_set("");
        ASSERT_TRUE(ds_create());
        ASSERT_EQ(ds_set_cooperative_level(nullptr, DSSCL_NORMAL), DS_OK);
        headless::sound_capture(true);
    }
    void TearDown() override {
        headless::sound_capture(false);
        headless::sound_log(false);
        // Some tests release the device themselves, so a second release must do no harm.
        ds_release();
        faults_set("");
    }

    static SoundBuffer* mono(const std::vector<uint8_t>& samples,
                             uint32_t flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY) {
        // Returns null when the buffer is refused, which the tests check. The default flags allow
        // volume and frequency changes; a test of missing capabilities passes 0.
        SoundBufferDesc d;
        d.flags = flags;
        d.bytes = static_cast<uint32_t>(samples.size());
        SoundBuffer* b = ds_create_buffer(d);
        if (!b) return nullptr;
        write(b, 0, samples);
        return b;
    }

    static void write(SoundBuffer* b, uint32_t offset, const std::vector<uint8_t>& bytes) {
        SoundLock l;
        ASSERT_EQ(sound_buffer_lock(b, offset, static_cast<uint32_t>(bytes.size()), &l, 0), DS_OK);
        // A lock that reaches past the end comes back as two regions, so the source is split at
        // bytes1. The second pointer is touched just when it has bytes.
        std::memcpy(l.ptr1, bytes.data(), l.bytes1);
        if (l.bytes2) std::memcpy(l.ptr2, bytes.data() + l.bytes1, l.bytes2);
        ASSERT_EQ(sound_buffer_unlock(b, l), DS_OK);
    }

    static std::vector<uint8_t> read(SoundBuffer* b, uint32_t bytes) {
        SoundLock l;
        EXPECT_EQ(sound_buffer_lock(b, 0, bytes, &l, 0), DS_OK);
        std::vector<uint8_t> out(l.ptr1, l.ptr1 + l.bytes1);
        // The unlock is given zero lengths, so nothing is written back and reading leaves the
        // buffer as it was. Starting at 0, a read within the buffer needs the first region alone.
        SoundLock none = l;
        none.bytes1 = none.bytes2 = 0;
        EXPECT_EQ(sound_buffer_unlock(b, none), DS_OK);
        return out;
    }

    static uint32_t play_cursor(SoundBuffer* b) {
        // The start value is no possible position, so a call that fails to write its result cannot
        // be taken for a cursor at 0.
        uint32_t play = 0xFFFFFFFF;
        EXPECT_EQ(sound_buffer_get_position(b, &play, nullptr), DS_OK);
        return play;
    }

    static uint32_t status(SoundBuffer* b) {
        uint32_t s = 0xFFFFFFFF;
        EXPECT_EQ(sound_buffer_get_status(b, &s), DS_OK);
        return s;
    }

    // The left channel of what was mixed since the last call.
    static std::vector<int> heard_left() {
        // Taking the capture also empties it. That is why tests call this once before playing: it
        // drops what was heard earlier, and index 0 is then the first frame of interest.
        const std::vector<int16_t> lr = headless::sound_capture_take();
        std::vector<int> left;
        for (size_t i = 0; i < lr.size(); i += 2) left.push_back(lr[i]);
        return left;
    }

    // The value a byte has at full volume: 0x80 gives 0, 0xC0 gives 16384 and 0xF0 gives 28672.
    static int level(uint8_t u8) { return (int{u8} - 128) * 256; }
};

std::vector<uint8_t> ramp(size_t n) {
    std::vector<uint8_t> v(n);
    // The values run from 138 to 187 and repeat every 50. None is 128, so a played sample cannot
    // be mistaken for silence.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x80 + 10 + (i % 50));
    return v;
}

TEST_F(SoundService, BuffersAreCheckedWhenCreated) {
    struct Case {
        const char* what;
        WaveFormat format;
        uint32_t bytes;
        bool ok;
    };
    // Rate and byte rate are changed together, so this format is consistent and is refused for its
    // rate alone. The 16-bit one below keeps the sizes of 8-bit mono and contradicts itself.
    WaveFormat mono11k = WAVE_U8_MONO_22050;
    mono11k.samples_per_sec = 11025;
    mono11k.avg_bytes_per_sec = 11025;
    WaveFormat mono16 = WAVE_U8_MONO_22050;
    mono16.bits_per_sample = 16;
    // A stereo frame takes 4 bytes: 1472 is 368 whole frames, while 1470 would end in the middle
    // of one. Both size limits are tested right at the edge.
    const Case cases[] = {
        {"8-bit mono", WAVE_U8_MONO_22050, 1470, true},
        {"16-bit stereo", WAVE_S16_STEREO_22050, 1472, true},
        {"smallest", WAVE_U8_MONO_22050, DSBSIZE_MIN, true},
        {"too small", WAVE_U8_MONO_22050, DSBSIZE_MIN - 1, false},
        {"too large", WAVE_U8_MONO_22050, DSBSIZE_MAX + 1, false},
        {"part of a stereo frame", WAVE_S16_STEREO_22050, 1470, false},
        {"other rate", mono11k, 1470, false},
        {"inconsistent format", mono16, 1470, false},
    };
    for (const Case& c : cases) {
        SoundBufferDesc d;
        d.bytes = c.bytes;
        d.format = c.format;
        SoundBuffer* b = ds_create_buffer(d);
        EXPECT_EQ(b != nullptr, c.ok) << c.what;
        // Also reached with null for the refused cases, which the release must accept.
        sound_buffer_release(b);
    }
}

TEST_F(SoundService, NewBufferIsStoppedAtZeroAndSilent) {
    SoundBufferDesc d;
    d.flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    d.bytes = 100;
    SoundBuffer* b = ds_create_buffer(d);
    ASSERT_TRUE(b);
    EXPECT_EQ(status(b), 0u);
    EXPECT_EQ(play_cursor(b), 0u);
    EXPECT_EQ(read(b, 100), std::vector<uint8_t>(100, 0x80));
    // Both variables start with values other than the expected ones, so a call that reports
    // success but writes nothing is caught.
    int32_t v = 1;
    uint32_t hz = 0;
    EXPECT_EQ(sound_buffer_get_volume(b, &v), DS_OK);
    EXPECT_EQ(sound_buffer_get_frequency(b, &hz), DS_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(hz, SOUND_RATE);
}

TEST_F(SoundService, LockWrapsIntoTwoRegionsAndUnlockWritesBackOnlyWhatItIsGiven) {
    SoundBuffer* b = mono(std::vector<uint8_t>(10, 1));
    ASSERT_TRUE(b);
    SoundLock l;
    // From offset 7 in a buffer of 10, three bytes reach the end and the other three continue from
    // the start.
    ASSERT_EQ(sound_buffer_lock(b, 7, 6, &l, 0), DS_OK);
    EXPECT_EQ(l.bytes1, 3u);
    EXPECT_EQ(l.bytes2, 3u);
    ASSERT_NE(l.ptr2, nullptr);
    EXPECT_EQ(l.ptr1[0], 1);  // the lock shows what is there
    SoundLock second;
    // One lock at a time: a second is refused while the first is open, even for other bytes.
    EXPECT_EQ(sound_buffer_lock(b, 0, 1, &second, 0), DSERR_INVALIDCALL);
    std::memset(l.ptr1, 7, l.bytes1);
    std::memset(l.ptr2, 9, l.bytes2);
    SoundLock part = l;
    // Of the second region's three bytes just two are given back, so offset 2 keeps its old 1
    // while offsets 0 and 1 become 9.
    part.bytes2 = 2;
    ASSERT_EQ(sound_buffer_unlock(b, part), DS_OK);
    EXPECT_EQ(read(b, 10), (std::vector<uint8_t>{9, 9, 1, 1, 1, 1, 1, 7, 7, 7}));
    EXPECT_EQ(sound_buffer_unlock(b, l), DSERR_INVALIDCALL);  // no lock open

    // The flag overrides the given offset 5 and length 0: one region of the full 10 bytes comes
    // back, with no second.
    ASSERT_EQ(sound_buffer_lock(b, 5, 0, &l, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(l.bytes1, 10u);
    EXPECT_EQ(l.bytes2, 0u);
    EXPECT_EQ(l.ptr2, nullptr);
    SoundLock more = l;
    // Giving back more than was locked is refused and the lock stays open, so the correct unlock
    // after it still works.
    more.bytes1 = 11;
    EXPECT_EQ(sound_buffer_unlock(b, more), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound_buffer_unlock(b, l), DS_OK);
}

TEST_F(SoundService, LocksOutsideTheBufferAreRejected) {
    SoundBuffer* b = mono(std::vector<uint8_t>(10, 1));
    ASSERT_TRUE(b);
    SoundLock l;
    // The first offset outside is the size itself, for locks and for the position. A length of 0
    // is refused as well when the whole-buffer flag is missing.
    EXPECT_EQ(sound_buffer_lock(b, 10, 1, &l, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound_buffer_lock(b, 0, 11, &l, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound_buffer_lock(b, 0, 0, &l, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound_buffer_set_position(b, 10), DSERR_INVALIDPARAM);
}

TEST_F(SoundService, OneShotPlaysItsSamplesExactlyAndStopsAtZero) {
    const std::vector<uint8_t> s = ramp(300);
    SoundBuffer* b = mono(s);
    ASSERT_TRUE(b);
    heard_left();
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    EXPECT_EQ(status(b), DSBSTATUS_PLAYING);
    headless::advance_ms(100 * MS);
    // 300 samples last about 13.6 ms, so the 100 ms hold the whole sound and then silence. At full
    // volume and the original rate each sample must match exactly.
    const std::vector<int> left = heard_left();
    ASSERT_EQ(left.size(), FRAMES_PER_100_MS);
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(left[i], level(s[i])) << i;
    for (size_t i = s.size(); i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
    // A one-shot that has run out goes back to the start, so another play begins with its first
    // sample.
    EXPECT_EQ(status(b), 0u);
    EXPECT_EQ(play_cursor(b), 0u);
}

TEST_F(SoundService, PlayCursorFollowsTheVirtualClockAndLoopsWrap) {
    SoundBuffer* b = mono(std::vector<uint8_t>(1470, 0x80));
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    headless::advance_ms(200 * MS);  // 4410 frames: three times round
    EXPECT_EQ(play_cursor(b), 0u);
    // The half frame is not lost: after 10 ms more the cursor stands at 441, where rounding down
    // each step by itself would give 440.
    headless::advance_ms(10 * MS);  // 220.5 frames: whole frames only
    EXPECT_EQ(play_cursor(b), 220u);
    headless::advance_ms(10 * MS);
    EXPECT_EQ(play_cursor(b), 441u);
}

TEST_F(SoundService, StopKeepsThePositionAndPlayGoesOnFromIt) {
    const std::vector<uint8_t> s = ramp(4410);
    SoundBuffer* b = mono(s);
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    // 50 ms are 1102.5 frames, so the cursor shows 1102. It must stay there while stopped, and the
    // next play must go on with sample 1102.
    headless::advance_ms(50 * MS);
    ASSERT_EQ(sound_buffer_stop(b), DS_OK);
    EXPECT_EQ(play_cursor(b), 1102u);
    headless::advance_ms(50 * MS);
    EXPECT_EQ(play_cursor(b), 1102u);
    heard_left();
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    headless::advance_ms(10 * MS);
    const std::vector<int> left = heard_left();
    ASSERT_FALSE(left.empty());
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], level(s[1102 + i])) << i;
}

TEST_F(SoundService, FrequencyResamplesByLinearInterpolation) {
    std::vector<uint8_t> s(2000);
    // Samples alternate between 0x40 and 0x80. At twice the rate every second one is skipped, so
    // just 0x40 is heard; any wrong step would let the other value through.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(0x40 + (i % 2) * 0x40);
    SoundBuffer* b = mono(s);
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_set_frequency(b, SOUND_RATE * 2), DS_OK);
    heard_left();
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    headless::advance_ms(20 * MS);  // 441 frames, 882 samples
    std::vector<int> left = heard_left();
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], level(s[2 * i])) << i;
    EXPECT_EQ(play_cursor(b), 882u);

    // The buffer is still playing, so the new position and rate take effect without another play.
    ASSERT_EQ(sound_buffer_set_position(b, 0), DS_OK);
    ASSERT_EQ(sound_buffer_set_frequency(b, SOUND_RATE / 2), DS_OK);
    headless::advance_ms(20 * MS);
    left = heard_left();
    ASSERT_GT(left.size(), 4u);
    for (size_t i = 0; i + 1 < left.size(); i += 2) {
        // At half the rate even frames fall on a sample and odd ones midway between two: from
        // -16384 and 0 comes -8192.
        ASSERT_EQ(left[i], level(s[i / 2])) << i;
        ASSERT_EQ(left[i + 1], (level(s[i / 2]) + level(s[i / 2 + 1])) / 2) << i;
    }
    // The special value brings back the rate of the buffer's format. Rates just outside the limits
    // are refused.
    ASSERT_EQ(sound_buffer_set_frequency(b, DSBFREQUENCY_ORIGINAL), DS_OK);
    uint32_t hz = 0;
    ASSERT_EQ(sound_buffer_get_frequency(b, &hz), DS_OK);
    EXPECT_EQ(hz, SOUND_RATE);
    EXPECT_EQ(sound_buffer_set_frequency(b, DSBFREQUENCY_MIN - 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound_buffer_set_frequency(b, DSBFREQUENCY_MAX + 1), DSERR_INVALIDPARAM);
}

TEST_F(SoundService, LoopingResampledBufferInterpolatesAcrossItsEnd) {
    // At half the rate each sample takes two frames. Frame 6 is the last sample, 16384; frame 7
    // lies midway to the first sample, 8192; frame 8 is the first sample again, 0. Without the
    // wrap, frame 7 would blend with something outside the loop.
    SoundBuffer* b = mono({0x80, 0x80, 0x80, 0xC0});
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_set_frequency(b, SOUND_RATE / 2), DS_OK);
    heard_left();
    ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);
    headless::advance_ms(1 * MS);  // 22 frames
    const std::vector<int> left = heard_left();
    ASSERT_GE(left.size(), 10u);
    // ... 0xC0, halfway back to the first sample, the first sample ...
    EXPECT_EQ(left[6], level(0xC0));
    EXPECT_EQ(left[7], level(0xC0) / 2);
    EXPECT_EQ(left[8], 0);
}

TEST_F(SoundService, VolumeOutOfRangeIsRejectedAndTheOldOneStays) {
    SoundBuffer* b = mono(std::vector<uint8_t>(100, 0xFF));
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_set_volume(b, -800), DS_OK);
    // Zero is the loudest setting, so 1 is refused just as a value below the minimum is.
    EXPECT_EQ(sound_buffer_set_volume(b, DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound_buffer_set_volume(b, 1), DSERR_INVALIDPARAM);
    int32_t v = 0;
    ASSERT_EQ(sound_buffer_get_volume(b, &v), DS_OK);
    EXPECT_EQ(v, -800);
}

TEST_F(SoundService, VolumeScalesBySixDecibelsPerHalving) {
    struct Case {
        int32_t volume;
        int32_t gain;
    };
    // Volumes are hundredths of a decibel: -602 is -6.02 dB, about half, and twice that is a
    // quarter. The tolerance allows for rounding in the conversion. The minimum means complete
    // silence.
    const Case cases[] = {{0, MIX_GAIN_FULL}, {-602, 16384}, {-1204, 8192}, {DSBVOLUME_MIN, 0}, {-9999, 0}};
    for (const Case& c : cases) EXPECT_NEAR(mix_gain_from_volume(c.volume), c.gain, 4) << c.volume;

    SoundBuffer* b = mono(std::vector<uint8_t>(200, 0xC0));
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_set_volume(b, -602), DS_OK);
    heard_left();
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    headless::advance_ms(5 * MS);
    const std::vector<int> left = heard_left();
    ASSERT_GT(left.size(), 100u);
    EXPECT_NEAR(left[50], level(0xC0) / 2, 2);
    ASSERT_EQ(sound_buffer_set_volume(b, DSBVOLUME_MIN), DS_OK);
    // The first 5 ms used 110 of the 200 samples. Going back to the start ensures that the buffer
    // plays through the whole next step, so the silence comes from the volume and not from its
    // end.
    ASSERT_EQ(sound_buffer_set_position(b, 0), DS_OK);
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    headless::advance_ms(5 * MS);
    for (int s : heard_left()) ASSERT_EQ(s, 0);
}

TEST_F(SoundService, ControlsNeedTheirCapability) {
    SoundBuffer* b = mono(std::vector<uint8_t>(100, 0x80), 0);
    ASSERT_TRUE(b);
    int32_t v;
    uint32_t hz;
    // Reading a control needs the same capability as changing it.
    EXPECT_EQ(sound_buffer_set_volume(b, -100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(sound_buffer_get_volume(b, &v), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(sound_buffer_set_frequency(b, 11025), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(sound_buffer_get_frequency(b, &hz), DSERR_CONTROLUNAVAIL);
}

TEST_F(SoundService, MixedBuffersAddUpAndClip) {
    SoundBuffer* a = mono(std::vector<uint8_t>(100, 0xF0));
    SoundBuffer* b = mono(std::vector<uint8_t>(100, 0xF0));
    SoundBuffer* c = mono(std::vector<uint8_t>(100, 0x88));
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(sound_buffer_set_volume(b, -10000), DS_OK);
    heard_left();
    ASSERT_EQ(sound_buffer_play(a, 0), DS_OK);
    ASSERT_EQ(sound_buffer_play(c, 0), DS_OK);
    headless::advance_ms(2 * MS);
    std::vector<int> left = heard_left();
    ASSERT_GT(left.size(), 10u);
    // 28672 + 2048 = 30720 still fits in 16 bits. Buffer b has not been played yet and adds
    // nothing.
    EXPECT_EQ(left[5], level(0xF0) + level(0x88));
    ASSERT_EQ(sound_buffer_set_volume(b, 0), DS_OK);
    // a and c stand 44 frames in by now, so all three are put back to the start. Their sum, 2 *
    // 28672 + 2048 = 59392, is above the limit and must be held at 32767 instead of wrapping to a
    // negative value.
    for (SoundBuffer* x : {a, b, c}) {
        ASSERT_EQ(sound_buffer_set_position(x, 0), DS_OK);
        ASSERT_EQ(sound_buffer_play(x, 0), DS_OK);
    }
    headless::advance_ms(2 * MS);
    left = heard_left();
    ASSERT_GT(left.size(), 10u);
    EXPECT_EQ(left[5], INT16_MAX);
}

TEST_F(SoundService, StereoBuffersKeepTheirChannels) {
    SoundBufferDesc d;
    d.bytes = 4 * 100;
    d.format = WAVE_S16_STEREO_22050;
    SoundBuffer* b = ds_create_buffer(d);
    ASSERT_TRUE(b);
    std::vector<uint8_t> bytes(d.bytes);
    for (int i = 0; i < 100; ++i) {
        // The channels have opposite signs and different slopes, so swapped or mixed channels
        // would show. The largest value, 9900, fits in 16 bits.
        const int16_t lr[2] = {static_cast<int16_t>(100 * i), static_cast<int16_t>(-7 * i)};
        std::memcpy(bytes.data() + 4 * i, lr, 4);
    }
    write(b, 0, bytes);
    headless::sound_capture_take();
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    // 5 ms are 110 frames, enough for all 100 of the buffer.
    headless::advance_ms(5 * MS);
    const std::vector<int16_t> lr = headless::sound_capture_take();
    ASSERT_GE(lr.size(), 200u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(lr[2 * i], 100 * i);
        ASSERT_EQ(lr[2 * i + 1], -7 * i);
    }
    headless::advance_ms(5 * MS);
    uint32_t play = 1;
    ASSERT_EQ(sound_buffer_get_position(b, &play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u);  // ran to its end
}

TEST_F(SoundService, ReleasedBuffersAreForgotten) {
    SoundBuffer* b = mono(std::vector<uint8_t>(100, 0x80));
    ASSERT_TRUE(b);
    // After this the pointer is just a stale handle: calls must recognise it and answer with an
    // error, and releasing it again, or releasing null, does nothing.
    sound_buffer_release(b);
    uint32_t s;
    EXPECT_EQ(sound_buffer_get_status(b, &s), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound_buffer_play(b, 0), DSERR_INVALIDPARAM);
    sound_buffer_release(b);
    sound_buffer_release(nullptr);
}

TEST_F(SoundService, FaultsFailCreationAndLocks) {
    // The fixture's device has to go first, so that the next creation really is attempted and
    // meets the fault.
    ds_release();
    faults_set("ds_create");
    EXPECT_FALSE(ds_create());
    EXPECT_FALSE(ds_exists());
    SoundBufferDesc d;
    d.bytes = 100;
    EXPECT_EQ(ds_create_buffer(d), nullptr);
    EXPECT_EQ(ds_set_cooperative_level(nullptr, DSSCL_NORMAL), DSERR_NODRIVER);

    // The number after @ picks the call that fails: the second buffer but not the first or third,
    // and the first lock but not the one after it.
    faults_set("ds_buffer@2,ds_lock@1");
    ASSERT_TRUE(ds_create());
    EXPECT_NE(ds_create_buffer(d), nullptr);
    EXPECT_EQ(ds_create_buffer(d), nullptr);
    SoundBuffer* b = ds_create_buffer(d);
    ASSERT_NE(b, nullptr);
    SoundLock l;
    EXPECT_EQ(sound_buffer_lock(b, 0, 10, &l, 0), DSERR_GENERIC);
    EXPECT_EQ(sound_buffer_lock(b, 0, 10, &l, 0), DS_OK);
    EXPECT_EQ(sound_buffer_unlock(b, l), DS_OK);
}

TEST_F(SoundService, PlayFaultLeavesTheBufferStoppedAsADeviceThatNeverPlays) {
    faults_set("ds_play@1");
    SoundBuffer* b = mono(ramp(4410));
    ASSERT_TRUE(b);
    // The failed play must leave the buffer stopped at 0, so no time passes for it. The second
    // play is past the fault and reaches frame 2205 after 100 ms.
    EXPECT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DSERR_GENERIC);
    headless::advance_ms(100 * MS);
    EXPECT_EQ(play_cursor(b), 0u);
    EXPECT_EQ(status(b), 0u);
    EXPECT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);
    headless::advance_ms(100 * MS);
    EXPECT_EQ(play_cursor(b), FRAMES_PER_100_MS);
}

TEST_F(SoundService, LogNamesTheCallsThatReachedABuffer) {
    // Logging starts before the buffer is made, so the list also holds the create, lock and unlock
    // made by the helper.
    headless::sound_log(true);
    SoundBuffer* b = mono(std::vector<uint8_t>(100, 0x80));
    ASSERT_TRUE(b);
    const uint32_t n = headless::sound_buffer_serial(b);
    ASSERT_EQ(sound_buffer_set_volume(b, -800), DS_OK);
    // A rejected volume is logged too, with its value, so a test can see what the caller asked
    // for.
    EXPECT_EQ(sound_buffer_set_volume(b, -20000), DSERR_INVALIDPARAM);
    ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);
    const std::string id = "#" + std::to_string(n);
    const std::vector<std::string> expected = {"create " + id + " 100",
                                               "lock " + id + " 0 100",
                                               "unlock " + id + " 100 0",
                                               "volume " + id + " -800",
                                               "volume " + id + " -20000 rejected",
                                               "play " + id + " looping"};
    EXPECT_EQ(headless::sound_log_take(), expected);
}

TEST_F(SoundService, BlAudioWritesEverythingMixedAsWav) {
    ds_release();
    const std::string path = std::string(::testing::TempDir()) + "sound_test.wav";
    // The variable is read when the device is created, so it is set before that call and can be
    // unset right after.
    setenv("BL_AUDIO", path.c_str(), 1);
    ASSERT_TRUE(ds_create());
    unsetenv("BL_AUDIO");
    SoundBuffer* b = mono(std::vector<uint8_t>(10, 0xC0));
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    headless::advance_ms(100 * MS);
    // Releasing the device completes the file, so it must come before the file is read.
    ds_release();

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 44-byte header and 4 bytes for each stereo frame: 44 + 8820 = 8864 bytes.
    ASSERT_EQ(f.size(), 44u + 4u * FRAMES_PER_100_MS);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(f.data() + 8, "WAVEfmt ", 8), 0);
    // Reads four bytes in little-endian order. The top byte is widened to unsigned first, because
    // shifting it by 24 as an int could run into the sign bit.
    auto u32 = [&](size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t{f[at + 3]} << 24; };
    EXPECT_EQ(u32(4), f.size() - 8);
    EXPECT_EQ(u32(24), SOUND_RATE);
    EXPECT_EQ(u32(40), 4u * FRAMES_PER_100_MS);
    // Nothing was mixed before the play, so the first sound frame follows the header directly.
    const int16_t first = static_cast<int16_t>(f[44] | f[45] << 8);
    EXPECT_EQ(first, level(0xC0));
    std::remove(path.c_str());
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, which the size checks of the callers
    // then report.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Without a device the WAV still comes: silence from the attempt to the
// release; a device found later goes on after the silence so far.
TEST_F(SoundService, BlAudioIsWrittenWithoutADeviceToo) {
    ds_release();
    const std::string path = std::string(::testing::TempDir()) + "sound_silent.wav";
    setenv("BL_AUDIO", path.c_str(), 1);
    faults_set("ds_create");
    EXPECT_FALSE(ds_create());
    headless::advance_ms(100 * MS);
    EXPECT_FALSE(ds_create());  // a second attempt does not start the file again
    headless::advance_ms(200 * MS);
    ds_release();
    std::vector<uint8_t> f = file_bytes(path);
    // 100 and 200 ms of silence add up to three tenths of a second: 44 + 4 * 6615 = 26504 bytes.
    ASSERT_EQ(f.size(), 44u + 4u * 3 * FRAMES_PER_100_MS);
    EXPECT_EQ(std::memcmp(f.data(), "RIFF", 4), 0);
    EXPECT_EQ(f[40] | f[41] << 8 | f[42] << 16, 4 * 3 * FRAMES_PER_100_MS);
    EXPECT_TRUE(std::all_of(f.begin() + 44, f.end(), [](uint8_t b) { return b == 0; }));

    // After the release a new attempt starts the file afresh, so the size further down counts two
    // tenths and none of the earlier three.
    EXPECT_FALSE(ds_create());
    headless::advance_ms(100 * MS);
    faults_set("");
    ASSERT_TRUE(ds_create());
    SoundBuffer* b = mono(std::vector<uint8_t>(10, 0xC0));
    ASSERT_TRUE(b);
    ASSERT_EQ(sound_buffer_play(b, 0), DS_OK);
    headless::advance_ms(100 * MS);
    ds_release();
    unsetenv("BL_AUDIO");
    f = file_bytes(path);
    ASSERT_EQ(f.size(), 44u + 4u * 2 * FRAMES_PER_100_MS);
    // Behind the header and 100 ms of silence. The left value of the frame before this point must
    // still be 0, and the one at this point is the new device's first sample.
    const size_t sound_at = 44 + 4 * FRAMES_PER_100_MS;
    EXPECT_EQ(static_cast<int16_t>(f[sound_at - 4] | f[sound_at - 3] << 8), 0);
    EXPECT_EQ(static_cast<int16_t>(f[sound_at] | f[sound_at + 1] << 8), level(0xC0));
    std::remove(path.c_str());
}

// "ds_stall:AT+FOR": for FOR ms from AT ms after the device started,
// cursors stand and nothing is heard; then everything plays on from where
// it stood. Bad arguments are ignored.
TEST_F(SoundService, AStallHoldsEveryCursorAndSilencesTheOutput) {
    // A stall from 100 ms lasting 50 ms costs 1102 of the 6615 frames, so the cursor ends at 5513.
    // The last three arguments lack the length, have no number or have a negative length, and so
    // change nothing.
    const struct Case {
        const char* fault;
        uint32_t cursor_at_300_ms;  // frames into a looping ramp of 22050
        size_t silent_frames;       // heard as silence in the first 300 ms
    } cases[] = {
        {"ds_stall:100+50", 6615 - 1102, 1102},  // 100 ms to 150 ms: frames 2205..3306
        {"ds_stall:0+300", 0, 6615},
        {"ds_stall:100", 6615, 0},
        {"ds_stall:x+50", 6615, 0},
        {"ds_stall:100+-5", 6615, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ds_release();
        faults_set(c.fault);
        ASSERT_TRUE(ds_create());
        // Capture is restarted for the new device, so that what is taken below covers exactly the
        // 300 ms of this case.
        headless::sound_capture(false);
        headless::sound_capture(true);
        SoundBufferDesc d;
        // One second of sound, so the cursor cannot wrap within 300 ms and shows directly how many
        // frames were played.
        d.bytes = 22050;
        SoundBuffer* b = ds_create_buffer(d);
        ASSERT_TRUE(b);
        write(b, 0, std::vector<uint8_t>(d.bytes, 0xC0));
        ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);
        headless::advance_ms(300 * MS);
        EXPECT_EQ(play_cursor(b), c.cursor_at_300_ms);
        const std::vector<int16_t> lr = headless::sound_capture_take();
        ASSERT_EQ(lr.size(), 2u * 6615);
        // The buffer holds 0xC0 throughout, so each zero comes from the stall. Both channels are
        // counted, hence twice the silent frames.
        EXPECT_EQ(static_cast<size_t>(std::count(lr.begin(), lr.end(), 0)), 2 * c.silent_frames);
    }
}

}  // namespace
