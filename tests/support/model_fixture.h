// Shared set-up of the model tests: kit models read from
// tests/render/data/models, records made around payloads (at odd
// addresses, as payloads may lie), a payload editor for malformed variants,
// and the buffers, camera and canvas the drawing needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/stream/record.h"
#include "render/model/model.h"

using Bytes = std::vector<uint8_t>;

// The kit models the fixtures hold.
extern const char* const KIT_MODELS[];
extern const int KIT_MODEL_COUNT;

Bytes read_kit_model(const std::string& name);
std::string read_kit_description(const std::string& name);

// A record of tag "Cobj" around the payload, which starts at an odd
// address; expiry as given.
StreamRecord* model_record(int32_t id, const Bytes& payload, int32_t expiry = 1000);

// Arena, wide textures, resident list, loader tables, work buffers, shade
// tables and one camera at the origin looking along +z; build by index.
void model_world_reset(int build_index = 0);
// Its tear-down: render_world_teardown (the model buffers stay in the arena).
void model_world_teardown();

// A payload as items that tests can change and write back.
struct PayloadItem3d {
    uint32_t tag;
    uint32_t index;
    Bytes body;
};
std::vector<PayloadItem3d> payload_items(const Bytes& payload);
Bytes payload_bytes(const std::vector<PayloadItem3d>& items);
PayloadItem3d* find_item(std::vector<PayloadItem3d>& items, const char (&tag)[5], uint32_t index = 0);
void put_u32(Bytes& body, size_t offset, uint32_t value);
uint32_t get_u32(const Bytes& body, size_t offset);

// The kit's building with the cel of its texture (material 0) w x h texels
// and that texture's texel block replaced by `texels`.
Bytes building_with_cel(int32_t width, int32_t height, const Bytes& texels);
// n texels of a pattern of the building palette's indices 1..5.
Bytes building_texels(size_t n);

// Loads the payload as a "Cobj" record of this id and returns its model.
const ModelHeader* load_model(const Bytes& payload, int32_t id = 1);

// The build's screen as the locked canvas, 16-bit pixels, with guard rows
// above and below that nothing may touch.
class ModelCanvas {
public:
    ModelCanvas();
    ~ModelCanvas();
    uint16_t at(int x, int y) const;
    // Pixels of the 3-D view that are not the fill value.
    int drawn(uint16_t fill = 0) const;
    bool guards_intact() const;
    void clear(uint16_t value);
    const std::vector<uint16_t>& pixels() const { return pixels_; }
    std::vector<uint16_t> screen() const;

private:
    static constexpr int GUARD_ROWS = 4;
    static constexpr uint16_t GUARD = 0xA5A5;
    int width_;
    int height_;
    std::vector<uint16_t> pixels_;
};

// An instance of the model at (x, y, z) turned by yaw, transformed for the
// current camera.
struct ModelInstance;
void place_instance(ModelInstance* inst, const ModelHeader* model, const Vec3& position, Angle yaw = 0,
                    const ModelHeader* far_model = nullptr, Fixed lod = 0);
