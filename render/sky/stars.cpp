/*
 * Scatters random star directions and colours into two parallel arrays, grouped by sector, and
 * plots some of the sectors as single pixels each frame. Drawing projects one sector at a time
 * into a shared screen buffer, overwriting the previous sector's points, and finds each colour by
 * the same index as its direction. star_direction and star_colour index the arrays unchecked, so
 * they need a successful build first.
 */
#include "render/sky/stars.h"

#include <algorithm>

#include "engine/display/canvas.h"
#include "engine/maths/points.h"
#include "engine/maths/rng.h"
#include "engine/memory/mem.h"
#include "render/draw2d/canvas_draw.h"
#include "render/sky/sky.h"

namespace {

constexpr Angle SECTOR_SPAN = 512;
constexpr int32_t AZIMUTH_MASK = 0x1FF;
constexpr int32_t ELEVATION_MASK = 0x3FF;
constexpr int32_t SHADE_MASK = 7;
constexpr int32_t RED_BASE = 8;
constexpr int32_t TINT_OFFSET = 3;
constexpr int32_t CHANNEL_MIN = 8;
constexpr int32_t CHANNEL_MAX = 15;
constexpr int SECTORS_DRAWN = 3;

Vec3* directions = nullptr;
uint32_t* colours = nullptr;  // a Colour555 in the low 16 bits
int per_sector = 0;
Vec3 screen[STARS_PER_SECTOR_MAX];

void stars_free() {
    mem_free(directions);
    mem_free(colours);
    directions = nullptr;
    colours = nullptr;
    per_sector = 0;
}

int32_t channel_tint(int32_t red) {
    // Red 8 gives 5 to 12 before the clamp and so 8 to 12 after it; red 15 gives 12 to 19 and so
    // 12 to 15.
    return std::clamp(red - TINT_OFFSET + (rng_next() & SHADE_MASK), CHANNEL_MIN, CHANNEL_MAX);
}

}  // namespace

void stars_build(int n) {
    stars_free();
    // Rounding down to whole sectors turns 1003 into 1000, or 125 a sector; the upper clamp keeps
    // a sector within the screen buffer.
    n = std::clamp(n, 0, STARS_MAX) & ~(STAR_SECTORS - 1);
    if (n == 0) return;
    directions = static_cast<Vec3*>(mem_alloc(static_cast<uint32_t>(n) * sizeof(Vec3), MEM_MODE_ARENA));
    colours = static_cast<uint32_t*>(mem_alloc(static_cast<uint32_t>(n) * sizeof(uint32_t), MEM_MODE_ARENA));
    // per_sector is set only after this check, so a failed build leaves it 0 and stars_draw
    // returns at once.
    if (directions == nullptr || colours == nullptr) {
        stars_free();
        return;
    }
    per_sector = n / STAR_SECTORS;
    for (int k = 0, i = 0; k < STAR_SECTORS; ++k) {
        // Azimuth falls as k rises: sector 0 starts at 512 and sector 1 at 0.
        const Angle base = SECTOR_SPAN - SECTOR_SPAN * k;
        for (int s = 0; s < per_sector; ++s, ++i) {
            const Angle azimuth = base + (rng_next() & AZIMUTH_MASK);
            const Angle elevation = rng_next() & ELEVATION_MASK;
            sky_direction(azimuth, elevation, &directions[i]);
        }
    }
    for (int i = 0; i < n; ++i) {
        const int32_t r = RED_BASE + (rng_next() & SHADE_MASK);
        const int32_t g = channel_tint(r);
        const int32_t b = channel_tint(r);
        colours[i] = static_cast<uint32_t>(r << 10 | g << 5 | b);
    }
}

int stars_per_sector() { return per_sector; }

Vec3 star_direction(int i) { return directions[i]; }

uint16_t star_colour(int i) { return static_cast<uint16_t>(colours[i]); }

void stars_draw(Angle yaw, Angle pitch, Angle roll) {
    if (canvas_pixels == nullptr || per_sector == 0) return;
    Mat33 m;
    sky_view_matrix(yaw, pitch, roll, &m);
    const Fixed cx = sky_centre_x(), cy = sky_centre_y();
    // Yaw 0 gives -1, which the mask wraps to 7, so sectors 7, 0 and 1 are drawn.
    const int first = (((yaw & ANGLE_MASK) >> 9) - 1) & (STAR_SECTORS - 1);
    for (int d = 0; d < SECTORS_DRAWN; ++d) {
        const int sector = (first + d) & (STAR_SECTORS - 1);
        const ProjectJob job{screen, directions + sector * per_sector, m, sky_focal_length(), per_sector};
        points_project(job);
        for (int s = 0; s < per_sector; ++s) {
            const Vec3& p = screen[s];
            if (p.z <= STAR_MIN_DEPTH) continue;
            const int32_t x = static_cast<int32_t>((int64_t{p.x} + cx) >> FIX_SHIFT);
            const int32_t y = static_cast<int32_t>((int64_t{cy} - p.y) >> FIX_SHIFT);
            pixel_plot_above_bottom(x, y, star_colour(sector * per_sector + s));
        }
    }
}
