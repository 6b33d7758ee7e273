// The formats of the image files a scene may name, known by the files' first bytes whatever
// their names say: those users bring (OpenEXR, Radiance HDR, PNG, JPEG, TIFF, PFM and TGA).
// OpenImageIO knows many more, and picks its reader by the file's extension (a file named
// `.null` is a black picture to it, whatever it holds); readers of formats nobody brings are
// little exercised by damaged files, so a file of any other format is refused before any
// reader sees it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace horizel::host {

enum class ImageFormat { Exr, Hdr, Png, Jpeg, Tiff, Pfm, GreyPfm, Tga };

// How many of a file's first bytes imageFormatOf and imageFormatRefusal look at.
inline constexpr size_t kImageHeadBytes = 132;

// The format of a file whose first bytes are `head` (all of them when the file is shorter
// than kImageHeadBytes), or none when it is of no format a scene may name.
std::optional<ImageFormat> imageFormatOf(std::string_view head);

// Why a file whose first bytes are `head`, of no format a scene may name, is refused: what it
// is when it is of a format known by its first bytes ("it is a GIF file"), then the formats
// accepted.
std::string imageFormatRefusal(std::string_view head);

// What users call `format` ("OpenEXR", "Radiance HDR", "TIFF", ...), for messages.
const char *imageFormatName(ImageFormat format);

// The name of OpenImageIO's reader for `format`.
const char *oiioFormatName(ImageFormat format);

}  // namespace horizel::host
