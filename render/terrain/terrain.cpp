#include "render/terrain/terrain.h"

#include <algorithm>
#include <cstring>

#include "engine/maths/byte_order.h"
#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "engine/stream/chunk.h"
#include "platform/trace.h"
#include "render/terrain/terrain_draw.h"
#include "render/terrain/terrain_tiles.h"

namespace {

constexpr ChunkTag TAG_HEADER = chunk_tag("tPCH");
constexpr ChunkTag TAG_CELLS = chunk_tag("aPCH");
constexpr ChunkTag TAG_EDGES = chunk_tag("aPTH");
constexpr ChunkTag TAG_POINTS = chunk_tag("aPTO");

// The "tPCH" data, little-endian.
constexpr uint32_t HEADER_BYTES = 180;
constexpr uint32_t HEADER_N = 0;
constexpr uint32_t HEADER_M = 4;
constexpr uint32_t HEADER_ORIGIN = 8;
constexpr uint32_t HEADER_LEVELS = 28;
constexpr uint32_t HEADER_POINT_COUNT = 32;
constexpr uint32_t HEADER_COURSE_BASE = 36;
constexpr uint32_t HEADER_COURSE_RESERVED = 40;
constexpr uint32_t HEADER_TILE_IDS = 52;

constexpr uint32_t CELL_BYTES = sizeof(TerrainCell);

constexpr Fixed ONE = FIX_ONE;
constexpr Fixed FRACTION = FIX_ONE - 1;  // 0xFFFF: the upper triangle's complement

// The current map: the header's values in native form, the cells in place
// in the record.
struct TerrainMap {
    StreamRecord* record;
    const TerrainCell* cells;
    int32_t samples_per_line;  // N
    int32_t line_count;        // M
    Vec3 origin;
    int32_t levels;  // as stored
    int32_t tile_ids[TILE_SLOTS];
    CourseRecord course;  // the course's words and items, for course_set
};

TerrainMap map{};

// The data of the last item of each tag the map uses.
struct MapItems {
    const uint8_t* header = nullptr;
    const uint8_t* cells = nullptr;
    uint32_t cell_bytes = 0;
    const uint8_t* edges = nullptr;
    uint32_t edge_bytes = 0;
    const uint8_t* points = nullptr;
    uint32_t point_bytes = 0;
};

MapItems map_items(const StreamRecord* record) {
    MapItems found;
    ChunkItemView item;
    for (uint32_t offset = 0; chunk_item_at(record->payload, record->payload_length, offset, &item);
         offset += item.size) {
        const uint8_t* data = item.start + CHUNK_ITEM_HEAD_BYTES;
        const uint32_t bytes = item.size - CHUNK_ITEM_HEAD_BYTES;
        if (item.tag == TAG_HEADER) {
            found.header = bytes >= HEADER_BYTES ? data : nullptr;
        } else if (item.tag == TAG_CELLS) {
            found.cells = data;
            found.cell_bytes = bytes;
        } else if (item.tag == TAG_EDGES) {
            found.edges = data;
            found.edge_bytes = bytes;
        } else if (item.tag == TAG_POINTS) {
            found.points = data;
            found.point_bytes = bytes;
        }
    }
    return found;
}

// The checked native view of a "Cptc" record: a header, sizes of at least
// 1 x 1 whose cells the "aPCH" data holds whole. Null when it holds, else
// what is wrong.
const char* map_read(StreamRecord* record, TerrainMap* out) {
    const MapItems items = map_items(record);
    if (items.header == nullptr) return "no header item of full size";
    if (items.cells == nullptr) return "no cell item";
    const uint8_t* h = items.header;
    const int32_t n = load_le_i32(h + HEADER_N);
    const int32_t m = load_le_i32(h + HEADER_M);
    if (n <= 0 || m <= 0) return "a size below 1 x 1";
    if (uint64_t{CELL_BYTES} * static_cast<uint64_t>(n) * static_cast<uint64_t>(m) > items.cell_bytes) {
        return "fewer cells than its size";
    }
    out->record = record;
    out->cells = reinterpret_cast<const TerrainCell*>(items.cells);
    out->samples_per_line = n;
    out->line_count = m;
    out->origin = {load_le_i32(h + HEADER_ORIGIN), load_le_i32(h + HEADER_ORIGIN + 4),
                   load_le_i32(h + HEADER_ORIGIN + 8)};
    out->levels = load_le_i32(h + HEADER_LEVELS);
    for (int i = 0; i < TILE_SLOTS; ++i) out->tile_ids[i] = load_le_i32(h + HEADER_TILE_IDS + 4 * i);
    // The course code copies what it uses of these, checked by their sizes.
    out->course = {load_le_u32(h + HEADER_POINT_COUNT),     load_le_i32(h + HEADER_COURSE_BASE),
                   load_le_i32(h + HEADER_COURSE_RESERVED), items.edges,
                   items.edges ? items.edge_bytes : 0,      items.points,
                   items.points ? items.point_bytes : 0};
    return nullptr;
}

void map_release(TerrainMap* m) {
    mem_free(m->record);
    *m = TerrainMap{};
}

// h(a, b) = 256 x the height byte, the line and position clamped into the
// map: the samples past the last line and position are the edge's own.
Fixed sample(int64_t line, int64_t position) {
    const int64_t a = std::clamp<int64_t>(line, 0, map.line_count - 1);
    const int64_t b = std::clamp<int64_t>(position, 0, map.samples_per_line - 1);
    return Fixed{map.cells[a * map.samples_per_line + b].height} << TERRAIN_HEIGHT_SHIFT;
}

// The unit normal of a triangle whose slopes (height change per 1.0 unit
// along x and z) are -a and -b: (a, 1.0, b) normalised; a level triangle's
// is exactly up.
void normal_of(Fixed a, Fixed b, Vec3* normal) {
    *normal = {a, ONE, b};
    if (a != 0 || b != 0) vec3_normalise(normal);
}

Fixed height_at(const Vec3& p, Vec3* normal) {
    if (normal) *normal = {0, ONE, 0};
    if (map.record == nullptr) return TERRAIN_OFF_MAP;
    const int32_t x = wrap_sub(p.x, map.origin.x);
    const int32_t z = wrap_sub(p.z, map.origin.z);
    const int32_t i = x >> FIX_SHIFT;
    const int32_t j = z >> FIX_SHIFT;
    if (j < 0 || i < 0 || j > map.samples_per_line || i > map.line_count) return TERRAIN_OFF_MAP;
    const Fixed fz = z & FRACTION;
    const Fixed fx = x & FRACTION;
    const Fixed h01 = sample(i, int64_t{j} + 1);
    const Fixed h10 = sample(int64_t{i} + 1, j);
    if (fz + fx <= ONE) {
        const Fixed h00 = sample(i, j);
        const Fixed dz = h01 - h00;
        const Fixed dx = h10 - h00;
        if (normal) normal_of(-dx, -dz, normal);
        return h00 + fix_mul(dz, fz) + fix_mul(dx, fx);
    }
    const Fixed h11 = sample(int64_t{i} + 1, int64_t{j} + 1);
    const Fixed ez = h10 - h11;
    const Fixed ex = h01 - h11;
    if (normal) normal_of(ex, ez, normal);
    return h11 + fix_mul(ez, FRACTION - fz) + fix_mul(ex, FRACTION - fx);
}

}  // namespace

