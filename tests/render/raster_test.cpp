/*
 * Tests the polygon rasteriser by drawing on guarded canvases and reading the pixels back. The
 * fixture's cases run for 16-bit and 8-bit pixels: a shape is drawn in a nonzero colour, and where
 * its outline matters the canvas is reduced to a left and right column per row and compared with
 * reference spans or with a second drawing. Random shapes come from generators with fixed seeds,
 * so a failing index can be reproduced. The keyed switch is a global that outlives a test, so a
 * textured test that depends on it sets it before drawing.
 */
#include "render/raster/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "tests/support/guarded_canvas.h"
#include "tests/support/reference_raster.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// The view is shorter than the canvas: rows 336 to 479 exist in the buffer but lie below the view,
// so drawing there is an error the tests can see.
constexpr int VIEW_ROWS = 336;

// Each row's drawn columns (colour != 0): first and last, or none.
template <class Pixel>
struct RowCoverage {
    // Minus one marks a row with nothing drawn; callers test left < 0 for that.
    int left = -1;
    int right = -1;
    // Set when a drawn pixel does not directly follow the one before it: columns 3, 4 and 7 give
    // left 3, right 7 and gaps true.
    bool gaps = false;
};

template <class Pixel>
std::vector<RowCoverage<Pixel>> coverage(const GuardedCanvas<Pixel>& canvas) {
    std::vector<RowCoverage<Pixel>> rows(canvas.height());
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.at(x, y) == 0) continue;
            // The row's first pixel must skip the gap test, since right is still -1 and any column
            // but 0 would count as a gap.
            if (rows[y].left < 0) rows[y].left = x;
            else if (rows[y].right != x - 1) rows[y].gaps = true;
            rows[y].right = x;
        }
    }
    return rows;
}

// Our spans against the reference: equal, or (tolerance 1) each end
// within one pixel of it.
template <class Pixel>
void expect_matches_reference(const GuardedCanvas<Pixel>& canvas, const ScreenPoint* points, int n, int tolerance) {
    // The reference is cut to the view, not to the full canvas, so drawn rows below the view fall
    // to the second loop.
    const auto reference = reference_polygon_spans(points, n, WIDTH, VIEW_ROWS);
    testing::Message corners;
    for (int i = 0; i < n; ++i) corners << "(" << points[i].x << ", " << points[i].y << ") ";
    // The corners are attached to every failure below, which makes a random polygon easy to copy
    // into a test of its own.
    SCOPED_TRACE(corners);
    auto rows = coverage(canvas);
    std::vector<bool> expected_row(canvas.height(), false);
    for (const ReferenceSpan& span : reference) {
        expected_row[span.y] = true;
        const auto& row = rows[span.y];
        // A fatal assertion leaves only this helper, so a calling loop still goes on to its next
        // polygon.
        ASSERT_FALSE(row.gaps) << "row " << span.y;
        if (tolerance == 0) {
            // No allowance for missing rows here: an undrawn row takes part in the comparison as
            // -1, -1.
            ASSERT_EQ(row.left, span.left) << "row " << span.y;
            ASSERT_EQ(row.right, span.right) << "row " << span.y;
        } else if (row.left >= 0) {
            ASSERT_LE(std::abs(row.left - span.left), tolerance) << "row " << span.y;
            ASSERT_LE(std::abs(row.right - span.right), tolerance) << "row " << span.y;
        } else {
            // Each end may be off by one pixel, so a very thin span may vanish: with tolerance 1,
            // columns 10 to 12 may be missing but 10 to 13 may not.
            ASSERT_LE(span.right - span.left, 2 * tolerance) << "row " << span.y << " missing";
        }
    }
    for (int y = 0; y < canvas.height(); ++y) {
        // Looks for the opposite error, rows drawn where the reference has no span.
        if (expected_row[y] || rows[y].left < 0) continue;
        // Only a sliver at the view's edge, where the reference's span ends
        // just outside the view.
        ASSERT_GT(tolerance, 0) << "row " << y << " drawn";
        ASSERT_LE(rows[y].right - rows[y].left, tolerance) << "row " << y;
        ASSERT_TRUE(rows[y].left == 0 || rows[y].right == canvas.width() - 1) << "row " << y;
    }
    // The row comparison reads only pixels of the canvas, so stray writes around them need this
    // separate check.
    ASSERT_TRUE(canvas.guards_intact());
}

