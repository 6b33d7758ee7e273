/*
 * Sorts files by signature tests on their first bytes and supplies the words and reader names that
 * go with the result. imageFormatOf tries the accepted formats that have a signature first, and
 * falls back on looksLikeTga only when otherFormatOf finds nothing, since a TGA is a guess from
 * header values. imageFormatRefusal asks the same otherFormatOf, so the table that keeps a file
 * from passing as TGA also names it in the message. Nothing here opens a file: the functions work
 * on the bytes handed to them.
 */
#include "host/pictures/image_format.h"

#include <cctype>
#include <cstdint>

namespace horizel::host {

namespace {

// The size test must come first: substr throws when `at` lies past the end, whereas a head that is
// too short should just not match.
bool startsWith(std::string_view head, std::string_view magic, size_t at = 0) {
  return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
}

// Does no bounds check, so callers test the size first. The cast keeps bytes from 0x80 up from
// turning negative where char is signed.
uint8_t byteAt(std::string_view head, size_t at) {
  return uint8_t(head[at]);
}

// Low byte first: 0x80 0x02 gives 0x80 | 0x02 << 8 = 640.
uint16_t littleEndian16(std::string_view head, size_t at) {
  return uint16_t(byteAt(head, at) | byteAt(head, at + 1) << 8);
}

// TGA has no magic number: its 18-byte header is known by fields of few valid values.
bool looksLikeTga(std::string_view head) {
  if (head.size() < 18) return false;
  const uint8_t mapType = byteAt(head, 1), type = byteAt(head, 2), depth = byteAt(head, 16);
  // Types 1 and 9 are colour-mapped, plain and run-length coded; only these need the palette
  // checks below.
  const bool mapped = type == 1 || type == 9;
  const bool knownType = mapped || type == 2 || type == 3 || type == 10 || type == 11;
  const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  if (mapType > 1 || !knownType || !knownDepth) return false;
  // Width is at offset 12 and height at 14; a picture with either zero is not taken for a TGA.
  if (littleEndian16(head, 12) == 0 || littleEndian16(head, 14) == 0) return false;
  if (mapped) {
    const uint8_t entryBits = byteAt(head, 7);
    if (mapType != 1 || (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32))
      return false;
  }
  return true;
}

// What a file of another format known by its first bytes is, with its article; empty when
// the bytes are of no format known here. OpenImageIO's readers of this build, and the video
// containers it also opens.
std::string otherFormatOf(std::string_view head) {
  struct Magic {
    std::string_view bytes;
    size_t at;
    const char *format;
  };
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes in the lengths: as a plain C string the ICO signature would
  // be empty and match every file. DICM ends at 128 + 4 = 132, exactly kImageHeadBytes, so a
  // signature reaching further needs that constant raised.
  static const Magic kMagic[] = {
      {"BM"sv, 0, "a BMP file"},
      {"GIF87a"sv, 0, "a GIF file"},
      {"GIF89a"sv, 0, "a GIF file"},
      {"SDPX"sv, 0, "a DPX file"},
      {"XPDS"sv, 0, "a DPX file"},
      {"\x80\x2a\x5f\xd7"sv, 0, "a Cineon file"},
      {"\xd7\x5f\x2a\x80"sv, 0, "a Cineon file"},
      {"FORM"sv, 0, "an IFF file"},
      {"FOR4"sv, 0, "an IFF file"},
      {"FOR8"sv, 0, "an IFF file"},
      {"\x01\xda"sv, 0, "an SGI file"},
      {"SIMPLE  ="sv, 0, "a FITS file"},
      {"\0\0\1\0"sv, 0, "an ICO file"},
      {"\0\0\0\x0cjP  \r\n\x87\n"sv, 0, "a JPEG 2000 file"},
      {"\xff\x4f\xff\x51"sv, 0, "a JPEG 2000 file"},
      {"8BPS"sv, 0, "a Photoshop (PSD) file"},
      {"DDS "sv, 0, "a DDS file"},
      {"\x53\x80\xf6\x34"sv, 0, "a Softimage PIC file"},
      {"\x20\x42\x44\x56"sv, 0, "an OpenVDB file"},
      {"\xab\x67\x08\x2f"sv, 0, "a Zfile"},
      {"\x2f\x08\x67\xab"sv, 0, "a Zfile"},
      {"DICM"sv, 128, "a DICOM file"},
  };
  for (const Magic &m : kMagic)
    if (startsWith(head, m.bytes, m.at)) return m.format;
  // The cast matters: isspace is undefined for negative values other than EOF.
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
      std::isspace(uint8_t(head[2])))
    return "a PNM file";
  if (startsWith(head, "RIFF") && startsWith(head, "WEBP", 8)) return "a WebP file";
  if (startsWith(head, "RIFF") && startsWith(head, "AVI ", 8)) return "a video file";
  // An ISO media file starts with a four-byte box size, then "ftyp", then its major brand at
  // offset 8; brands not listed here count as video.
  if (startsWith(head, "ftyp", 4)) {
    for (std::string_view brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1"})
      if (startsWith(head, brand, 8)) return "a HEIF file";
    for (std::string_view brand : {"avif", "avis"})
      if (startsWith(head, brand, 8)) return "an AVIF file";
    return "a video file";
  }
  return {};
}

}  // namespace

std::optional<ImageFormat> imageFormatOf(std::string_view head) {
  if (startsWith(head, "PNG", 1)) return ImageFormat::Png;
  if (startsWith(head, "\x76\x2f\x31\x01")) return ImageFormat::Exr;
  // Colour and grey are kept apart because readOwnFormat takes only Pfm, leaving GreyPfm to
  // OpenImageIO.
  if (head.size() >= 3 && head[0] == 'P' && (head[1] == 'F' || head[1] == 'f') &&
      std::isspace(uint8_t(head[2])))
    return head[1] == 'F' ? ImageFormat::Pfm : ImageFormat::GreyPfm;
  if (startsWith(head, "#?")) return ImageFormat::Hdr;
  if (startsWith(head, "\xff\xd8\xff")) return ImageFormat::Jpeg;
  using namespace std::string_view_literals;
  // The byte order mark is followed by 42 ('*') for classic TIFF or 43 ('+') for BigTIFF, in that
  // byte order.
  for (std::string_view magic : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv})
    if (startsWith(head, magic)) return ImageFormat::Tiff;
  // Known other formats first: TGA is known only by its header's values.
  if (otherFormatOf(head).empty() && looksLikeTga(head)) return ImageFormat::Tga;
  return std::nullopt;
}

