// The C entry of the OpenImageIO reader library (horizel_oiio.so), loaded on first use.
#pragma once

#include <cstdint>

extern "C" {

// Fills `width`, `height` and `rgb` (the file's values as read, allocated with malloc, freed
// by the caller with free) from `file` of `fileBytes` bytes, read by OpenImageIO's reader of
// `format` (its name: "jpeg", "tiff", ...) whatever the file's name, and `encoded` with 1
// when they are sRGB-encoded (integer formats, unless the file says it is linear). Files
// claiming more than `maxPixels` pixels, more than `maxBytes` bytes of pixel data (every
// channel counted, as stored), or more pixels than `fileBytes` could hold in their format,
// are refused unread; a file whose decoding reports a fault (a JPEG cut short) is refused
// too. The file is decoded on the calling thread, never through the library's thread pool
// (which would start a thread for every core). Returns 0 on success, 2
// when over `maxPixels` or `maxBytes`, 1 for any other failure; a failure writes a reason of at
// most `errorSize` bytes.
typedef int HorizelReadImageFunc(const char *file, const char *format, uint64_t fileBytes,
                                 uint64_t maxPixels, uint64_t maxBytes, int *width, int *height,
                                 float **rgb, int *encoded, char *error, int errorSize);

int horizel_read_image(const char *file, const char *format, uint64_t fileBytes, uint64_t maxPixels,
                       uint64_t maxBytes, int *width, int *height, float **rgb, int *encoded,
                       char *error, int errorSize);
}