struct Polygon {
    // A triangle uses the first three slots; the helpers here loop to n and leave the fourth
    // alone.
    ScreenPoint p[4];
    int n;
};

// Positive when o, a, b turn clockwise on the screen, where y grows downwards: (0,0), (10,0),
// (10,10) gives 100. Operands are widened before subtracting, because corners 6,000,000 apart give
// products near 3.6e13, far beyond 32 bits.
int64_t cross(const ScreenPoint& o, const ScreenPoint& a, const ScreenPoint& b) {
    return (int64_t{a.x} - o.x) * (int64_t{b.y} - o.y) - (int64_t{a.y} - o.y) * (int64_t{b.x} - o.x);
}

// Takes the turn at each vertex in order and wants all of them nonzero and of one sign. Repeated
// or collinear neighbours give zero and are refused. With at most four turns, each under 180
// degrees, the outline cannot wind round twice, so equal signs are enough to prove convexity.
bool strictly_convex(const Polygon& poly) {
    int sign = 0;
    for (int i = 0; i < poly.n; ++i) {
        const int64_t c = cross(poly.p[i], poly.p[(i + 1) % poly.n], poly.p[(i + 2) % poly.n]);
        if (c == 0) return false;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// Random convex quads and triangles over [-range, range] around the view,
// either winding, any starting vertex.
Polygon random_convex(std::mt19937& rng, int n, int lo_x, int hi_x, int lo_y, int hi_y) {
    std::uniform_int_distribution<int> rx(lo_x, hi_x), ry(lo_y, hi_y);
    // Draws again until the shape is strictly convex. The ranges must have room for such a shape,
    // or this never ends.
    for (;;) {
        Polygon poly{{}, n};
        for (int i = 0; i < n; ++i) poly.p[i] = {rx(rng), ry(rng)};
        if (n == 4) {
            // Sort around the centroid to make a simple polygon.
            double cx = 0, cy = 0;
            for (int i = 0; i < 4; ++i) cx += poly.p[i].x / 4.0, cy += poly.p[i].y / 4.0;
            // Sorting by angle removes crossings but can still leave a dent, hence the convexity
            // test that follows.
            std::sort(poly.p, poly.p + 4, [&](const ScreenPoint& a, const ScreenPoint& b) {
                return std::atan2(a.y - cy, a.x - cx) < std::atan2(b.y - cy, b.x - cx);
            });
        }
        if (!strictly_convex(poly)) continue;
        // Sorted quads all have the same winding and start at the smallest angle; the reversal and
        // the rotation bring back both windings and all starting vertices.
        if (rng() & 1) std::reverse(poly.p, poly.p + n);
        std::rotate(poly.p, poly.p + rng() % n, poly.p + n);
        return poly;
    }
}

// Trapezoids and triangles whose sloped edges are 2^k rows high: every
// slope is exact in 16.16.
Polygon random_exact(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> rx(-200, 840), ry(-100, 400), rk(0, 8);
    for (;;) {
        const int top = ry(rng);
        // Heights run from 1 to 256 rows. A slope is then dx / 2^k with k at most 8: 3 columns
        // over 8 rows is 3 x 65536 / 8 = 24576, with no remainder.
        const int bottom = top + (1 << rk(rng));
        Polygon poly{{}, n};
        if (n == 4) {
            int a = rx(rng), b = rx(rng), c = rx(rng), d = rx(rng);
            // Ordering the top pair left to right and the bottom pair right to left keeps the two
            // sides from crossing.
            if (a > b) std::swap(a, b);
            if (d > c) std::swap(c, d);
            poly.p[0] = {a, top}, poly.p[1] = {b, top}, poly.p[2] = {c, bottom}, poly.p[3] = {d, bottom};
        } else {
            int a = rx(rng), b = rx(rng);
            if (a > b) std::swap(a, b);
            poly.p[0] = {a, top}, poly.p[1] = {b, top}, poly.p[2] = {rx(rng), bottom};
        }
        // Drops shapes whose top or bottom corners coincide, as they have a zero turn.
        if (!strictly_convex(poly)) continue;
        if (rng() & 1) std::reverse(poly.p, poly.p + n);
        std::rotate(poly.p, poly.p + rng() % n, poly.p + n);
        return poly;
    }
}

template <class Pixel>
void draw_flat(GuardedCanvas<Pixel>& canvas, const Polygon& poly, Pixel colour) {
    if (poly.n == 4) raster_fill_flat_quad(canvas.target, poly.p, colour);
    else raster_fill_flat_triangle(canvas.target, poly.p, colour);
}

template <class Pixel>
class RasterTest : public ::testing::Test {
protected:
    // The target keeps only a pointer into the shade table, so the vector is a member and must not
    // be resized while the canvas is in use.
    RasterTest() : canvas(WIDTH, HEIGHT, VIEW_ROWS), shade(marking_shade_table<Pixel>()) {
        canvas.target.shade = shade.data();
    }
    GuardedCanvas<Pixel> canvas;
    std::vector<Pixel> shade;
};

using PixelKinds = ::testing::Types<uint16_t, uint8_t>;
// Each TYPED_TEST is built once per pixel type. The base class depends on that type, so the bodies
// must reach its members through this->.
TYPED_TEST_SUITE(RasterTest, PixelKinds);

// Slopes without rounding leave no excuse for a different pixel, hence tolerance 0. Odd indices
// are triangles, even ones quads.
TYPED_TEST(RasterTest, ExactSlopesMatchTheReferenceExactly) {
    std::mt19937 rng(1234);
    for (int i = 0; i < 400; ++i) {
        const Polygon poly = random_exact(rng, i % 2 ? 3 : 4);
        this->canvas.clear(0);
        draw_flat<TypeParam>(this->canvas, poly, 1);
        SCOPED_TRACE(i);
        expect_matches_reference(this->canvas, poly.p, poly.n, 0);
    }
}

TYPED_TEST(RasterTest, ConvexPolygonsMatchTheReferenceWithinAPixel) {
    std::mt19937 rng(99);
    for (int i = 0; i < 600; ++i) {
        // One shape in three is a triangle. The ranges reach past all four sides of the 640 x 336
        // view, so clipping is exercised on each.
        const Polygon poly = random_convex(rng, i % 3 ? 4 : 3, -300, 940, -200, 520);
        this->canvas.clear(0);
        draw_flat<TypeParam>(this->canvas, poly, 1);
        SCOPED_TRACE(i);
        // A slope such as 1/3 has no exact 16.16 value, so an edge may land one pixel away.
        expect_matches_reference(this->canvas, poly.p, poly.n, 1);
    }
}

// The slope and skip arithmetic of corners tens of thousands of pixels out
// overflowed 32 bits; now such polygons are drawn like near ones.
TYPED_TEST(RasterTest, FarOffCornersDrawTheirVisiblePart) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        // A coordinate of 3,000,000 in 16.16 is about 2e11, so any 32-bit step in the edge
        // arithmetic would show up here.
        const Polygon poly = random_convex(rng, i % 2 ? 4 : 3, -3000000, 3000000, -3000000, 3000000);
        this->canvas.clear(0);
        draw_flat<TypeParam>(this->canvas, poly, 1);
        SCOPED_TRACE(i);
        expect_matches_reference(this->canvas, poly.p, poly.n, 1);
    }
    // All four edges pass far outside the view, so every row is filled from column 0 to 639 and
    // slope rounding cannot show; the comparison can be exact.
    const ScreenPoint huge[4] = {{-100000, -70000}, {90000, -80000}, {100000, 90000}, {-80000, 100000}};
    this->canvas.clear(0);
    raster_fill_flat_quad<TypeParam>(this->canvas.target, huge, 1);
    expect_matches_reference(this->canvas, huge, 4, 0);
    EXPECT_EQ(this->canvas.at(0, 0), 1);
    EXPECT_EQ(this->canvas.at(WIDTH - 1, VIEW_ROWS - 1), 1);
}