std::string imageFormatRefusal(std::string_view head) {
  const std::string other = otherFormatOf(head);
  const std::string what = head.empty()     ? "it is empty"
                           : !other.empty() ? "it is " + other
                                            : "it is of no image format known by its first bytes";
  return what +
         "; a scene's images may be OpenEXR, Radiance HDR, PNG, JPEG, TIFF, PFM or TGA "
         "files";
}

const char *imageFormatName(ImageFormat format) {
  // Without a default label, compilers can warn when a new format is not handled here.
  switch (format) {
    case ImageFormat::Exr:
      return "OpenEXR";
    case ImageFormat::Hdr:
      return "Radiance HDR";
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Tiff:
      return "TIFF";
    case ImageFormat::Pfm:
    case ImageFormat::GreyPfm:
      return "PFM";
    case ImageFormat::Tga:
      return "TGA";
  }
  return "image";
}

// readOtherFormat puts this name in the reader process's request, so it must be spelt as
// OpenImageIO spells it; its "pnm" reader also covers PFM.
const char *oiioFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Exr:
      return "openexr";
    case ImageFormat::Hdr:
      return "hdr";
    case ImageFormat::Png:
      return "png";
    case ImageFormat::Jpeg:
      return "jpeg";
    case ImageFormat::Tiff:
      return "tiff";
    case ImageFormat::Pfm:
    case ImageFormat::GreyPfm:
      return "pnm";
    case ImageFormat::Tga:
      return "targa";
  }
  return "";
}

}  // namespace horizel::host
