// Fuzzes the monitor's run decoder and clip player and the cockpit's record
// loaders. Byte 0 picks what the rest is:
//   0..2  a "VID!" body (kind byte and runs), decoded as it is, and in 565;
//   3     a clip, played from a clip file through the clip ring until it
//         ends (it must end: every step reads clip bytes);
//   4..10 a record payload for the cockpit picture, crosshair, laser, goal,
//         monitor picture, font or "Ctxt" loader (640 or 320 wide by byte
//         0's high bit), then drawn into a screen of exactly its size.
// Every record the loaders took must go back at their shut-down.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/frame/frame.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/stream/clip.h"
#include "engine/stream/file_ops.h"
#include "engine/stream/record.h"
#include "game/game_hooks.h"
#include "game/game_main.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/cel.h"
#include "render/raster/cliprect.h"
#include "render/video/video.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/text.h"
#include "world/weapons/missile.h"

namespace {

constexpr uint32_t BLOCK = 2048;

std::vector<uint8_t> clip_file;
int64_t position = 0;

plat::File* fuzz_open(const char*) {
    position = 0;
    return reinterpret_cast<plat::File*>(&clip_file);
}
void fuzz_close(plat::File*) {}
int64_t fuzz_read(plat::File*, void* dst, int64_t n) {
    const int64_t size = static_cast<int64_t>(clip_file.size());
    const int64_t got = position >= size ? 0 : (n < size - position ? n : size - position);
    if (got > 0) std::memcpy(dst, clip_file.data() + position, static_cast<size_t>(got));
    position += got;
    return got;
}
bool fuzz_seek(plat::File*, int64_t p) {
    position = p;
    return true;
}
int64_t fuzz_tell(plat::File*) { return position; }
int64_t fuzz_size(plat::File*) { return static_cast<int64_t>(clip_file.size()); }
bool fuzz_exists(const char*) { return true; }
const FileOps FUZZ_OPS = {fuzz_open, fuzz_close, fuzz_read, fuzz_seek, fuzz_tell, fuzz_size, fuzz_exists};

void decode(uint8_t mode, const uint8_t* data, size_t size) {
    if (size == 0) return;
    std::vector<uint8_t> body(data, data + size);  // exactly the chunk
    const uint8_t* runs = body.data() + 1;
    const uint8_t* end = body.data() + body.size();
    const bool key = body[0] == VIDEO_KEY_FRAME;
    if (mode == 0) key ? video_decode_key_frame(runs, end) : video_decode_delta_frame(runs, end);
    if (mode == 1) key ? video_decode_key_frame_565(runs, end) : video_decode_delta_frame_565(runs, end);
    if (mode == 2) video_decode_delta_frame(runs, end);
}

void play_clip(const uint8_t* data, size_t size) {
    const uint32_t blocks = static_cast<uint32_t>((size + BLOCK - 1) / BLOCK);
    clip_file.assign(BLOCK, 0);
    const uint32_t entry[2] = {BLOCK, blocks};
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 4; ++i) clip_file[4 * w + i] = static_cast<uint8_t>(entry[w] >> (8 * i));
    clip_file.insert(clip_file.end(), data, data + size);
    clip_file.resize(BLOCK * (1 + blocks), 0);
    file_ops_use(&FUZZ_OPS);
    clip_reset();
    video_reset();
    if (!clip_file_open("\\CLIP.STR")) __builtin_trap();
    clip_queue_next();
    if (clip_start_queued()) video_start();
    uint8_t sound[VIDEO_AUDIO_BLOCK_BYTES];
    // A chunk is at least 8 bytes, and every step takes at least one.
    const size_t steps = size / 8 + 4;
    for (size_t k = 0; k < steps && video_is_active(); ++k) {
        clip_read_block();
        clip_fill_audio(sound);
        clip_current_picture();
    }
    if (video_is_active() || clip_is_reading()) __builtin_trap();
    clip_reset();
    file_ops_use(nullptr);
}

StreamRecord* record(const char (&tag)[5], const uint8_t* data, size_t size, int32_t parameter) {
    auto* r =
        static_cast<StreamRecord*>(mem_alloc(static_cast<uint32_t>(sizeof(StreamRecord) + size + 1), MEM_MODE_ARENA));
    if (r == nullptr) return nullptr;
    std::memset(r, 0, sizeof(StreamRecord));
    uint8_t* body = record_body(r) + 1;  // payloads may lie at odd addresses
    if (size) std::memcpy(body, data, size);
    r->payload = body;
    r->payload_length = static_cast<uint32_t>(size);
    r->tag = chunk_tag(tag);
    r->parameter = parameter;
    return r;
}

void load_and_draw(uint8_t mode, const uint8_t* data, size_t size) {
    build_select_index(mode & 0x80 ? 1 : 0);
    heap_reset();
    hud_init();
    game_state = GAME_STATE_PLAYING;
    const int32_t parameter = size >= 4 ? static_cast<int32_t>(data[size - 1]) : 0;
    switch ((mode & 0x7F) - 4) {
        case 0: hud_load_cockpit(record("Zcp2", data, size, 0)); break;
        case 1: hud_load_crosshair(record("2sig", data, size, 0)); break;
        case 2: hud_load_laser_frames(record("2laz", data, size, 0)); break;
        case 3: hud_load_goal_picture(record("2gol", data, size, 0)); break;
        case 4: hud_load_monitor_picture(record("Cwgr", data, size, 0)); break;
        case 5: text_set_font(record("2fnt", data, size, 0)); break;
        default: text_show_chunk(record("Ctxt", data, size, parameter)); break;
    }
    std::vector<uint16_t> screen(static_cast<size_t>(build->screen_width) * build->screen_height);
    canvas_pixels = reinterpret_cast<uint8_t*>(screen.data());
    canvas_pitch = build->screen_width * 2;
    canvas_build_row_table();
    canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
    hud_draw_dashboard();
    hud_draw(missile_stock);
    hud_draw_cockpit_frame();
    for (uint32_t side = 0; side < LASER_BOLT_SIDES; ++side) {
        crosshair_image.sprite.current_frame = side;
        canvas_draw_sprite(&crosshair_image.cel);
        for (int32_t age = 0; age < laser_image.frame_count; ++age) {
            CelControlBlock bolt = laser_image.cel;
            bolt.sprite = const_cast<SpriteView*>(hud_laser_frame(age, side));
            canvas_draw_sprite(&bolt);
        }
    }
    text_draw_in_monitor(message_line.text, 0x7FFF, 2, 5);
    canvas_pixels = nullptr;
    hud_shutdown();
    for (int i = 0; i < heap_descriptor_count(); ++i) {
        if (heap_table[i].state == HEAP_ALLOCATED) __builtin_trap();
    }
    build_select_index(0);
}

}  // namespace

// The engine runs with the game's hooks, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_register_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    if ((mode & 0x7F) < 3) {
        decode(mode & 0x7F, data + 1, size - 1);
    } else if ((mode & 0x7F) == 3) {
        play_clip(data + 1, size - 1);
    } else {
        load_and_draw(mode, data + 1, size - 1);
    }
    return 0;
}