// A caller's mistake: debug builds stop on it, release builds draw nothing.
TYPED_TEST(RasterTest, BeyondTheGuardBandNothingIsDrawn) {
    const int32_t far = RASTER_GUARD_BAND + 1;
    const ScreenPoint quad[4] = {{-far, -10}, {far, -10}, {far, 400}, {-far, 400}};
    // In a debug build the statement runs and dies in a child process, leaving this canvas
    // untouched. In a release build it runs here, and the checks below then see its real effect.
    EXPECT_DEBUG_DEATH(raster_fill_flat_quad<TypeParam>(this->canvas.target, quad, 1), "guard band");
    // Row 100 lies inside the quad's rows, -10 to 400, so a quad that was drawn after all would
    // show there.
    EXPECT_LT(coverage(this->canvas)[100].left, 0);
    EXPECT_TRUE(this->canvas.guards_intact());
}

TYPED_TEST(RasterTest, SelfCrossingAndConcaveQuadsStayInside) {
    std::mt19937 rng(5);
    // Corners fall well beyond the canvas on every side. Only the guards are checked, not the
    // shape, so the canvas need not be cleared between quads.
    std::uniform_int_distribution<int> r(-700, 1400);
    for (int i = 0; i < 2000; ++i) {
        const ScreenPoint quad[4] = {{r(rng), r(rng)}, {r(rng), r(rng)}, {r(rng), r(rng)}, {r(rng), r(rng)}};
        raster_fill_flat_quad<TypeParam>(this->canvas.target, quad, 1);
    }
    EXPECT_TRUE(this->canvas.guards_intact());
}

