// The C entry of the OpenImageIO reader library (horizel_oiio.so), loaded on first use.
#pragma once

#include <cstdint>

extern "C" {

// Fills `width`, `height` and `rgb` (the file's values as read, allocated with malloc, freed
// by the caller with free) from `file`, and `encoded` with 1 when they are sRGB-encoded
// (integer formats, unless the file says it is linear). Files claiming more than `maxPixels`
// pixels are refused unread. Returns 0 on success; otherwise writes a reason of at most
// `errorSize` bytes.
typedef int HorizelReadImageFunc(const char *file, uint64_t maxPixels, int *width, int *height,
                                 float **rgb, int *encoded, char *error, int errorSize);

int horizel_read_image(const char *file, uint64_t maxPixels, int *width, int *height, float **rgb,
                       int *encoded, char *error, int errorSize);
}
