// An independent reference for the scan converter: each row's span is the
// polygon's extent within that row's strip [y, y + 1], by exact rational
// arithmetic, cut to the view.
#pragma once

#include <cstdint>
#include <vector>

#include "render/raster/raster.h"

struct ReferenceSpan {
    int32_t y;
    int32_t left;  // inclusive, already cut to 0 .. width - 1
    int32_t right;
};

// Rows from the top vertex's row (or 0) up to, not including, the bottom
// vertex's row (or the view's end). Convex polygons only.
std::vector<ReferenceSpan> reference_polygon_spans(const ScreenPoint* points, int n, int32_t width, int32_t view_rows);