struct DegenerateCase {
    const char* name;
    ScreenPoint p[4];
    // Whether at least one pixel should appear, not which ones.
    bool draws;
};

TYPED_TEST(RasterTest, DegenerateQuadsDrawNothing) {
    // Columns include both ends but rows leave out the bottom one. A shape whose top equals its
    // bottom therefore has no rows, and one ending on row 0 never enters the view, while a
    // vertical line from row 30 to 90 is still one pixel wide and draws.
    const DegenerateCase cases[] = {
        {"all on one row", {{10, 50}, {100, 50}, {200, 50}, {40, 50}}, false},
        {"below the view", {{10, VIEW_ROWS}, {100, VIEW_ROWS}, {100, 470}, {10, 470}}, false},
        {"above row 0", {{10, -50}, {100, -50}, {100, 0}, {10, 0}}, false},
        {"left of column 0", {{-90, 10}, {-1, 10}, {-1, 90}, {-90, 90}}, false},
        {"right of the last column", {{WIDTH, 10}, {WIDTH + 90, 10}, {WIDTH + 90, 90}, {WIDTH, 90}}, false},
        {"a point", {{30, 30}, {30, 30}, {30, 30}, {30, 30}}, false},
        {"a vertical line", {{30, 30}, {30, 30}, {30, 90}, {30, 90}}, true},
        {"one pixel row", {{20, 5}, {30, 5}, {30, 6}, {20, 6}}, true},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        this->canvas.clear(0);
        raster_fill_flat_quad<TypeParam>(this->canvas.target, c.p, 1);
        const auto rows = coverage(this->canvas);
        const bool drawn = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.left >= 0; });
        EXPECT_EQ(drawn, c.draws);
        EXPECT_TRUE(this->canvas.guards_intact());
    }
}

