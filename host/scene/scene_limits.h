// The limits of scene values: what scene files accept and what the program's options may
// override them with, in one place so that both refuse the same values.
#pragma once

namespace horizel::host::limits {

// Render settings.
inline constexpr int kMinPictureSide = 1, kMaxPictureSide = 16384;  // width and height
inline constexpr int kMinSamples = 1, kMaxSamples = 1024;           // per pixel
inline constexpr int kMinThreads = 0, kMaxThreads = 1024;           // 0: every core
inline constexpr int kMinRayDepth = 0, kMaxRayDepth = 64;
inline constexpr double kMinFps = 1e-3, kMaxFps = 1e6;
inline constexpr int kMaxRadiosityBounces = 8;  // "montecarlo" radiosity, from 1
// Frames of one --frames range; frame numbers themselves are 32-bit.
inline constexpr long long kMaxFramesPerRange = 1000000;

// Scene values: wide enough for any real scene (the plane is unbounded, so its rays reach
// far), small enough that products of them (light × colour × intensity, squared distances)
// stay finite.
inline constexpr double kMaxCoordinate = 1e30;  // positions and targets, distances
inline constexpr double kMaxAngle = 1e6;        // rotations, in degrees
inline constexpr double kMaxScale = 1e9;        // object scale factors, either sign
inline constexpr double kMaxLevel = 1e6;        // colours and intensities

}  // namespace horizel::host::limits
