// The values of pictures read from files. A file may hold NaN, infinities or values far
// beyond any light (a forged or damaged file, or a render gone wrong); read as they are, they
// would spread through every filter and sum they enter and come out as NaN pictures. Images
// the host shows or textures with are made finite when read; pieces of frames, which must
// merge into exactly what was rendered, are only counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/picture.h"
#include "host/scene/scene_limits.h"

namespace horizel::host {

// The largest magnitude an image value keeps: that of the scene's colours and intensities.
// Sums of a whole image, and products with scene values, stay far inside float's range.
inline constexpr float kMaxImageValue = float(limits::kMaxLevel);

// NaN becomes 0; infinities and values beyond ±kMaxImageValue become ±kMaxImageValue. Other
// values, negative ones too, are kept. Returns how many values were changed.
uint64_t makeFinite(std::vector<float> &values);

// How many of `values` are NaN or infinite.
uint64_t countNonFinite(const std::vector<float> &values);

// How many values of `picture` are NaN or infinite: its colour, coverage and render passes.
// A render that gives any is broken, and its picture is not written.
uint64_t countNonFinite(const Picture &picture);

// The warning for `count` values of `file` made finite: "FILE: N image values were ...".
std::string madeFiniteWarning(const std::string &file, uint64_t count);

}  // namespace horizel::host