TYPED_TEST(RasterTest, TopRowDrawnBottomRowNot) {
    // Should fill 41 columns, 10 to 50, on the 10 rows 20 to 29.
    const ScreenPoint quad[4] = {{10, 20}, {50, 20}, {50, 30}, {10, 30}};
    raster_fill_flat_quad<TypeParam>(this->canvas.target, quad, 1);
    const auto rows = coverage(this->canvas);
    EXPECT_EQ(rows[20].left, 10);
    EXPECT_EQ(rows[20].right, 50);
    EXPECT_EQ(rows[29].left, 10);
    EXPECT_LT(rows[30].left, 0);
    EXPECT_LT(rows[19].left, 0);
}

// Both edges from the top vertex long and nearly flat: their coarse
// angles tie, and the sides were taken the wrong way round, dropping rows.
TYPED_TEST(RasterTest, NearlyFlatTopEdgesKeepTheirSides) {
    // Every shape is two rows high, so its slopes are exact halves and tolerance 0 is fair. In the
    // first, one edge runs from x -76 to 568, which is 322 columns per row.
    const Polygon cases[] = {
        {{{-76, 46}, {568, 48}, {722, 48}, {488, 46}}, 4},
        {{{-61, 153}, {738, 151}, {540, 151}}, 3},
        {{{355, 194}, {230, 194}, {0, 196}}, 3},
    };
    for (const Polygon& poly : cases) {
        this->canvas.clear(0);
        draw_flat<TypeParam>(this->canvas, poly, 1);
        expect_matches_reference(this->canvas, poly.p, poly.n, 0);
    }
}

// The check treats straight vertices differently by position: a zero turn at vertex 2 makes the
// quad count as not convex, one at vertex 1 is let through. Both answers are pinned here, so the
// order of the points matters.
TEST(RasterConvexity, TurnAtVertexTwoZeroSplitsAtVertexOneZeroDoesNot) {
    // Vertices 1, 2, 3 in a line: zero turn at vertex 2.
    const ScreenPoint turn2[4] = {{0, 0}, {100, 0}, {100, 50}, {100, 100}};
    EXPECT_FALSE(raster_quad_is_convex(turn2));
    // Vertices 0, 1, 2 in a line: the only zero turn is at vertex 1.
    const ScreenPoint turn1[4] = {{0, 0}, {50, 0}, {100, 0}, {50, 80}};
    EXPECT_TRUE(raster_quad_is_convex(turn1));
    const ScreenPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(raster_quad_is_convex(square));
    // Edges 0-1 and 2-3 cross at (5, 5).
    const ScreenPoint bowtie[4] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    EXPECT_FALSE(raster_quad_is_convex(bowtie));
}

TEST(RasterSign, ByteSign) {
    EXPECT_EQ(raster_sign(5), 1);
    EXPECT_EQ(raster_sign(-5), -1);
    EXPECT_EQ(raster_sign(0), 0);
    EXPECT_EQ(raster_sign8(0x180), -1);  // low byte 0x80
    // Bits above the low byte are ignored: 0x100 is positive as an int, but its low byte is 0.
    EXPECT_EQ(raster_sign8(0x100), 0);
    EXPECT_EQ(raster_sign8(-1), -1);
    EXPECT_EQ(raster_sign8(0x7F), 1);
}

// --- textured -------------------------------------------------------------

template <class Pixel>
std::vector<Pixel> column_texels(int width, int rows) {
    // Texel (r, c) = 1 + c + width * (r & 1): nonzero, tells the column.
    std::vector<Pixel> t(static_cast<size_t>(width) * rows);
    // Columns are taken modulo 120 and odd rows add 120, so the largest value is 1 + 119 + 120 =
    // 240, which fits an 8-bit pixel. Columns 120 apart share a value.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < width; ++c) t[r * width + c] = static_cast<Pixel>(1 + (c % 120) + 120 * (r & 1));
    return t;
}

