// The monitor video's state machine on the clip ring: clips read from a
// memory clip file through the sound pump (without a sound device each
// pump asks for one sound block), the kit's fixture clip decoded picture
// by picture, the counts that hold back the next clip, clips that end
// early or have no end tag, chunks the video passes over, and the sound
// stream of a headless sound device filled with the clip's sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/sound/sound.h"
#include "engine/stream/clip.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "platform/headless.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "render/colour/colour.h"
#include "render/image/ccb.h"
#include "render/video/video.h"
#include "tests/support/cockpit_fixture.h"
#include "tests/support/mission_fixture.h"

namespace {

constexpr char CLIP_PATH[] = "\\BL_DIRO\\MISSIONS\\TEST.STR";

// tests/tools/test_cockpit.py wrote tests/render/data/kit_clip.bin from
// this rule: 6 pictures (key frames 0 and 3) each before its sound block.
uint16_t kit_pixel(int f, int x, int y) {
    if (y == 47) return static_cast<uint16_t>((x * 512 + f) & 0x7FFF);
    if (f > 0 && (x - 4 * f) * (x - 4 * f) + (y - 24) * (y - 24) < 36) return static_cast<uint16_t>(0x03E0 + f);
    return ((x >> 3) + (y >> 3)) & 1 ? 0x7C00 : 0x001F;
}

uint8_t kit_sound(int k, int i) { return static_cast<uint8_t>(0x80 + (i * (k + 3)) % 64 - 32); }

Bytes kit_clip() { return read_source_file("tests/render/data/kit_clip.bin"); }

class VideoClip : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        display_rgb565 = 0;  // pictures kept as they are, unless a test says otherwise
    }
    void TearDown() override {
        engine_fixture_teardown();
        display_rgb565 = 0;
    }

    static void open(const std::vector<Bytes>& clips) {
        memfs_add(CLIP_PATH, clip_file(clips));
        ASSERT_TRUE(clip_file_open(CLIP_PATH));
    }
    // What the record reader does at the start of each step.
    static bool start_next() {
        if (!clip_start_queued()) return false;
        video_start();
        return true;
    }
    // The video's picture (the monitor offers it only while chunks are left).
    static uint16_t picture_pixel(int i) {
        const CelControlBlock* cel = video_picture();
        return cel ? static_cast<const uint16_t*>(cel->pixels)[i] : 0xDEAD;
    }
};

TEST_F(VideoClip, TheKitsClipDecodesPictureByPictureWithItsSound) {
    for (const int rgb565 : {0, 1}) {
        SCOPED_TRACE(rgb565);
        engine_fixture_reset();
        display_rgb565 = rgb565;
        const Bytes clip = kit_clip();
        ASSERT_FALSE(clip.empty());
        open({clip});
        clip_queue_next();
        ASSERT_TRUE(start_next());
        EXPECT_EQ(clip_current_picture(), nullptr);
        uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
        for (int k = 0; k < 6; ++k) {
            ASSERT_EQ(clip_fill_audio(block), 1) << k;
            for (uint32_t i = 0; i < VIDEO_AUDIO_BLOCK_BYTES; i += 97) ASSERT_EQ(block[i], kit_sound(k, i)) << k;
            // The monitor shows the picture until the clip's last chunk.
            EXPECT_EQ(clip_current_picture() != nullptr, k < 5) << k;
            for (int y = 0; y < VIDEO_FRAME_HEIGHT; ++y)
                for (int x = 0; x < VIDEO_FRAME_WIDTH; ++x) {
                    const uint16_t want = kit_pixel(k, x, y);
                    ASSERT_EQ(picture_pixel(y * 64 + x), rgb565 ? colour_to_565(want) : want)
                        << k << " " << x << "," << y;
                }
            EXPECT_EQ(video_counts().chunks, static_cast<uint32_t>(10 - 2 * k));
        }
        EXPECT_TRUE(clip_is_reading());
        EXPECT_EQ(clip_fill_audio(block), 0);  // the end tag
        EXPECT_FALSE(video_is_active());
        EXPECT_FALSE(clip_is_reading());
        EXPECT_EQ(clip_current_picture(), nullptr);
    }
}

TEST_F(VideoClip, EachSoundBlockBringsThePicturesBeforeIt) {
    ClipWriter c(5, 2, 7);
    c.picture(0x0001).picture(0x0002).sound(0x90).picture(0x0003).picture(0x0004).sound(0x91).picture(0x0005).end();
    open({c.bytes});
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    ASSERT_EQ(video_step(block), 1);
    EXPECT_EQ(picture_pixel(0), 0x0002);
    EXPECT_EQ(block[0], 0x90);
    EXPECT_EQ(video_counts().video_frames, 3u);
    ASSERT_EQ(video_step(block), 1);
    EXPECT_EQ(picture_pixel(3071), 0x0004);
    // The sound is used up: each step now brings one picture and no sound.
    EXPECT_EQ(video_step(block), 0);
    EXPECT_EQ(picture_pixel(0), 0x0005);
    EXPECT_TRUE(video_is_active());
    EXPECT_EQ(video_step(block), 0);
    EXPECT_FALSE(video_is_active());
}

