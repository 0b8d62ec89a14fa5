#include "engine/maths/points.h"

namespace {

// The factor for a point too close to the eye to divide by: the largest
// value with the focal length's sign.
Fixed limit_factor(Fixed focal_length) { return focal_length > 0 ? INT32_MAX : focal_length < 0 ? INT32_MIN : 0; }

Fixed projection_factor(Fixed focal_length, Fixed z) {
    if (z <= 0) return limit_factor(focal_length);
    const Fixed s = fix_div(focal_length, z);
    return s == FIX_DIV_OVERFLOW ? limit_factor(focal_length) : s;
}

Fixed scale_saturated(Fixed v, Fixed s) { return fix_saturate((static_cast<int64_t>(v) * s) >> FIX_SHIFT); }

}  // namespace

void points_project(const ProjectJob& job) {
    const Mat33 m = job.matrix;
    const Fixed focal_length = job.focal_length;
    for (int32_t i = 0; i < job.count; ++i) {
        Vec3 v;
        mat33_transform(m, job.in[i], &v);
        const Fixed s = projection_factor(focal_length, v.z);
        job.out[i] = {scale_saturated(v.x, s), scale_saturated(v.y, s), v.z};
    }
}
