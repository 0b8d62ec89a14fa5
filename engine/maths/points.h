// Perspective projection of point arrays.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"

struct ProjectJob {
    Vec3* out;
    const Vec3* in;
    Mat33 matrix;
    Fixed focal_length;
    int32_t count;
};

// Rotates job.in into job.out by job.matrix, then x and y of each point are
// multiplied by focal length / z; z stays. Points at or behind the eye
// (z <= 0) are not divided: they take the factor of a point just in front
// of it. Products beyond 32 bits saturate. out must not overlap in.
void points_project(const ProjectJob& job);
