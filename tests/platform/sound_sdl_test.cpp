// The SDL sound backend on SDL's disk driver, which writes what the audio
// callback produced to a file in real time: the mixer's output must arrive
// there unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/sound/sound_backend.h"
#include "platform/sound.h"
#include "tests/support/platform_env.h"

namespace {

using namespace plat;

TEST(SdlSound, TheCallbackPlaysTheMixedBuffers) {
    const std::string dir = test_support::make_temp_dir("sdl_sound");
    const std::string raw = dir + "/out.raw";
    test_support::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    test_support::ScopedEnv file("SDL_DISKAUDIOFILE", raw);
    sound_backend_override(&SDL_SOUND);
    const bool opened = ds_create();
    sound_backend_override(nullptr);
    if (!opened) GTEST_SKIP() << "no SDL disk audio driver";

    SoundBufferDesc d;
    d.flags = DSBCAPS_CTRLVOLUME;
    d.bytes = 2205;
    SoundBuffer* b = ds_create_buffer(d);
    ASSERT_NE(b, nullptr);
    SoundLock l;
    ASSERT_EQ(sound_buffer_lock(b, 0, d.bytes, &l, 0), DS_OK);
    for (uint32_t i = 0; i < l.bytes1; ++i) l.ptr1[i] = static_cast<uint8_t>(0x90 + i % 64);
    ASSERT_EQ(sound_buffer_unlock(b, l), DS_OK);
    ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);

    uint32_t play = 0;
    for (int waited = 0; waited < 2000 && play == 0; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(sound_buffer_get_position(b, &play, nullptr), DS_OK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ds_release();

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    // Silence until the first callback after play, then the loop from its
    // start (no sample of it is silent), in both channels.
    size_t start = 0;
    while (start < out.size() && out[start] == 0) ++start;
    ASSERT_GE(out.size(), start + 2 * 2205);
    for (size_t i = 0; i < 2205; ++i) {
        const int16_t want = static_cast<int16_t>((0x90 + static_cast<int>(i % 64) - 128) * 256);
        ASSERT_EQ(out[start + 2 * i], want) << i;
        ASSERT_EQ(out[start + 2 * i + 1], want) << i;
    }
}

// Run under the thread sanitizer, this shows that buffer calls from the
// game's thread and the callback's mixing never touch the same memory
// unguarded.
TEST(SdlSound, CallsDuringTheCallbackAreSerialised) {
    const std::string dir = test_support::make_temp_dir("sdl_sound_race");
    test_support::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    test_support::ScopedEnv file("SDL_DISKAUDIOFILE", dir + "/out.raw");
    test_support::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    sound_backend_override(&SDL_SOUND);
    const bool opened = ds_create();
    sound_backend_override(nullptr);
    if (!opened) GTEST_SKIP() << "no SDL disk audio driver";
    SoundBufferDesc d;
    d.flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    d.bytes = 1470 * 4;
    SoundBuffer* b = ds_create_buffer(d);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        uint32_t play = 0;
        ASSERT_EQ(sound_buffer_get_position(b, &play, nullptr), DS_OK);
        SoundLock l;
        ASSERT_EQ(sound_buffer_lock(b, play, 1470, &l, 0), DS_OK);
        std::memset(l.ptr1, 0x80 + (i & 0x3F), l.bytes1);
        if (l.ptr2) std::memset(l.ptr2, 0x80, l.bytes2);
        ASSERT_EQ(sound_buffer_unlock(b, l), DS_OK);
        ASSERT_EQ(sound_buffer_set_volume(b, -(i % 2000)), DS_OK);
        ASSERT_EQ(sound_buffer_set_frequency(b, 11025 + static_cast<uint32_t>(i % 20000)), DS_OK);
    }
    ds_release();
}

}  // namespace
