/*
 * Builds and edits model payloads for the tests and gives them something to be drawn on. A kit
 * file is read as bytes, optionally split into items, changed and joined again, then wrapped in an
 * arena record and passed to the model loader by load_model. model_world_reset has to come before
 * loading, as it prepares the arena, the resident list and the loader tables. ModelCanvas lends
 * its pixels to the engine's global canvas for as long as it lives, and place_instance readies a
 * loaded model for the current camera.
 */
#include "tests/support/model_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/build/build_settings.h"
#include "engine/maths/byte_order.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "game/game_hooks.h"
#include "render/model/model_load.h"
#include "tests/support/render_world.h"

const char* const KIT_MODELS[] = {"fighter", "tank",     "building", "tower",         "tree",
                                  "beacon",  "showcase", "windmill", "radar_station", "radar_station_far",
                                  "ball"};
// Counted here because the header declares the array without a size, so other sources cannot take
// its sizeof.
const int KIT_MODEL_COUNT = sizeof(KIT_MODELS) / sizeof(KIT_MODELS[0]);

namespace {

std::string kit_path(const std::string& name, const char* ext) {
    return std::string(BL_SOURCE_DIR) + "/tests/render/data/models/" + name + ext;
}

}  // namespace

// A file that cannot be opened gives empty bytes, not an error.
Bytes read_kit_model(const std::string& name) {
    std::ifstream in(kit_path(name, ".cobj"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string read_kit_description(const std::string& name) {
    std::ifstream in(kit_path(name, ".txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The payload is copied, so the caller's bytes may go afterwards. One byte more than the payload
// is allocated and the first body byte is skipped, which turns an even body address into an odd
// one and exercises unaligned reads.
StreamRecord* model_record(int32_t id, const Bytes& payload, int32_t expiry) {
    auto* r = static_cast<StreamRecord*>(
        mem_alloc(static_cast<uint32_t>(sizeof(StreamRecord) + payload.size() + 1), MEM_MODE_ARENA));
    std::memset(r, 0, sizeof(StreamRecord));
    uint8_t* body = record_body(r) + 1;
    if (!payload.empty()) std::memcpy(body, payload.data(), payload.size());
    r->payload = body;
    r->payload_length = static_cast<uint32_t>(payload.size());
    r->tag = chunk_tag("Cobj");
    r->parameter = id;
    r->unload_argument = 1;
    r->expiry = expiry;
    r->unload_script = r->load_condition = r->load_action = "";
    return r;
}

// render_world_reset empties the arena, so the model buffers have to be set up after it.
void model_world_reset(int build_index) {
    game_register_hooks();
    render_world_reset(build_index);
    render_models_setup();
}

void model_world_teardown() { render_world_teardown(); }

// Each item is a 12-byte header (tag, size, index) followed by its body, and the size includes the
// header: size 20 means 8 body bytes and the next item 20 bytes on. Parsing stops at the first
// item that does not fit and returns those before it.
std::vector<PayloadItem3d> payload_items(const Bytes& payload) {
    std::vector<PayloadItem3d> items;
    size_t pos = 0;
    while (pos + 12 <= payload.size()) {
        const uint32_t size = load_le_u32(&payload[pos + 4]);
        // A size below 12 would give a body range that ends before it starts, and a size of 0
        // would keep pos in place for ever.
        if (size < 12 || pos + size > payload.size()) break;
        items.push_back(
            {load_le_u32(&payload[pos]), load_le_u32(&payload[pos + 8]),
             Bytes(payload.begin() + static_cast<long>(pos) + 12, payload.begin() + static_cast<long>(pos + size))});
        pos += size;
    }
    return items;
}

// Overwrites four bytes in place, low byte first. The body is not grown, so offset + 4 must lie
// within it.
void put_u32(Bytes& body, size_t offset, uint32_t value) {
    for (int k = 0; k < 4; ++k) body[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

uint32_t get_u32(const Bytes& body, size_t offset) { return load_le_u32(&body[offset]); }

// Sizes are computed from the bodies, so a test may lengthen or shorten a body without touching a
// size. Bytes that payload_items did not parse are absent from the result.
Bytes payload_bytes(const std::vector<PayloadItem3d>& items) {
    Bytes out;
    for (const PayloadItem3d& item : items) {
        const size_t at = out.size();
        out.resize(at + 12);
        put_u32(out, at, item.tag);
        put_u32(out, at + 4, static_cast<uint32_t>(item.body.size() + 12));
        put_u32(out, at + 8, item.index);
        out.insert(out.end(), item.body.begin(), item.body.end());
    }
    return out;
}

// The pointer goes into the vector and is lost once items are added or removed.
PayloadItem3d* find_item(std::vector<PayloadItem3d>& items, const char (&tag)[5], uint32_t index) {
    for (PayloadItem3d& item : items) {
        if (item.tag == chunk_tag(tag) && item.index == index) return &item;
    }
    return nullptr;
}

const ModelHeader* load_model(const Bytes& payload, int32_t id) {
    StreamRecord* r = model_record(id, payload);
    model_chunk_load(r);
    StreamRecord* resident = resident_list_acquire(chunk_tag("Cobj"), id);
    // Pairs with the acquire above, so the helper keeps no hold of its own. The returned model is
    // usable for as long as the record stays in the resident list.
    resident_record_release(resident);
    return model_of_record(resident);
}

#include "engine/display/canvas.h"
#include "render/draw2d/canvas_draw.h"
#include "render/model/model_instance.h"
#include "render/raster/cliprect.h"

// The buffer starts out filled with GUARD and clear(0) then wipes just the screen, leaving 4 guard
// rows at each end. The engine's canvas pointer is set to the fifth row, so drawing slightly above
// or below the screen lands in guard rows. The pitch is in bytes, two per pixel. The canvas is
// global: use one ModelCanvas at a time.
ModelCanvas::ModelCanvas()
    : width_(build->screen_width),
      height_(build->screen_height),
      pixels_(static_cast<size_t>(width_) * (height_ + 2 * GUARD_ROWS), GUARD) {
    clear(0);
    canvas_set_clip(0, 0, width_ - 1, height_ - 1);
    canvas_pixels = reinterpret_cast<uint8_t*>(pixels_.data() + static_cast<size_t>(width_) * GUARD_ROWS);
    canvas_pitch = width_ * 2;
    canvas_build_row_table();
}

ModelCanvas::~ModelCanvas() { canvas_pixels = nullptr; }

// Rows -4 to height + 3 are readable, which covers the guards; x must be within the width, as
// nothing is checked.
uint16_t ModelCanvas::at(int x, int y) const { return pixels_[static_cast<size_t>(y + GUARD_ROWS) * width_ + x]; }

// A pixel drawn in the fill colour itself goes uncounted, so pick a fill the model does not use.
int ModelCanvas::drawn(uint16_t fill) const {
    int n = 0;
    for (int y = 0; y < build->view_rows; ++y)
        for (int x = 0; x < width_; ++x) n += at(x, y) != fill;
    return n;
}

bool ModelCanvas::guards_intact() const {
    const size_t guard = static_cast<size_t>(width_) * GUARD_ROWS;
    for (size_t i = 0; i < guard; ++i) {
        // One index walks both guard areas, from the front of the buffer and from its back.
        if (pixels_[i] != GUARD || pixels_[pixels_.size() - 1 - i] != GUARD) return false;
    }
    // Nothing below the 3-D view either.
    for (int y = build->view_rows; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (at(x, y) != 0) return false;
    // Reached with the rows below the view still 0, so the check suits a canvas last cleared to 0;
    // another clear value fails it if the screen is taller than the view.
    return true;
}

void ModelCanvas::clear(uint16_t value) {
    std::fill(pixels_.begin() + static_cast<long>(width_) * GUARD_ROWS,
              pixels_.end() - static_cast<long>(width_) * GUARD_ROWS, value);
}

std::vector<uint16_t> ModelCanvas::screen() const {
    return std::vector<uint16_t>(pixels_.begin() + static_cast<long>(width_) * GUARD_ROWS,
                                 pixels_.end() - static_cast<long>(width_) * GUARD_ROWS);
}

Bytes building_with_cel(int32_t width, int32_t height, const Bytes& texels) {
    std::vector<PayloadItem3d> items = payload_items(read_kit_model("building"));
    const Bytes& materials = find_item(items, "3DTL")->body;
    // Materials start after one leading word, so word k of material 0 is at 4 + 4k: word 1 at byte
    // 8, word 3 at byte 16.
    const uint32_t cel = get_u32(materials, 4 + 4), block = get_u32(materials, 4 + 12);  // material 0's words 1, 3
    PayloadItem3d* cb = find_item(items, "3DCB", cel);
    PayloadItem3d* pd = find_item(items, "3DPD", block);
    if (cb == nullptr || pd == nullptr) return {};
    put_u32(cb->body, 4 + 60, static_cast<uint32_t>(width));  // the cel's width and height words
    put_u32(cb->body, 4 + 64, static_cast<uint32_t>(height));
    // The texel count is not compared with width x height, so a test can pass a block of the wrong
    // length on purpose.
    pd->body = texels;
    return payload_bytes(items);
}

Bytes building_texels(size_t n) {
    Bytes out(n);
    // Indices 0 to 4 give 1, 3, 5, 2, 4 and the next five give 2, 4, 1, 3, 5: each run of five is
    // shifted, and index 0 never appears.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(1 + (i * 7 + i / 5) % 5);
    return out;
}

// The camera must be set before the call. model_update_transform comes last because it works from
// the rotation rows and position written just before; after a later camera move it has to be run
// again.
void place_instance(ModelInstance* inst, const ModelHeader* model, const Vec3& position, Angle yaw,
                    const ModelHeader* far_model, Fixed lod) {
    model_init_instance(inst, model, far_model, lod);
    Mat33 turn;
    mat33_from_angles(yaw, 0, 0, &turn);
    for (int k = 0; k < 3; ++k) mat_set_row(&inst->object_to_world, k, turn.row[k]);
    model_set_position(position, inst);
    model_update_transform(inst);
}