TYPED_TEST(RasterTest, TexturedCoverageEqualsFlatCoverage) {
    using Pixel = TypeParam;
    const auto texels = column_texels<Pixel>(64, 32);
    const RasterTexture<Pixel> texture{64, 32, texels.data()};
    GuardedCanvas<Pixel> flat(WIDTH, HEIGHT, VIEW_ROWS);
    std::mt19937 rng(31);
    raster_keyed = false;
    for (int i = 0; i < 300; ++i) {
        const Polygon poly = random_convex(rng, 4, -400, 1040, -300, 640);
        this->canvas.clear(0);
        flat.clear(0);
        raster_draw_texture_quad(this->canvas.target, texture, poly.p);
        raster_fill_flat_quad<Pixel>(flat.target, poly.p, 1);
        // Both drawings should round their edges alike, so the rows are compared exactly even for
        // slopes that 16.16 cannot hold. Empty rows compare as -1 on both sides.
        const auto a = coverage(this->canvas), b = coverage(flat);
        for (int y = 0; y < HEIGHT; ++y) {
            ASSERT_EQ(a[y].left, b[y].left) << i << " row " << y;
            ASSERT_EQ(a[y].right, b[y].right) << i << " row " << y;
        }
        ASSERT_TRUE(this->canvas.guards_intact());
    }
}

TYPED_TEST(RasterTest, SpanLeftOfColumnZeroStartsWithTheSkippedTexel) {
    using Pixel = TypeParam;
    const auto texels = column_texels<Pixel>(64, 1);
    const RasterTexture<Pixel> texture{64, 1, texels.data()};
    raster_keyed = false;
    // 128 pixels from x = -32; column k shows the texel of pixel 32 + k of
    // the whole span: u = (32 + k) x du, du = (64 x 65536 - 1) / 128.
    const ScreenPoint quad[4] = {{-32, 10}, {95, 10}, {95, 20}, {-32, 20}};
    raster_draw_texture_quad(this->canvas.target, texture, quad);
    // Integer division gives 32767, just under half a texel per pixel. Column 0 is pixel 32 of the
    // span, so u = 1048544 and the texel is 15, not 16; column 95 is pixel 127 and shows texel 63.
    const int64_t du = (64 * 65536 - 1) / 128;
    for (int k : {0, 1, 2, 3, 50, 95}) {
        EXPECT_EQ(this->canvas.at(k, 12), marked<Pixel>(texels[((32 + k) * du) >> 16])) << k;
    }
    // The quad's right corner is column 95, which is still drawn, so 96 is the first blank one.
    EXPECT_EQ(this->canvas.at(96, 12), 0);
}

TYPED_TEST(RasterTest, SpanCrossingTheLastColumnEndsThere) {
    using Pixel = TypeParam;
    const auto texels = column_texels<Pixel>(8, 8);
    const RasterTexture<Pixel> texture{8, 8, texels.data()};
    raster_keyed = false;
    // The span runs from 600 to 700 and has to stop at 639 without touching the guards.
    const ScreenPoint quad[4] = {{600, 0}, {700, 0}, {700, 40}, {600, 40}};
    raster_draw_texture_quad(this->canvas.target, texture, quad);
    EXPECT_NE(this->canvas.at(WIDTH - 1, 5), 0);
    EXPECT_TRUE(this->canvas.guards_intact());
}

TYPED_TEST(RasterTest, EachQuadUsesTheDrawerOfItsOwnWidth) {
    using Pixel = TypeParam;
    const auto wide = column_texels<Pixel>(512, 2);
    const auto narrow = column_texels<Pixel>(2, 2);
    const ScreenPoint quad[4] = {{0, 0}, {63, 0}, {63, 8}, {0, 8}};
    raster_keyed = false;
    // Drawn first only to leave the state of a 512-wide texture behind; the narrow quad then
    // covers the same pixels and must choose its own drawer.
    raster_draw_texture_quad(this->canvas.target, RasterTexture<Pixel>{512, 2, wide.data()}, quad);
    raster_draw_texture_quad(this->canvas.target, RasterTexture<Pixel>{2, 2, narrow.data()}, quad);
    // 64 pixels over 2 columns: the left half shows column 0, the right column 1.
    EXPECT_EQ(this->canvas.at(5, 1), marked<Pixel>(narrow[0]));
    EXPECT_EQ(this->canvas.at(60, 1), marked<Pixel>(narrow[1]));
}

