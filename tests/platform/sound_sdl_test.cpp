// The SDL sound backend on SDL's disk driver, which writes what the audio
// callback produced to a file in real time: the mixer's output must arrive
// there unchanged; the choice of driver, and the quiet of those that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/sound/sound_backend.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sound.h"
#include "platform/trace.h"
#include "tests/support/platform_env.h"

namespace {

using namespace plat;

TEST(SdlSound, TheCallbackPlaysTheMixedBuffers) {
    const std::string dir = test_support::make_temp_dir("sdl_sound");
    const std::string raw = dir + "/out.raw";
    test_support::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    test_support::ScopedEnv file("SDL_DISKAUDIOFILE", raw);
    // The override is needed just while the device is created and is taken back at once, before
    // the skip can leave the test, so that later tests get their usual backend.
    sound_backend_override(&SDL_SOUND);
    const bool opened = ds_create();
    sound_backend_override(nullptr);
    if (!opened) GTEST_SKIP() << "no SDL disk audio driver";

    SoundBufferDesc d;
    d.flags = DSBCAPS_CTRLVOLUME;
    // One byte a frame at 22050 Hz makes this loop 100 ms long.
    d.bytes = 2205;
    SoundBuffer* b = ds_create_buffer(d);
    ASSERT_NE(b, nullptr);
    SoundLock l;
    ASSERT_EQ(sound_buffer_lock(b, 0, d.bytes, &l, 0), DS_OK);
    // The bytes run from 0x90 to 0xCF and avoid 0x80, the silent value, so the first non-zero
    // sample in the file marks the start of the sound.
    for (uint32_t i = 0; i < l.bytes1; ++i) l.ptr1[i] = static_cast<uint8_t>(0x90 + i % 64);
    ASSERT_EQ(sound_buffer_unlock(b, l), DS_OK);
    ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);

    uint32_t play = 0;
    // The callback runs on its own thread in real time, so the test polls for up to two seconds
    // until the cursor moves, then lets some more sound be written. The device is released before
    // the file is read.
    for (int waited = 0; waited < 2000 && play == 0; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(sound_buffer_get_position(b, &play, nullptr), DS_OK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ds_release();

    std::ifstream in(raw, std::ios::binary);
    // The extra parentheses keep the line from being read as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    // Silence until the first callback after play, then the loop from its
    // start (no sample of it is silent), in both channels.
    size_t start = 0;
    while (start < out.size() && out[start] == 0) ++start;
    // One full loop takes 2 * 2205 values, as the channels are interleaved.
    ASSERT_GE(out.size(), start + 2 * 2205);
    for (size_t i = 0; i < 2205; ++i) {
        // At the device's own rate and full volume the mixer changes nothing: the first byte,
        // 0x90, gives (144 - 128) * 256 = 4096 in both channels.
        const int16_t want = static_cast<int16_t>((0x90 + static_cast<int>(i % 64) - 128) * 256);
        ASSERT_EQ(out[start + 2 * i], want) << i;
        ASSERT_EQ(out[start + 2 * i + 1], want) << i;
    }
}

TEST(SdlSound, DriversAreTriedTheLikelyFirstAndNeverThoseThatPlayToNobody) {
    const std::vector<std::string> debian = {"pulseaudio", "alsa", "sndio", "pipewire", "dsp", "disk", "dummy"};
    // Together the cases give the rules: servers that are running come first, then ALSA, then the
    // PulseAudio and PipeWire drivers without a server. sndio and dsp appear just when the host
    // has them, disk and dummy in no case, and a driver that SDL was built without is left out.
    // The order can be empty.
    const struct Case {
        const char* label;
        std::vector<std::string> compiled;
        AudioHost host;
        std::vector<std::string> order;
    } cases[] = {
        {"no server, no OSS", debian, {}, {"alsa", "pulseaudio", "pipewire"}},
        {"PulseAudio running", debian, {.pulse_server = true}, {"pulseaudio", "alsa", "pipewire"}},
        {"PipeWire running", debian, {.pipewire_server = true}, {"pipewire", "alsa", "pulseaudio"}},
        {"both running", debian, {.pulse_server = true, .pipewire_server = true}, {"pulseaudio", "pipewire", "alsa"}},
        {"sndiod running", debian, {.sndio_server = true}, {"sndio", "alsa", "pulseaudio", "pipewire"}},
        {"an OSS device", debian, {.oss_device = true}, {"alsa", "pulseaudio", "pipewire", "dsp"}},
        {"an SDL without PipeWire", {"pulseaudio", "alsa", "dummy"}, {.pipewire_server = true}, {"alsa", "pulseaudio"}},
        {"an SDL with nothing to play on", {"disk", "dummy"}, {.pulse_server = true}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl_audio_driver_order(c.compiled, c.host), c.order) << c.label;
}

// With every driver failing (no server answers, ALSA has no device by its
// configuration), nothing reaches standard error but the trace: one line an
// attempt, the ALSA library's words folded into its line, and the end.
TEST(SdlSound, FailedAttemptsSayNothingButInTheTrace) {
    const std::string dir = test_support::make_temp_dir("sdl_sound_none");
    // An empty configuration defines no device, so ALSA fails even on a machine with a sound card.
    // The server variables below point to sockets that do not exist.
    test_support::write_file(dir + "/alsa.conf", "");
    test_support::ScopedEnv driver("SDL_AUDIODRIVER", "");  // empty: none chosen
    test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
    test_support::ScopedEnv pulse("PULSE_SERVER", "unix:" + dir + "/no-pulse");
    test_support::ScopedEnv pipewire("PIPEWIRE_REMOTE", dir + "/no-pipewire");
    test_support::ScopedEnv alsa("ALSA_CONFIG_PATH", dir + "/alsa.conf");
    // The same failure runs twice: first with the trace off, when standard error must stay empty,
    // then with it on, when each line must carry the trace's prefix.
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced);
        plat::trace_set_enabled(traced);
        testing::internal::CaptureStderr();
        sound_backend_override(&SDL_SOUND);
        const bool opened = ds_create();
        sound_backend_override(nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        // The capture has ended and the trace is off before any check can leave the test, so later
        // tests are not affected.
        plat::trace_set_enabled(false);
        if (opened) {
            ds_release();
            GTEST_SKIP() << "a sound device opened after all";
        }
        if (!traced) {
            EXPECT_EQ(said, "");
            continue;
        }
        std::vector<std::string> lines;
        std::istringstream in(said);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) EXPECT_EQ(line.rfind("bl-trace: sound: ", 0), 0u) << line;
        EXPECT_EQ(lines.back(), "bl-trace: sound: no audio device could be opened");
        const auto alsa_line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("bl-trace: sound: alsa: ", 0) == 0;
        });
        // The ALSA attempt must have its own line, with the library's message inside it. A message
        // printed by the library directly would lack the prefix and fail the loop above.
        ASSERT_NE(alsa_line, lines.end());
        EXPECT_NE(alsa_line->find("libasound: "), std::string::npos) << *alsa_line;
    }
}