TEST_F(VideoClip, AClipWithoutSoundShowsAPictureAStep) {
    ClipWriter c(3, 0, 3);
    c.picture(0x0010).picture(0x0020).picture(0x0030).end();
    open({c.bytes});
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    for (uint16_t want : {0x0010, 0x0020, 0x0030}) {
        EXPECT_EQ(clip_fill_audio(block), 0);
        EXPECT_EQ(picture_pixel(100), want);
    }
    EXPECT_EQ(clip_fill_audio(block), 0);
    EXPECT_FALSE(video_is_active());
}

// The next clip waits for the one before; one whose head promised more
// chunks than it had ends at its end tag without holding the queue back.
TEST_F(VideoClip, TheNextClipWaitsForTheOneBeforeEvenWhenThatEndsEarly) {
    ClipWriter early(4, 4, 8);
    early.picture(0x0100).sound(0x80).end();
    ClipWriter second(1, 1, 2);
    second.picture(0x0200).sound(0x81).end();
    open({early.bytes, second.bytes});
    clip_queue_next();
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    ASSERT_EQ(clip_fill_audio(block), 1);
    EXPECT_EQ(video_chunks_left(), 6);
    EXPECT_FALSE(start_next());            // clip 0 is still playing
    EXPECT_EQ(clip_fill_audio(block), 0);  // its end tag, two chunks in
    EXPECT_EQ(video_chunks_left(), 0);
    ASSERT_TRUE(start_next());
    ASSERT_EQ(clip_fill_audio(block), 1);
    EXPECT_EQ(picture_pixel(7), 0x0200);
    EXPECT_EQ(block[5], 0x81);
}

TEST_F(VideoClip, AClipWithoutItsEndTagEndsAtItsLastBlock) {
    ClipWriter c(2, 2, 4);
    c.picture(0x0300).sound(0x82);
    c.bytes.resize(2048, 0xFF);  // the rest of its one block: junk, no end tag
    Bytes next = ClipWriter(1, 1, 2).picture(0x0400).sound(0x83).end().bytes;
    open({c.bytes, next});
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    ASSERT_EQ(clip_fill_audio(block), 1);
    for (int i = 0; i < 10 && video_is_active(); ++i) clip_fill_audio(block);
    EXPECT_FALSE(video_is_active());
    EXPECT_FALSE(clip_is_reading());
    EXPECT_EQ(clip_current_picture(), nullptr);
}

TEST_F(VideoClip, UnknownChunksAndOverlongPicturesArePassedOver) {
    ClipWriter c(2, 1, 4);
    c.picture(0x0500);
    c.chunk("TXT!", Bytes(300, 0x7F));
    c.chunk("VID!", Bytes(VIDEO_CHUNK_BUFFER_BYTES + 1, 0));  // longer than the picture buffer
    c.sound(0x84).end();
    open({c.bytes});
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    ASSERT_EQ(clip_fill_audio(block), 1);
    EXPECT_EQ(block[0], 0x84);
    EXPECT_EQ(picture_pixel(0), 0x0500);  // the overlong one was not decoded
    EXPECT_EQ(video_counts().video_frames, 0u);
    EXPECT_EQ(video_counts().chunks, 1u);  // the unknown chunk is not one of the clip's
}

TEST_F(VideoClip, AnUnknownChunkLongerThanTheClipEndsIt) {
    ClipWriter c(1, 1, 3);
    c.picture(0x0600).chunk("JUNK", Bytes(16, 0), 0xFFFFFFF0u).sound(0x85).end();
    open({c.bytes});
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    EXPECT_EQ(clip_fill_audio(block), 0);
    EXPECT_FALSE(video_is_active());
    EXPECT_FALSE(clip_is_reading());
}

TEST_F(VideoClip, StoppingEndsTheClipAtOnceAndLetsTheNextOneStart) {
    ClipWriter c(2, 2, 4);
    c.picture(0x0700).sound(0x86).picture(0x0701).sound(0x87).end();
    open({c.bytes, ClipWriter(1, 1, 2).picture(0x0800).sound(0x88).end().bytes});
    clip_queue_next();
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    ASSERT_EQ(clip_fill_audio(block), 1);
    video_stop();
    EXPECT_FALSE(video_is_active());
    EXPECT_FALSE(clip_is_reading());
    EXPECT_EQ(video_chunks_left(), 0);
    EXPECT_EQ(clip_current_picture(), nullptr);
    EXPECT_EQ(clip_fill_audio(block), 0);
    ASSERT_TRUE(start_next());
    ASSERT_EQ(clip_fill_audio(block), 1);
    EXPECT_EQ(picture_pixel(0), 0x0800);
}

