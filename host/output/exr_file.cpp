/*
 * Writes a Picture as an OpenEXR file of float channels through a descriptor the caller opened,
 * and reads one back by path. In both directions the frame buffer is laid straight over the
 * picture's own arrays, so pixels need no intermediate copy. The display window holds the whole
 * frame and the data window the part the picture covers, which lets a piece of a frame keep its
 * place.
 */
#include "host/output/exr_file.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfOutputFile.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "host/output/exr_header_check.h"

namespace horizel::host {

namespace {

// Pieces of one frame carry its number, so that merging pieces of different frames is caught.
constexpr const char *kFrameAttribute = "frameNumber";

// A slice of `values` (one float per pixel per channel, `stride` channels) laid over the
// data window `rect`.
Imf::Slice sliceOf(float *values, int channel, int stride, const PixelRect &rect) {
  const size_t xStride = sizeof(float) * size_t(stride);
  // Rows are packed without padding: 4 pixels of 3 channels give an xStride of 12 bytes and a
  // yStride of 48.
  const size_t yStride = xStride * size_t(rect.width());
  // Make takes the address of the window's first pixel and allows for its origin itself. OpenEXR
  // boxes include their last pixel while PixelRect ends one past it, hence the - 1.
  return Imf::Slice::Make(Imf::FLOAT, values + channel,
                          Imath::Box2i({rect.x0, rect.y0}, {rect.x1 - 1, rect.y1 - 1}), xStride,
                          yStride);
}

// OpenEXR's output to a file the caller opened (OpenEXR itself would open a file by name).
// A failed write throws, and is remembered: OpenEXR writes the offsets of its lines when the
// file is closed, where it keeps errors to itself.
class DescriptorStream : public Imf::OStream {
 public:
  // The descriptor is borrowed and stays open afterwards. Positions count from the start of the
  // file, whatever the descriptor's own offset is.
  DescriptorStream(int fd, const std::string &name) : Imf::OStream(name.c_str()), fd_(fd) {}
  void write(const char c[], int n) override {
    for (size_t done = 0; done < size_t(n);) {
      // pwrite may take only part of the block, so the loop goes on from `done`; with 100 bytes
      // asked and 60 taken, the next call writes 40 at at_ + 60.
      const ssize_t wrote = ::pwrite(fd_, c + done, size_t(n) - done, off_t(at_ + done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        // A write of zero bytes sets no errno, so EIO stands for it.
        error_ = wrote < 0 ? errno : EIO;
        throw std::runtime_error(std::strerror(error_));
      }
      done += size_t(wrote);
    }
    at_ += uint64_t(n);
  }
  uint64_t tellp() override { return at_; }
  // Seeking only moves the next write; OpenEXR uses it to go back and fill in the line offsets.
  void seekp(uint64_t pos) override { at_ = pos; }
  // The first write error, 0 when there was none.
  int error() const { return error_; }

 private:
  int fd_;
  uint64_t at_ = 0;
  int error_ = 0;
};

}  // namespace

void writeExr(const Picture &picture, int fd, const std::string &name) {
  const PixelRect rect = picture.region();
  Imf::Header header(Imath::Box2i({0, 0}, {picture.frameWidth - 1, picture.frameHeight - 1}),
                     Imath::Box2i({rect.x0, rect.y0}, {rect.x1 - 1, rect.y1 - 1}));
  const char *names[3] = {"R", "G", "B"};
  for (const char *name : names) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
  if (picture.hasAlpha()) header.channels().insert("A", Imf::Channel(Imf::FLOAT));
  if (picture.frame) header.insert(kFrameAttribute, Imf::IntAttribute(*picture.frame));
  Imf::FrameBuffer frame;
  // Slices take non-const pointers even for output; writing only reads the pixels.
  auto *rgb = const_cast<float *>(picture.pixels.data());
  for (int c = 0; c < 3; ++c) frame.insert(names[c], sliceOf(rgb, c, 3, rect));
  if (picture.hasAlpha())
    frame.insert("A", sliceOf(const_cast<float *>(picture.alpha.data()), 0, 1, rect));
  // Declared outside the try block because it must outlive `file`, whose destructor still writes
  // to it.
  DescriptorStream stream(fd, name);
  try {
    Imf::OutputFile file(stream, header);
    file.setFrameBuffer(frame);
    file.writePixels(picture.height);
  } catch (const std::exception &e) {
    throw std::runtime_error(e.what());
  }
  // Checked only after `file` is destroyed, to catch a failure in that last write, which the
  // destructor does not throw.
  if (stream.error()) throw std::runtime_error(std::strerror(stream.error()));
}

Picture readExr(const std::string &path, uint64_t maxPixels) {
  checkExrHeader(path, maxPixels);
  try {
    Imf::InputFile file(path.c_str());
    const Imath::Box2i data = file.header().dataWindow();
    const Imath::Box2i display = file.header().displayWindow();
    // Computed in 64 bits, as a window spanning most of the int range would overflow int. A window
    // from 10 to 19 is 10 wide.
    const int64_t width = int64_t(data.max.x) - data.min.x + 1;
    const int64_t height = int64_t(data.max.y) - data.min.y + 1;
    const int64_t frameWidth = int64_t(display.max.x) - display.min.x + 1;
    const int64_t frameHeight = int64_t(display.max.y) - display.min.y + 1;
    if (width <= 0 || height <= 0 || frameWidth <= 0 || frameHeight <= 0)
      throw std::runtime_error("the EXR has an empty data or display window");
    // Both sizes are tested before the Picture is made, so an oversized claim never reaches its
    // allocation.
    if (morePixelsThan(uint64_t(width), uint64_t(height), maxPixels) ||
        morePixelsThan(uint64_t(frameWidth), uint64_t(frameHeight), maxPixels))
      throw std::runtime_error("the EXR claims " + std::to_string(frameWidth) + "x" +
                               std::to_string(frameHeight) + " pixels, more than the limit of " +
                               std::to_string(maxPixels));
    const bool alpha = file.header().channels().findChannel("A") != nullptr;
    Picture picture(static_cast<int>(width), static_cast<int>(height), alpha);
    picture.frameWidth = int(frameWidth);
    picture.frameHeight = int(frameHeight);
    // The origin is relative to the display window: data starting at 110 in a display starting at
    // 100 gives 10.
    picture.originX = data.min.x - display.min.x;
    picture.originY = data.min.y - display.min.y;
    if (const auto *number = file.header().findTypedAttribute<Imf::IntAttribute>(kFrameAttribute))
      picture.frame = number->value();
    // Slices are addressed in the file's own coordinates, so this uses the data window as stored,
    // not the shifted origin.
    const PixelRect rect{data.min.x, data.min.y, data.max.x + 1, data.max.y + 1};
    Imf::FrameBuffer frame;
    const char *names[3] = {"R", "G", "B"};
    // OpenEXR converts channels stored in another type to float, and fills a channel the file
    // lacks with the slice's default, 0.
    for (int c = 0; c < 3; ++c) frame.insert(names[c], sliceOf(picture.pixels.data(), c, 3, rect));
    if (alpha) frame.insert("A", sliceOf(picture.alpha.data(), 0, 1, rect));
    file.setFrameBuffer(frame);
    file.readPixels(data.min.y, data.max.y);
    return picture;
  } catch (const std::runtime_error &) {
    // Passed on unchanged; the handler below turns other exceptions, OpenEXR's own among them,
    // into runtime_error, so callers need to catch only one type.
    throw;
  } catch (const std::exception &e) {
    throw std::runtime_error(e.what());
  }
}

}  // namespace horizel::host
