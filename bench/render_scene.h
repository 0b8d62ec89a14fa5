// The set-up the model benchmarks share: build 0, an empty arena, the
// model loader and work buffers, one camera at the origin looking along
// +z, and a 640 x 480 16-bit screen as the canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "engine/shell/build_settings.h"
#include "engine/stream/resident.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/widetex.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "render/raster/cliprect.h"
#include "render/view/camera.h"
#include "render/view/view.h"

inline void render_scene_open(std::vector<uint16_t>* screen) {
    build_select_index(0);
    heap_reset();
    widetex_reset();
    resident_list_init();
    shade_build_tables(OPTION_GRAY_DEFAULT);
    camera_reset_list();
    camera_select(camera_create());
    view_build_reciprocal_table();
    render_init_buffers(256, 256, MATERIAL_STATE_ARRAYS);
    model_tables_setup(256, 256);
    render_update_light();
    screen->assign(640 * 480, 0);
    canvas_set_clip(0, 0, 639, 479);
    canvas_pixels = reinterpret_cast<uint8_t*>(screen->data());
    canvas_pitch = 640 * 2;
    canvas_build_row_table();
}
