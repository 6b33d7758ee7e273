#include "host/pictures/exr_header_check.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "host/scene/picture.h"

namespace horizel::host {

namespace {

// The version field's flag for files with several parts, each with a header of its own.
constexpr unsigned kMultiPartFlag = 0x1000;
// Attribute names, type names and channel names are at most 255 characters long.
constexpr size_t kMaxNameLength = 255;
// No codec of OpenEXR packs an image of one flat colour tighter than about 33,000 pixels a
// byte: the tightest, DWA's channels of no known kind, run-length codes a half (2 bytes) to
// 1/64 and deflates that to 1/1032; a single tile of DWAB, as OpenEXR writes one flat channel,
// packs 8,400. A header claiming more pixels than twice the tightest for each byte of its file
// belongs to a truncated or forged file.
constexpr uint64_t kMaxPixelsPerFileByte = uint64_t(1) << 16;

// OpenEXR reads the values of the types it knows by their type, not by the size field, so
// that a size that disagrees with the type would make it read the following attributes from
// other bytes than the size says. These types read a fixed number of bytes.
const std::map<std::string_view, int64_t> kFixedSizes = {{"box2i", 16},
                                                         {"box2f", 16},
                                                         {"chromaticities", 32},
                                                         {"compression", 1},
                                                         {"deepImageState", 1},
                                                         {"double", 8},
                                                         {"envmap", 1},
                                                         {"float", 4},
                                                         {"int", 4},
                                                         {"keycode", 28},
                                                         {"lineOrder", 1},
                                                         {"m33f", 36},
                                                         {"m33d", 72},
                                                         {"m44f", 64},
                                                         {"m44d", 128},
                                                         {"rational", 8},
                                                         {"tiledesc", 9},
                                                         {"timecode", 8},
                                                         {"v2i", 8},
                                                         {"v2f", 8},
                                                         {"v2d", 16},
                                                         {"v3i", 12},
                                                         {"v3f", 12},
                                                         {"v3d", 24}};

int64_t littleEndian32(const char *b) {
  const auto *u = reinterpret_cast<const unsigned char *>(b);
  return int32_t(uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 |
                 uint32_t(u[3]) << 24);
}

[[noreturn]] void refuse(const std::string &name, const std::string &why) {
  throw std::runtime_error("the EXR attribute \"" + name + "\" " + why);
}

// The bytes a channel list's entries and its closing empty name take up at the start of
// `value`, or -1 when the list is not closed within it.
int64_t channelListLength(std::string_view value) {
  size_t at = 0;
  while (at < value.size()) {
    const size_t end = value.find('\0', at);
    if (end == std::string_view::npos || end - at > kMaxNameLength) return -1;
    if (end == at) return int64_t(at) + 1;
    at = end + 1 + 16;  // pixel type, linear flag and reserved bytes, sampling
  }
  return -1;
}

// The bytes a preview image takes: its width and height, then four bytes a pixel. Sizes that
// could not fit in a file at all count as one byte more than `value` holds.
int64_t previewLength(std::string_view value) {
  if (value.size() < 8) return 8;
  const uint64_t width = uint32_t(littleEndian32(value.data()));
  const uint64_t height = uint32_t(littleEndian32(value.data() + 4));
  const uint64_t pixels = (value.size() - 8) / 4;
  if (width != 0 && height > pixels / width) return int64_t(value.size()) + 1;
  return int64_t(8 + 4 * width * height);
}

// What one header says of the pixel data: the data window's size and the channels.
struct PixelData {
  int64_t width = 0, height = 0;
  uint64_t channels = 0, bytesPerPixel = 0;
};

// The channels of a channel list that channelListLength found closed, and the bytes a pixel
// of them takes: UINT and FLOAT 4 bytes, HALF 2 (types OpenEXR does not know count 4).
void countChannels(std::string_view value, PixelData &data) {
  data.channels = data.bytesPerPixel = 0;
  for (size_t at = 0; at < value.size() && value[at] != '\0';) {
    const size_t end = value.find('\0', at);
    const int64_t type = littleEndian32(&value[end + 1]);
    data.bytesPerPixel += type == 1 ? 2 : 4;
    ++data.channels;
    at = end + 1 + 16;
  }
}

std::string sizeText(int64_t width, int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Refuses a header whose pixel data is over the limit in bytes, or more than the file could
// hold at any compression.
void checkPixelData(const PixelData &data, uint64_t maxPixels, int64_t fileSize) {
  if (data.width <= 0 || data.height <= 0) return;
  const uint64_t width = uint64_t(data.width), height = uint64_t(data.height);
  const uint64_t maxBytes = maxPictureBytes(maxPixels);
  if (moreBytesThan(width, height, data.bytesPerPixel, maxBytes)) {
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "%.0Lf",
                  static_cast<long double>(width) * height * data.bytesPerPixel);
    throw PictureLimitError("the EXR holds " + sizeText(data.width, data.height) + " pixels of " +
                            std::to_string(data.channels) + " channels (" + bytes +
                            " bytes), more than the limit of " + std::to_string(maxBytes) +
                            " bytes");
  }
  if (fileSize >= 0 && morePixelsThan(width, height, exrPixelsHeldBy(uint64_t(fileSize))))
    throw std::runtime_error("the EXR claims " + sizeText(data.width, data.height) +
                             " pixels, more than its " + std::to_string(fileSize) +
                             " bytes can hold (a truncated or damaged file)");
}

// Checks a value whose size field the file's bytes have been found to cover.
void checkValue(const std::string &name, const std::string &type, std::string_view value,
                uint64_t maxPixels) {
  int64_t expected = -1;
  if (auto fixed = kFixedSizes.find(type); fixed != kFixedSizes.end())
    expected = fixed->second;
  else if (type == "chlist")
    expected = channelListLength(value);
  else if (type == "preview")
    expected = previewLength(value);
  if (expected >= 0 && expected != int64_t(value.size()))
    refuse(name, "of type " + type + " is " + std::to_string(value.size()) +
                     " bytes long, but its value takes " + std::to_string(expected));
  if (type == "chlist" && expected < 0) refuse(name, "holds a channel list that never ends");

  if (type == "box2i" && (name == "dataWindow" || name == "displayWindow")) {
    const int64_t width = littleEndian32(&value[8]) - littleEndian32(&value[0]) + 1;
    const int64_t height = littleEndian32(&value[12]) - littleEndian32(&value[4]) + 1;
    if (width > 0 && height > 0 && morePixelsThan(uint64_t(width), uint64_t(height), maxPixels))
      throw PictureLimitError("the EXR attribute \"" + name + "\" claims " +
                              sizeText(width, height) + " pixels, more than the limit of " +
                              std::to_string(maxPixels) + " pixels");
  }
}

}  // namespace

uint64_t exrPixelsHeldBy(uint64_t fileBytes) {
  return fileBytes > UINT64_MAX / kMaxPixelsPerFileByte ? UINT64_MAX
                                                        : fileBytes * kMaxPixelsPerFileByte;
}

void checkExrHeader(const std::string &path, uint64_t maxPixels) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const int64_t fileSize = in.tellg();
  in.seekg(0);
  char start[8];
  if (!in.read(start, sizeof start)) return;
  const bool multiPart = uint32_t(littleEndian32(start + 4)) & kMultiPartFlag;

