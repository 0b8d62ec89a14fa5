// What the drawing fuzz targets share: records over exact-size copies of
// the input (so a read past a payload is an error), the drawing state set
// up once for build 0's 16-bit screen, and a frame drawn into that screen.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/widetex.h"
#include "render/raster/cliprect.h"
#include "render/view/camera.h"
#include "tests/support/render_world.h"

// An arena record whose payload is `payload` itself (not copied).
inline StreamRecord* fuzz_record_over(const std::vector<uint8_t>& payload, const char (&tag)[5], int32_t parameter) {
    auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord), MEM_MODE_ARENA));
    if (r == nullptr) return nullptr;
    std::memset(r, 0, sizeof(StreamRecord));
    r->payload = payload.data();
    r->payload_length = static_cast<uint32_t>(payload.size());
    r->tag = chunk_tag(tag);
    r->parameter = parameter;
    r->expiry = 0x7FFFFFFF;
    return r;
}

inline std::vector<uint16_t>& fuzz_screen() {
    static std::vector<uint16_t> screen;
    return screen;
}

// Once a process: the render world of build 0 (an empty arena and
// resident list, the shade tables, one current camera), the screen and its
// clip.
inline void fuzz_view_setup() {
    static const bool ready = [] {
        render_world_reset(0);
        fuzz_screen().assign(static_cast<size_t>(build->screen_width) * build->screen_height, 0);
        canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
        return true;
    }();
    (void)ready;
}

// Runs draw with the canvas open over the screen.
template <class Draw>
void fuzz_view_draw(Draw draw) {
    canvas_pixels = reinterpret_cast<uint8_t*>(fuzz_screen().data());
    canvas_pitch = build->screen_width * 2;
    canvas_build_row_table();
    draw();
    canvas_pixels = nullptr;
}
