/*
 * Saves and loads float RGB pictures, choosing the codec by the file's extension. A write goes to
 * a temporary sibling that is renamed onto the target once it is complete. PFM has its own small
 * reader and writer here, and the other formats go through OpenImageIO. Pixels in memory are
 * linear, so the sRGB curve is applied only where 8-bit samples are written or read.
 */
#include "host/output/image_output.h"

#include <OpenImageIO/imageio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace horizel::host {

namespace {

// The dot stays in the result and case is folded, so "A.PNG" gives ".png"; a path without an
// extension gives an empty string, which isKnownPictureFormat rejects.
std::string extensionOf(const std::string &path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char may hold for non-ASCII bytes.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Inverse of srgbEncode. The thresholds match: 0.0031308 * 12.92 is about 0.04045, so both curves
// change from line to power at the same point.
double srgbDecode(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// PFM: a text header, then little-endian floats, rows from the bottom up.
void writePfm(const Picture &image, const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error(path + ": cannot open for writing");
  // The negative scale declares little-endian data, while the rows go out in the machine's own
  // byte order, so the two agree on a little-endian machine.
  std::fprintf(f, "PF\n%d %d\n-1.0\n", image.width, image.height);
  bool ok = true;
  for (int y = image.height - 1; y >= 0 && ok; --y) {
    const float *row = &image.pixels[size_t(y) * image.width * 3];
    ok = std::fwrite(row, sizeof(float), size_t(image.width) * 3, f) == size_t(image.width) * 3;
  }
  // fclose comes first in the condition so that the file is closed even after a failed row; it
  // also flushes the last buffered bytes, so its result counts as part of the write.
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error(path + ": write failed");
}

Picture readPfm(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error(path + ": cannot open");
  char magic[3] = {0, 0, 0};
  int w = 0, h = 0;
  double scale = 0;
  // "%2s" leaves room for the terminator in magic. A scale of zero or more is refused because a
  // positive one marks big-endian samples.
  if (std::fscanf(f, "%2s %d %d %lf", magic, &w, &h, &scale) != 4 || std::string(magic) != "PF" ||
      w <= 0 || h <= 0 || scale >= 0) {
    std::fclose(f);
    throw std::runtime_error(path + ": not a little-endian colour PFM file");
  }
  // Exactly one whitespace byte parts the header from the samples. Skipping more could swallow
  // sample bytes that happen to look like whitespace.
  std::fgetc(f);
  Picture image(w, h);
  bool ok = true;
  for (int y = h - 1; y >= 0 && ok; --y)
    ok = std::fread(&image.pixels[size_t(y) * w * 3], sizeof(float), size_t(w) * 3, f) ==
         size_t(w) * 3;
  std::fclose(f);
  if (!ok) throw std::runtime_error(path + ": file is truncated");
  return image;
}

void writeWithOiio(const Picture &image, const std::string &path, const std::string &formatExt) {
  // The writer is chosen by the bare format name ("png"), since the path itself ends in the
  // temporary suffix and says nothing of the format.
  auto out = OIIO::ImageOutput::create(formatExt.substr(1));
  if (!out) throw std::runtime_error(path + ": no writer for " + formatExt);
  bool png = formatExt == ".png";
  OIIO::ImageSpec spec(image.width, image.height, 3,
                       png ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::FLOAT);
  if (!out->open(path, spec)) throw std::runtime_error(path + ": " + out->geterror());
  bool ok;
  if (png) {
    std::vector<unsigned char> bytes(image.pixels.size());
    // Linear 0.5 encodes to about 0.7354, times 255 is 187.5, stored as 188. srgbEncode clamps to
    // 0..1, so the cast cannot overflow a byte.
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(std::lround(srgbEncode(image.pixels[i]) * 255.0));
    ok = out->write_image(OIIO::TypeDesc::UINT8, bytes.data());
  } else {
    ok = out->write_image(OIIO::TypeDesc::FLOAT, image.pixels.data());
  }
  ok = ok && out->close();
  if (!ok) throw std::runtime_error(path + ": " + out->geterror());
}

}  // namespace

double srgbEncode(double v) {
  // Written as a negation so that NaN, which fails every comparison, also becomes 0.
  if (!(v > 0)) return 0;
  if (v >= 1) return 1;
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

bool isKnownPictureFormat(const std::string &path) {
  std::string ext = extensionOf(path);
  return ext == ".png" || ext == ".exr" || ext == ".pfm";
}

void writePicture(const Picture &image, const std::string &path) {
  std::string ext = extensionOf(path);
  if (!isKnownPictureFormat(path))
    throw std::runtime_error(path + ": unknown picture format (use .png, .exr or .pfm)");
  std::filesystem::path target(path);
  std::filesystem::path temp = target;
  // The suffix follows the whole name ("a.png.tmp123"), which keeps the file in the target's
  // directory, so the rename stays within one file system. The process ID keeps two programs
  // writing the same target apart.
  temp += ".tmp" + std::to_string(::getpid());
  try {
    if (ext == ".pfm")
      writePfm(image, temp.string());
    else
      writeWithOiio(image, temp.string(), ext);
    std::filesystem::rename(temp, target);
  } catch (...) {
    // The error code overload keeps a failed removal from replacing the exception being rethrown.
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    throw;
  }
}

Picture readPicture(const std::string &path) {
  if (extensionOf(path) == ".pfm") return readPfm(path);
  auto in = OIIO::ImageInput::open(path);
  if (!in) throw std::runtime_error(path + ": " + OIIO::geterror());
  const OIIO::ImageSpec &spec = in->spec();
  int channels = spec.nchannels;
  std::vector<float> raw(size_t(spec.width) * spec.height * channels);
  if (!in->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, raw.data()))
    throw std::runtime_error(path + ": " + in->geterror());
  // OpenImageIO scales 8-bit samples to 0..1 but leaves them sRGB-encoded; other sample types are
  // taken as linear already.
  bool encoded = spec.format == OIIO::TypeDesc::UINT8;
  Picture image(spec.width, spec.height);
  for (size_t p = 0; p < size_t(spec.width) * spec.height; ++p)
    for (int c = 0; c < 3; ++c) {
      // With a single channel the clamped index repeats it as grey; channels past the third are
      // ignored.
      float v = raw[p * channels + std::min(c, channels - 1)];
      image.pixels[p * 3 + c] = encoded ? float(srgbDecode(v)) : v;
    }
  return image;
}

std::string numberedPath(const std::string &pattern, int frame) {
  std::filesystem::path p(pattern);
  char number[32];
  // Four digits is a minimum, not a limit: frame 12345 gives "_12345".
  std::snprintf(number, sizeof number, "_%04d", frame);
  std::filesystem::path out =
      p.parent_path() / (p.stem().string() + number + p.extension().string());
  return out.string();
}

}  // namespace horizel::host
