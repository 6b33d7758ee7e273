#include "host/pictures/exr_file.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfThreading.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

#include "host/core/usable_cores.h"
#include "host/film/film_outputs.h"
#include "host/pictures/exr_header_check.h"

namespace horizel::host {

namespace {

// Pieces of one frame carry its number, so that merging pieces of different frames is caught.
constexpr const char *kFrameAttribute = "frameNumber";

// A slice of `values` (one float per pixel per channel, `stride` channels) laid over the
// data window `rect`.
Imf::Slice sliceOf(float *values, int channel, int stride, const PixelRect &rect) {
  const size_t xStride = sizeof(float) * size_t(stride);
  const size_t yStride = xStride * size_t(rect.width());
  return Imf::Slice::Make(Imf::FLOAT, values + channel,
                          Imath::Box2i({rect.x0, rect.y0}, {rect.x1 - 1, rect.y1 - 1}), xStride,
                          yStride);
}

// OpenEXR's output to a file the caller opened (OpenEXR itself would open a file by name).
// A failed write throws, and is remembered: OpenEXR writes the offsets of its lines when the
// file is closed, where it keeps errors to itself.
class DescriptorStream : public Imf::OStream {
 public:
  DescriptorStream(int fd, const std::string &name) : Imf::OStream(name.c_str()), fd_(fd) {}
  void write(const char c[], int n) override {
    for (size_t done = 0; done < size_t(n);) {
      const ssize_t wrote = ::pwrite(fd_, c + done, size_t(n) - done, off_t(at_ + done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        error_ = wrote < 0 ? errno : EIO;
        throw std::runtime_error(std::strerror(error_));
      }
      done += size_t(wrote);
    }
    at_ += uint64_t(n);
  }
  uint64_t tellp() override { return at_; }
  void seekp(uint64_t pos) override { at_ = pos; }
  // The first write error, 0 when there was none.
  int error() const { return error_; }

 private:
  int fd_;
  uint64_t at_ = 0;
  int error_ = 0;
};

// A picture with render passes holds several times the channels of its colour, most of them
// smooth or constant: zlib's fastest level costs a fifth less time than OpenEXR's default
// (4) for files a twentieth larger. Pictures without passes keep the default.
constexpr int kPassesZipLevel = 1;

// Compresses the lines of a picture on every core the process may use: OpenEXR's own
// threads, started once. The file's bytes are the same as on one.
void compressOnEveryCore() {
  static const bool started = [] {
    const int cores = usableCores();
    if (cores > 1) Imf::setGlobalThreadCount(cores);
    return true;
  }();
  (void)started;
}

}  // namespace

void writeExr(const Picture &picture, int fd, const std::string &name) {
  compressOnEveryCore();
  const PixelRect rect = picture.region();
  Imf::Header header(Imath::Box2i({0, 0}, {picture.frameWidth - 1, picture.frameHeight - 1}),
                     Imath::Box2i({rect.x0, rect.y0}, {rect.x1 - 1, rect.y1 - 1}));
  // The colour's and alpha's channels, named as the film names them.
  const std::vector<std::string_view> &colour = filmOutputStoredIn(FilmStore::Colour).channels;
  const std::string alpha(filmOutputStoredIn(FilmStore::Alpha).channels.at(0));
  Imf::FrameBuffer frame;
  auto *rgb = const_cast<float *>(picture.pixels.data());
  for (int c = 0; c < 3; ++c) {
    const std::string name(colour.at(size_t(c)));
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    frame.insert(name, sliceOf(rgb, c, 3, rect));
  }
  if (picture.hasAlpha()) {
    header.channels().insert(alpha, Imf::Channel(Imf::FLOAT));
    frame.insert(alpha, sliceOf(const_cast<float *>(picture.alpha.data()), 0, 1, rect));
  }
  if (picture.frame) header.insert(kFrameAttribute, Imf::IntAttribute(*picture.frame));
  if (!picture.passes.empty()) header.zipCompressionLevel() = kPassesZipLevel;
  // Render passes, each a layer of its own ("N.X" is channel X of layer N).
  for (const PassChannel &pass : picture.passes) {
    header.channels().insert(pass.name, Imf::Channel(Imf::FLOAT));
    frame.insert(pass.name, sliceOf(const_cast<float *>(pass.values.data()), 0, 1, rect));
  }
  DescriptorStream stream(fd, name);
  try {
    Imf::OutputFile file(stream, header);
    file.setFrameBuffer(frame);
    file.writePixels(picture.height);
  } catch (const std::exception &e) {
    throw std::runtime_error(e.what());
  }
  if (stream.error()) throw std::runtime_error(std::strerror(stream.error()));
}

namespace {

// The file's channels that give the picture's colour and alpha.
struct ColourChannels {
  enum class Kind { Rgb, Grey, LuminanceChroma } kind = Kind::Rgb;
  std::string red, green, blue;  // Rgb: those the file lacks read 0
  std::string grey;
  std::string alpha;  // empty without alpha
};

// R, G and B; else lower-case r, g and b; else Y (or y) as grey, or with RY and BY as
// luminance and chroma. A file with none of them is refused, naming the channels it has.
ColourChannels colourChannels(const Imf::ChannelList &list) {
  auto has = [&](const char *name) { return list.findChannel(name) != nullptr; };
  ColourChannels c;
  c.alpha = has("A") ? "A" : has("a") ? "a" : "";
  if (has("R") || has("G") || has("B")) {
    c.red = "R", c.green = "G", c.blue = "B";
  } else if (has("r") || has("g") || has("b")) {
    c.red = "r", c.green = "g", c.blue = "b";
  } else if (has("Y") && (has("RY") || has("BY"))) {
    c.kind = ColourChannels::Kind::LuminanceChroma;
  } else if (has("Y") || has("y")) {
    c.kind = ColourChannels::Kind::Grey;
    c.grey = has("Y") ? "Y" : "y";
  } else {
    constexpr int kNamed = 8;
    std::string names;
    int count = 0;
    for (auto i = list.begin(); i != list.end(); ++i, ++count)
      if (count < kNamed) names += (count ? ", " : "") + std::string(i.name());
    if (count > kNamed) names += " and " + std::to_string(count - kNamed) + " more";
    throw std::runtime_error("the EXR has no colour channels (R, G, B or Y): " +
                             (count ? "its channels are " + names : std::string("it has none")));
  }
  return c;
}

// The picture's layout from the file's header, with its windows checked against the limit.
PictureLayout layoutOf(const Imf::Header &header, const ColourChannels &channels,
                       uint64_t maxPixels) {
  const Imath::Box2i data = header.dataWindow();
  const Imath::Box2i display = header.displayWindow();
  const int64_t width = int64_t(data.max.x) - data.min.x + 1;
  const int64_t height = int64_t(data.max.y) - data.min.y + 1;
  const int64_t frameWidth = int64_t(display.max.x) - display.min.x + 1;
  const int64_t frameHeight = int64_t(display.max.y) - display.min.y + 1;
  if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0)
    throw std::runtime_error("the EXR has an empty data or display window");
  if (morePixelsThan(uint64_t(width), uint64_t(height), maxPixels) ||
      morePixelsThan(uint64_t(frameWidth), uint64_t(frameHeight), maxPixels))
    throw PictureLimitError("the EXR claims " + std::to_string(frameWidth) + "x" +
                            std::to_string(frameHeight) + " pixels, more than the limit of " +
                            std::to_string(maxPixels) + " pixels");
  PictureLayout layout;
  layout.width = int(width);
  layout.height = int(height);
  layout.frameWidth = int(frameWidth);
  layout.frameHeight = int(frameHeight);
  // A data window that overlaps the frame lies within an int of it; one that does not is
  // placed just beside the frame, still outside it.
  auto origin = [](int64_t offset, int64_t size, int64_t frame) {
    return int(std::clamp(offset, -size, frame));
  };
  layout.originX = origin(int64_t(data.min.x) - display.min.x, width, frameWidth);
  layout.originY = origin(int64_t(data.min.y) - display.min.y, height, frameHeight);
  layout.alpha = !channels.alpha.empty();
  if (const auto *number = header.findTypedAttribute<Imf::IntAttribute>(kFrameAttribute))
    layout.frame = number->value();
  // Render passes in the channels' (alphabetical) order, which a picture written from them
  // keeps.
  for (auto i = header.channels().begin(); i != header.channels().end(); ++i)
    if (isPassChannel(i.name())) layout.passChannels.emplace_back(i.name());
  return layout;
}

// Reads a luminance-chroma file through OpenEXR's RGBA interface, which turns it back into
// colour (in halves, as such files are stored).
void readLuminanceChroma(const std::string &path, Picture &picture) {
  Imf::RgbaInputFile file(path.c_str());
  const Imath::Box2i data = file.dataWindow();
  std::vector<Imf::Rgba> rgba(size_t(picture.width) * size_t(picture.height));
  // The buffer's pixel (0, 0) of the frame, far outside it when the window is: found in
  // integers, as pointers may not leave their array.
  const uintptr_t origin =
      reinterpret_cast<uintptr_t>(rgba.data()) -
      (uintptr_t(intptr_t(data.min.x)) + uintptr_t(intptr_t(data.min.y)) * size_t(picture.width)) *
          sizeof(Imf::Rgba);
  file.setFrameBuffer(reinterpret_cast<Imf::Rgba *>(origin), 1, size_t(picture.width));
  file.readPixels(data.min.y, data.max.y);
  for (size_t i = 0; i < rgba.size(); ++i) {
    picture.pixels[i * 3] = rgba[i].r;
    picture.pixels[i * 3 + 1] = rgba[i].g;
    picture.pixels[i * 3 + 2] = rgba[i].b;
    if (picture.hasAlpha()) picture.alpha[i] = rgba[i].a;
  }
}

// Runs `read`, with OpenEXR's exceptions turned into std::runtime_error; memory running out
// stays std::bad_alloc, which is no fault of the file.
template <class Read>
auto translatingErrors(Read &&read) {
  try {
    return read();
  } catch (const std::runtime_error &) {
    throw;
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const std::exception &e) {
    throw std::runtime_error(e.what());
  }
}

}  // namespace

PictureLayout readExrLayout(const std::string &path, uint64_t maxPixels) {
  checkExrHeader(path, maxPixels);
  return translatingErrors([&] {
    Imf::InputFile file(path.c_str());
    return layoutOf(file.header(), colourChannels(file.header().channels()), maxPixels);
  });
}

Picture readExr(const std::string &path, uint64_t maxPixels) {
  checkExrHeader(path, maxPixels);
  return translatingErrors([&] {
    Imf::InputFile file(path.c_str());
    const ColourChannels channels = colourChannels(file.header().channels());
    const PictureLayout layout = layoutOf(file.header(), channels, maxPixels);
    Picture picture(layout.width, layout.height, layout.alpha);
    picture.frameWidth = layout.frameWidth;
    picture.frameHeight = layout.frameHeight;
    picture.originX = layout.originX;
    picture.originY = layout.originY;
    picture.frame = layout.frame;
    picture.addPassChannels(layout.passChannels);
    if (channels.kind == ColourChannels::Kind::LuminanceChroma) {
      readLuminanceChroma(path, picture);
      return picture;
    }
    const Imath::Box2i data = file.header().dataWindow();
    const PixelRect rect{data.min.x, data.min.y, data.max.x + 1, data.max.y + 1};
    Imf::FrameBuffer frame;
    if (channels.kind == ColourChannels::Kind::Grey) {
      // Read into red, then copied to green and blue.
      frame.insert(channels.grey, sliceOf(picture.pixels.data(), 0, 3, rect));
    } else {
      const std::string *names[3] = {&channels.red, &channels.green, &channels.blue};
      for (int c = 0; c < 3; ++c)
        frame.insert(*names[c], sliceOf(picture.pixels.data(), c, 3, rect));
    }
    if (layout.alpha) frame.insert(channels.alpha, sliceOf(picture.alpha.data(), 0, 1, rect));
    for (PassChannel &pass : picture.passes)
      frame.insert(pass.name, sliceOf(pass.values.data(), 0, 1, rect));
    file.setFrameBuffer(frame);
    file.readPixels(data.min.y, data.max.y);
    if (channels.kind == ColourChannels::Kind::Grey)
      for (size_t i = 0; i < picture.pixels.size(); i += 3)
        picture.pixels[i + 1] = picture.pixels[i + 2] = picture.pixels[i];
    return picture;
  });
}

}  // namespace horizel::host