// Run under the thread sanitizer, this shows that buffer calls from the
// game's thread and the callback's mixing never touch the same memory
// unguarded.
TEST(SdlSound, CallsDuringTheCallbackAreSerialised) {
    const std::string dir = test_support::make_temp_dir("sdl_sound_race");
    test_support::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    test_support::ScopedEnv file("SDL_DISKAUDIOFILE", dir + "/out.raw");
    // A short delay between the driver's writes makes callbacks frequent, so that they meet the
    // calls below more often.
    test_support::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    sound_backend_override(&SDL_SOUND);
    const bool opened = ds_create();
    sound_backend_override(nullptr);
    if (!opened) GTEST_SKIP() << "no SDL disk audio driver";
    SoundBufferDesc d;
    // Both controls have to be asked for at creation, or the volume and frequency calls in the
    // loop would be refused.
    d.flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    d.bytes = 1470 * 4;
    SoundBuffer* b = ds_create_buffer(d);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(sound_buffer_play(b, DSBPLAY_LOOPING), DS_OK);
    // The loop is bounded by time, not by a count, so a slow sanitizer build does not run longer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        uint32_t play = 0;
        ASSERT_EQ(sound_buffer_get_position(b, &play, nullptr), DS_OK);
        SoundLock l;
        // Locking at the play cursor writes just where the callback reads. In the 5880-byte buffer
        // a lock past 4410 wraps: from 5000 it gives 880 bytes and then 590 from the start, so the
        // second pointer must be checked.
        ASSERT_EQ(sound_buffer_lock(b, play, 1470, &l, 0), DS_OK);
        std::memset(l.ptr1, 0x80 + (i & 0x3F), l.bytes1);
        if (l.ptr2) std::memset(l.ptr2, 0x80, l.bytes2);
        ASSERT_EQ(sound_buffer_unlock(b, l), DS_OK);
        // Volume runs from 0 to -1999 and frequency from 11025 to 31024, all accepted values, so
        // the mixer's gain and step change while it may be mixing.
        ASSERT_EQ(sound_buffer_set_volume(b, -(i % 2000)), DS_OK);
        ASSERT_EQ(sound_buffer_set_frequency(b, 11025 + static_cast<uint32_t>(i % 20000)), DS_OK);
    }
    ds_release();
}

}  // namespace
