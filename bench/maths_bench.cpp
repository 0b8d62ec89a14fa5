// The per-vertex maths: point projection and the length functions.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/maths/points.h"
#include "engine/maths/vec2.h"
#include "engine/maths/vec3.h"
#include "render/view/camera.h"
#include "render/view/view.h"

namespace {

constexpr int POINTS = 256;

// The projections read `in` and write `out`; only camera_project_vertices uses `scratch` and
// `codes`.
struct PointSet {
    Vec3 in[POINTS];
    Vec3 out[POINTS];
    Vec3 scratch[POINTS];
    uint8_t codes[POINTS];
};

// One static set serves all the projection benchmarks. The fixed seed refills `in` with the same
// points on each call, so results do not depend on which benchmarks ran before. Depth starts at
// 1.0, so no input point lies at or behind z = 0 before a matrix is applied.
PointSet* make_points() {
    static PointSet set;
    std::mt19937 gen(1);
    std::uniform_int_distribution<int32_t> xy(-20 * FIX_ONE, 20 * FIX_ONE);
    std::uniform_int_distribution<int32_t> depth(FIX_ONE, 200 * FIX_ONE);
    for (Vec3& p : set.in) p = {xy(gen), xy(gen), depth(gen)};
    return &set;
}

void BM_points_project(benchmark::State& state) {
    PointSet* s = make_points();
    ProjectJob job{s->out, s->in, {}, 320 * FIX_ONE, POINTS};
    mat33_from_angles(300, 200, 100, &job.matrix);
    for (auto _ : state) {
        points_project(job);
        benchmark::DoNotOptimize(s->out);
    }
    // Counts points, not calls: each iteration adds 256 items, so the rate compares directly with
    // the other projections.
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_points_project);

void BM_camera_project_vertices(benchmark::State& state) {
    PointSet* s = make_points();
    // Pins the build selection here instead of inheriting whatever was selected earlier in the
    // run.
    build_select_index(0);
    Mat43 m;
    mat33_from_angles(300, 200, 100, &m);
    // mat33_from_angles fills the rotation only, and m starts uninitialised, so the position must
    // be set as well.
    m.position = {FIX_ONE, 2 * FIX_ONE, 50 * FIX_ONE};
    for (auto _ : state) {
        camera_project_vertices(m, s->in, s->scratch, s->out, s->codes, POINTS);
        benchmark::DoNotOptimize(s->out);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_camera_project_vertices);

void BM_view_project_point(benchmark::State& state) {
    PointSet* s = make_points();
    // Built ahead of the loop so that its cost stays out of the timing.
    view_build_reciprocal_table();
    for (auto _ : state) {
        for (int i = 0; i < POINTS; ++i) {
            Fixed size;
            benchmark::DoNotOptimize(view_project_point(FIX_ONE, &size, s->in[i], &s->out[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_view_project_point);

// Lengths run over many more points than one model has, so the branch
// predictor cannot learn the signs of the set by heart.
constexpr int LENGTH_POINTS = 16384;

// Filled once, on the first call, then shared by the 3-D and 2-D length benchmarks. They fetch it
// before their timed loops, so generating the points is not measured.
const std::vector<Vec3>& length_points() {
    static std::vector<Vec3> points = [] {
        std::vector<Vec3> v(LENGTH_POINTS);
        std::mt19937 gen(2);
        std::uniform_int_distribution<int32_t> d(-100 * FIX_ONE, 100 * FIX_ONE);
        for (Vec3& p : v) p = {d(gen), d(gen), d(gen)};
        return v;
    }();
    return points;
}

// The function is a template argument, so each instantiation calls a target known at compile time
// and the compiler may inline it. Name() replaces the template spelling in the report.
template <Fixed (*LENGTH)(const Vec3&)>
void BM_vec3_length(benchmark::State& state) {
    const std::vector<Vec3>& points = length_points();
    for (auto _ : state) {
        Fixed sum = 0;
        // Summing makes every result count, so no call can be dropped as unused.
        for (const Vec3& p : points) sum += LENGTH(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * LENGTH_POINTS);
}
BENCHMARK(BM_vec3_length<vec3_length_fast>)->Name("BM_vec3_length_fast");
BENCHMARK(BM_vec3_length<vec3_length_precise>)->Name("BM_vec3_length_precise");
BENCHMARK(BM_vec3_length<vec3_length_exact>)->Name("BM_vec3_length_exact");
BENCHMARK(BM_vec3_length<vec3_length_approx>)->Name("BM_vec3_length_approx");

// Takes x and z of the same 3-D points and ignores y, so no second set is needed.
template <Fixed (*LENGTH)(const Vec2&)>
void BM_vec2_length(benchmark::State& state) {
    const std::vector<Vec3>& points = length_points();
    for (auto _ : state) {
        Fixed sum = 0;
        for (const Vec3& p : points) sum += LENGTH({p.x, p.z});
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * LENGTH_POINTS);
}
BENCHMARK(BM_vec2_length<vec2_length_fast>)->Name("BM_vec2_length_fast");
BENCHMARK(BM_vec2_length<vec2_length_precise>)->Name("BM_vec2_length_precise");

}  // namespace