  auto readName = [&](std::string &text) {
    text.clear();
    for (char c; in.get(c);) {
      if (c == '\0') return true;
      if (text.size() == kMaxNameLength) return false;
      text += c;
    }
    return false;
  };
  std::string name, type, value;
  bool headerHasAttributes = false;
  PixelData data;
  while (readName(name)) {
    if (name.empty()) {  // the end of a header, and of the headers unless more parts follow
      checkPixelData(data, maxPixels, fileSize);
      data = PixelData{};
      if (!multiPart || !headerHasAttributes) return;
      headerHasAttributes = false;
      continue;
    }
    char size[4];
    if (!readName(type) || !in.read(size, sizeof size)) return;
    const int64_t claimed = littleEndian32(size);
    const int64_t left = fileSize - int64_t(in.tellg());
    if (claimed < 0 || claimed > left)
      refuse(name, "claims " + std::to_string(claimed) + " bytes, but only " +
                       std::to_string(left) + " follow it");
    value.resize(size_t(claimed));
    if (!in.read(value.data(), claimed)) return;
    checkValue(name, type, value, maxPixels);
    if (name == "dataWindow" && type == "box2i") {
      data.width = littleEndian32(&value[8]) - littleEndian32(&value[0]) + 1;
      data.height = littleEndian32(&value[12]) - littleEndian32(&value[4]) + 1;
    } else if (name == "channels" && type == "chlist") {
      countChannels(value, data);
    }
    headerHasAttributes = true;
  }
}

}  // namespace horizel::host
