// One flip shown in the SDL window, as a real run shows every frame: the
// picture converted, uploaded and scaled into the 4:3 letterbox of a
// desktop-full-screen window, sharp (whole multiples by the nearest pixel,
// then the last fraction smoothed) and smooth. On SDL's dummy video
// driver with its software renderer (a 1024 x 768 desktop), so the figure
// is the processor's work, which a machine without a graphics card does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

constexpr const char* CLASS_NAME = "PresentBenchClass";

intptr_t quiet_proc(plat::Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    return plat::window_default_proc(w, msg, wp, lp);
}

void set_env(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

void show_loop(benchmark::State& state, const char* scaling, int width, int height) {
    plat::shutdown();
    set_env("BL_PLATFORM", "sdl");
    set_env("SDL_VIDEODRIVER", "dummy");
    set_env("SDL_RENDER_DRIVER", "software");
    set_env("BL_WINDOWED", nullptr);
    set_env("BL_SCALE", scaling);
    if (plat::init()) {
        static const bool registered = plat::window_register_class(CLASS_NAME, quiet_proc);
        int sw = 0, sh = 0;
        plat::screen_size(&sw, &sh);
        plat::Window* window = registered ? plat::window_create(CLASS_NAME, "present bench", sw, sh) : nullptr;
        if (window) {
            plat::window_show(window);
            plat::dd_create();
            plat::dd_set_cooperative_level(window, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE);
            plat::dd_set_display_mode(width, height, 16);
            plat::Surface* primary = plat::dd_create_primary(1);
            plat::Surface* back = plat::surface_back_buffer(primary);
            uint32_t colour = 0;
            for (auto _ : state) {
                plat::surface_fill(back, nullptr, ++colour & 0xFFFF);
                plat::surface_flip(primary);
            }
            plat::dd_release();
            plat::window_destroy(window);
        } else {
            state.SkipWithError("no window");
        }
    } else {
        state.SkipWithError("SDL video cannot start here");
    }
    plat::shutdown();
    set_env("BL_PLATFORM", "headless");
    set_env("BL_SCALE", nullptr);
    plat::init();
}

void BM_ShowSharp320x200(benchmark::State& state) { show_loop(state, "sharp", 320, 200); }
void BM_ShowSmooth320x200(benchmark::State& state) { show_loop(state, "smooth", 320, 200); }
void BM_ShowSharp320x240(benchmark::State& state) { show_loop(state, "sharp", 320, 240); }
void BM_ShowSmooth320x240(benchmark::State& state) { show_loop(state, "smooth", 320, 240); }
void BM_ShowSharp640x480(benchmark::State& state) { show_loop(state, "sharp", 640, 480); }
void BM_ShowSmooth640x480(benchmark::State& state) { show_loop(state, "smooth", 640, 480); }

}  // namespace

BENCHMARK(BM_ShowSharp320x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowSmooth320x200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowSharp320x240)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowSmooth320x240)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowSharp640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowSmooth640x480)->Unit(benchmark::kMicrosecond);
