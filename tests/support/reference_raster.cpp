/*
 * Computes, row by row, which pixels a convex polygon covers, as a yardstick for the real scan
 * converter. For each row the edges are cut to the strip between two row lines, and the lowest and
 * highest floored x found there become the span. Integer arithmetic in 64 bits keeps the result
 * free of rounding drift.
 */
#include "tests/support/reference_raster.h"

#include <algorithm>
#include <climits>

namespace {

// C++ division rounds towards zero, so a negative inexact quotient needs one less: -7 / 2 gives
// -3, and the floor is -4. The divisor is made positive first so that the sign of num alone
// decides.
int64_t floor_div(int64_t num, int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const int64_t q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

// floor of the edge's x at row line Y (Y within the edge's rows).
int64_t edge_floor_x(const ScreenPoint& a, const ScreenPoint& b, int64_t y) {
    return a.x + floor_div((y - a.y) * (int64_t{b.x} - a.x), int64_t{b.y} - a.y);
}

}  // namespace

std::vector<ReferenceSpan> reference_polygon_spans(const ScreenPoint* points, int n, int32_t width, int32_t view_rows) {
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (int i = 0; i < n; ++i) {
        top = std::min<int64_t>(top, points[i].y);
        bottom = std::max<int64_t>(bottom, points[i].y);
    }
    std::vector<ReferenceSpan> spans;
    for (int64_t y = std::max<int64_t>(top, 0); y < std::min<int64_t>(bottom, view_rows); ++y) {
        int64_t left = INT64_MAX, right = INT64_MIN;
        for (int i = 0; i < n; ++i) {
            const ScreenPoint& a = points[i];
            const ScreenPoint& b = points[(i + 1) % n];
            if (a.y == b.y) {
                // A flat edge has no slope to follow, so both its ends count when it lies on
                // either line of the strip.
                if (a.y >= y && a.y <= y + 1) {
                    left = std::min<int64_t>({left, a.x, b.x});
                    right = std::max<int64_t>({right, a.x, b.x});
                }
                continue;
            }
            const int64_t lo = std::max<int64_t>(y, std::min(a.y, b.y));
            const int64_t hi = std::min<int64_t>(y + 1, std::max(a.y, b.y));
            // An edge over rows 2 to 5 gives lo = hi = 5 for y = 5 and still counts by its end
            // point; for y = 6 lo exceeds hi and it is skipped.
            if (lo > hi) continue;
            for (int64_t line : {lo, hi}) {
                const int64_t x = edge_floor_x(a, b, line);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // Spans wholly beside the view are dropped before the cut, which would otherwise turn them
        // into false pixels at the border.
        if (left > right || left > width - 1 || right < 0) continue;
        spans.push_back({static_cast<int32_t>(y), static_cast<int32_t>(std::max<int64_t>(left, 0)),
                         static_cast<int32_t>(std::min<int64_t>(right, width - 1))});
    }
    return spans;
}