void terrain_init() {
    map = TerrainMap{};
    terrain_tiles_init();
    terrain_draw_init();
}

void terrain_shutdown() {
    terrain_draw_shutdown();
    terrain_tiles_shutdown();
    map_release(&map);
}

bool terrain_load_map(StreamRecord* record) {
    if (record == nullptr) return false;
    TerrainMap next{};
    if (const char* fault = map_read(record, &next)) {
        plat::trace("terrain", "map \"Cptc\" %d refused: %s", static_cast<int>(record->parameter), fault);
        mem_free(record);
        return false;
    }
    if (map.record != record) map_release(&map);
    map = next;
    return true;
}

const CourseRecord* terrain_course() { return map.record ? &map.course : nullptr; }

bool terrain_has_map() { return map.record != nullptr; }

int32_t terrain_samples_per_line() { return map.samples_per_line; }

int32_t terrain_line_count() { return map.line_count; }

int terrain_levels() { return map.record ? std::clamp(map.levels, 1, TERRAIN_LEVELS) : 1; }

const TerrainCell* terrain_cell(int64_t line, int64_t position) {
    if (map.record == nullptr || line < 0 || position < 0 || line >= map.line_count ||
        position >= map.samples_per_line) {
        return nullptr;
    }
    return &map.cells[line * map.samples_per_line + position];
}

Vec3 terrain_origin() { return map.origin; }

const int32_t* terrain_tile_ids() { return map.record ? map.tile_ids : nullptr; }

void terrain_to_map_coords(Vec3* p) {
    p->x = wrap_sub(p->x, map.origin.x);
    p->y = wrap_sub(p->y, map.origin.y);
    p->z = wrap_sub(p->z, map.origin.z);
}

Fixed terrain_height(const Vec3& p) { return height_at(p, nullptr); }

Fixed terrain_height_normal(const Vec3& p, Vec3* normal) { return height_at(p, normal); }