// A width outside 1..512 or not a power of two draws nothing, instead of
// drawing with the previous quad's drawer and row stride.
TYPED_TEST(RasterTest, BadTextureWidthDrawsNothing) {
    using Pixel = TypeParam;
    const auto texels = column_texels<Pixel>(64, 64);
    const ScreenPoint quad[4] = {{0, 0}, {63, 0}, {63, 60}, {0, 60}};
    // A valid quad goes first, so that a leftover drawer exists which the bad widths could wrongly
    // reuse.
    raster_draw_texture_quad(this->canvas.target, RasterTexture<Pixel>{64, 64, texels.data()}, quad);
    for (int width : {0, 3, 48, 1024, -64}) {
        this->canvas.clear(0);
        raster_draw_texture_quad(this->canvas.target, RasterTexture<Pixel>{width, 1, texels.data()}, quad);
        EXPECT_EQ(this->canvas.at(10, 10), 0) << width;
        // Its triangles have no drawer either.
        const TexelCoord coords[3] = {{0, 0}, {65535, 0}, {0, 65535}};
        // This call is given no texture, so it depends on what the quad call before it left
        // behind.
        raster_fill_textured_triangle<Pixel>(this->canvas.target, coords, quad);
        EXPECT_EQ(this->canvas.at(10, 10), 0) << width;
    }
}

TYPED_TEST(RasterTest, KeyedQuadLeavesTexelZero) {
    using Pixel = TypeParam;
    // Row 0 is 0, 7 and row 1 is 7, 0. Over ten pixels, (1, 1) falls on the zero texel and (8, 1)
    // on the 7 beside it.
    std::vector<Pixel> texels = {0, 7, 7, 0};
    const ScreenPoint quad[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    // Cleared to 3 rather than 0, so a pixel that was left alone can be told from one painted with
    // texel 0.
    this->canvas.clear(3);
    raster_keyed = true;
    raster_draw_texture_quad(this->canvas.target, RasterTexture<Pixel>{2, 2, texels.data()}, quad);
    EXPECT_EQ(this->canvas.at(1, 1), 3);
    EXPECT_EQ(this->canvas.at(8, 1), marked<Pixel>(7));
    // Switches keying off for the second half, where texel 0 is painted like any other, and also
    // leaves the global off for later tests.
    raster_keyed = false;
    raster_draw_texture_quad(this->canvas.target, RasterTexture<Pixel>{2, 2, texels.data()}, quad);
    EXPECT_EQ(this->canvas.at(1, 1), marked<Pixel>(0));
}

// Texel coordinates that run outside the texture (a caller's fault) skip
// the row instead of reading past the texels; debug builds stop on them.
TYPED_TEST(RasterTest, TexelsOutsideTheTextureAreNotRead) {
    using Pixel = TypeParam;
    // Only four texels exist, while 0x7FFFFFFF in 16.16 is almost 32768 texels across, so nearly
    // every row would read far outside.
    std::vector<Pixel> texels(4, 9);
    raster_keyed = false;
    EXPECT_DEBUG_DEATH(
        raster_fill_textured_quad(
            this->canvas.target, RasterTexture<Pixel>{2, 2, texels.data()},
            std::array<TexelCoord, 4>{{{0, 0}, {0x7FFFFFFF, 0}, {0x7FFFFFFF, 0x7FFFFFFF}, {0, 0x7FFFFFFF}}}.data(),
            std::array<ScreenPoint, 4>{{{0, 0}, {50, 0}, {50, 50}, {0, 50}}}.data()),
        "outside its texture");
    // The pixel is well inside the quad, so it stays 0 only if its row was skipped.
    EXPECT_EQ(this->canvas.at(40, 40), 0);
}

}  // namespace
