// The set-up the model benchmarks share: the render world of build 0 with
// the model loader and work buffers, one camera at the origin looking along
// +z, and the build's 640 x 480 16-bit screen as the canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "engine/stream/resident.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/widetex.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "render/raster/cliprect.h"
#include "render/view/camera.h"
#include "render/view/view.h"
#include "tests/support/render_world.h"

inline void render_scene_open(std::vector<uint16_t>* screen) {
    render_world_reset(0);
    render_models_setup();
    render_screen_open(screen);
}