TEST_F(VideoClip, EffectsAreQuieterWhileAClipPlays) {
    ClipWriter c(1, 30, 31);
    c.picture(0x0900);
    for (int k = 0; k < 30; ++k) c.sound(0x80);
    c.end();
    sound_schedule_fade(0);  // whatever ran before has settled
    for (int k = 0; k < SOUND_FADE_OUT_PUMPS; ++k) sound_pump_stream();
    ASSERT_EQ(sound_volume_multiplier(), 1);
    open({c.bytes});
    clip_queue_next();
    ASSERT_TRUE(start_next());
    // The first pump reads the head, which starts the count of 12.
    for (int k = 0; k < SOUND_FADE_IN_PUMPS; ++k) sound_pump_stream();
    EXPECT_EQ(sound_volume_multiplier(), 1);
    sound_pump_stream();
    EXPECT_EQ(sound_volume_multiplier(), 2);
    video_stop();
    for (int k = 0; k < SOUND_FADE_OUT_PUMPS - 1; ++k) sound_pump_stream();
    EXPECT_EQ(sound_volume_multiplier(), 2);
    sound_pump_stream();
    EXPECT_EQ(sound_volume_multiplier(), 1);
}

// A clip whose file stops answering is read to the end of what the ring
// holds; the record ring is then topped up again.
TEST_F(VideoClip, AClipFileThatGivesUpEndsTheClipAndFreesTheRecordRing) {
    ClipWriter c(40, 40, 80);
    for (int k = 0; k < 40; ++k) c.picture(static_cast<uint16_t>(k)).sound(0x80);
    c.end();
    MemFile& f = memfs_add(CLIP_PATH, clip_file({c.bytes}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    memfs_add("\\M.TMP", pad_to_blocks(Bytes(20 * 2048, 0)));
    stream_open("\\M.TMP");
    clip_queue_next();
    ASSERT_TRUE(start_next());
    uint8_t block[VIDEO_AUDIO_BLOCK_BYTES];
    ASSERT_EQ(clip_fill_audio(block), 1);
    stream_fill();
    EXPECT_EQ(stream_bytes_held(), 0u);  // held back while the clip is read
    f.fail_reads_from = 0;
    for (int i = 0; i < 100 && video_is_active(); ++i) {
        clip_read_block();
        clip_fill_audio(block);
    }
    EXPECT_FALSE(video_is_active());
    EXPECT_FALSE(clip_is_reading());
    stream_fill();
    EXPECT_EQ(stream_bytes_held(), 8u * 2048);
}

// With a sound device the pump fills the stream blocks the play cursor has
// left with the clip's sound, one clip block a refill.
class VideoClipStream : public VideoClip {
protected:
    void SetUp() override {
        VideoClip::SetUp();
        tick_seen.store(1);
        sound_init();
    }
    void TearDown() override {
        sound_shutdown();
        VideoClip::TearDown();
    }
};

TEST_F(VideoClipStream, ThePumpRefillsTheBlocksPlayedWithTheClipsSound) {
    ASSERT_NE(sound_stream_buffer(), nullptr);
    ClipWriter c(6, 6, 12);
    for (int k = 0; k < 6; ++k) c.picture(static_cast<uint16_t>(0x1000 + k)).sound(static_cast<uint8_t>(0xA0 + k));
    c.end();
    open({c.bytes});
    clip_queue_next();
    ASSERT_TRUE(start_next());
    const int first = sound_fill_index();
    plat::headless::advance_ms(200);  // the play cursor moves on by 3 blocks
    sound_pump_stream();
    EXPECT_EQ(video_counts().audio_blocks, 3u);
    EXPECT_EQ(picture_pixel(0), 0x1002);
    plat::SoundLock lock;
    ASSERT_EQ(plat::sound_buffer_lock(sound_stream_buffer(), 0, 0, &lock, plat::DSBLOCK_ENTIREBUFFER), plat::DS_OK);
    for (int k = 0; k < 3; ++k) {
        const int block = (first + k) % STREAM_BLOCKS;
        EXPECT_EQ(lock.ptr1[block * STREAM_BLOCK_BYTES + 700], 0xA0 + k) << k;
    }
    lock.bytes1 = 0;
    plat::sound_buffer_unlock(sound_stream_buffer(), lock);
}

}  // namespace
