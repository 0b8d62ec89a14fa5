/*
 * Puts the renderer's global state at a known start for tests and takes it down again.
 * render_world_reset covers the arena and the view, render_models_setup then adds what model
 * drawing needs, and render_screen_open points the canvas at a caller's pixels. The view functions
 * can be used alone when the arena is to be kept.
 */
#include "tests/support/render_world.h"

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "engine/stream/resident.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/image/cel.h"
#include "render/image/widetex.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "render/raster/cliprect.h"
#include "render/view/camera.h"
#include "render/view/view.h"

namespace {

// What the game's start-up list gives the model code.
constexpr int RENDER_VERTICES = 256;
constexpr int RENDER_NORMALS = 256;

void arena_reset(int build_index) {
    build_select_index(build_index);
    heap_reset();
    resident_list_init();
}

// The position and angle calls name no camera, so the new one has to be selected before them.
void camera_at_origin() {
    camera_reset_list();
    camera_select(camera_create());
    camera_set_position({0, 0, 0});
    camera_set_angles(0, 0, 0);
}

}  // namespace

void render_view_reset() {
    widetex_reset();
    render_frame = RenderFrame{};
    // The same level goes into the frame and the shade tables, so the two agree.
    render_frame.gray_level = OPTION_GRAY_DEFAULT;
    fog_level = 0;
    shade_build_tables(OPTION_GRAY_DEFAULT);
    camera_at_origin();
}

void render_view_teardown() {
    resident_list_free_all();
    resident_list_drop_retired();
    widetex_reset();
    render_frame = RenderFrame{};
    fog_level = 0;
}

void render_world_reset(int build_index) {
    arena_reset(build_index);
    render_view_reset();
}

void render_world_teardown() {
    render_view_teardown();
    build_select_index(0);
}

// Lighter than render_world_reset: render_frame, the fog level and the shade tables keep their
// values.
void render_world_restart(int build_index) {
    arena_reset(build_index);
    widetex_reset();
    camera_at_origin();
}

// Run it after an arena reset, never before, since the buffers live in the arena.
void render_models_setup() {
    model_tables_setup(RENDER_VERTICES, RENDER_NORMALS);
    render_init_buffers(RENDER_VERTICES, RENDER_NORMALS, MATERIAL_STATE_ARRAYS);
    view_build_reciprocal_table();
    render_update_light();
}

// The canvas keeps a raw pointer into the vector, so the caller must keep it alive and not resize
// it while drawing. Old pixels remain when the size is unchanged.
void render_screen_open(std::vector<uint16_t>* screen) {
    // resize, not assign: a harness that opens it again on every input
    // keeps the pixels, and no time goes on clearing them.
    screen->resize(static_cast<size_t>(build->screen_width) * build->screen_height, 0);
    canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
    canvas_pixels = reinterpret_cast<uint8_t*>(screen->data());
    canvas_pitch = build->screen_width * 2;
    canvas_build_row_table();
}
