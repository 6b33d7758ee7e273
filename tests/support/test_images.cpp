#include "test_images.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <OpenImageIO/imageio.h>

#include <fstream>
#include <stdexcept>

namespace horizel::test {

namespace {

Imath::Box2i box(const ExrBox &b) {
  return Imath::Box2i({b.x0, b.y0}, {b.x1, b.y1});
}

}  // namespace

void writeTestExr(const std::string &path, const ExrBox &data, const ExrBox &display,
                  const std::vector<ExrChannel> &channels) {
  Imf::Header header(box(display), box(data));
  const size_t pixels = size_t(data.width()) * size_t(data.height());
  // Every channel's values spread over all pixels, as 32-bit floats or halves.
  std::vector<std::vector<float>> floats;
  std::vector<std::vector<half>> halves;
  Imf::FrameBuffer frame;
  for (const ExrChannel &c : channels) {
    if (c.values.size() != 1 && c.values.size() != pixels)
      throw std::invalid_argument(c.name + ": one value or one per pixel");
    std::vector<float> values(pixels);
    for (size_t i = 0; i < pixels; ++i) values[i] = c.values[c.values.size() == 1 ? 0 : i];
    header.channels().insert(c.name, Imf::Channel(c.half ? Imf::HALF : Imf::FLOAT));
    char *base;
    size_t size;
    if (c.half) {
      halves.emplace_back(values.begin(), values.end());
      base = reinterpret_cast<char *>(halves.back().data());
      size = sizeof(half);
    } else {
      floats.push_back(std::move(values));
      base = reinterpret_cast<char *>(floats.back().data());
      size = sizeof(float);
    }
    frame.insert(c.name, Imf::Slice::Make(c.half ? Imf::HALF : Imf::FLOAT, base, box(data), size,
                                          size * size_t(data.width())));
  }
  Imf::OutputFile file(path.c_str(), header);
  file.setFrameBuffer(frame);
  file.writePixels(data.height());
}

void writeTestExr(const std::string &path, int width, int height,
                  const std::vector<ExrChannel> &channels) {
  const ExrBox whole{0, 0, width - 1, height - 1};
  writeTestExr(path, whole, whole, channels);
}

void writeLuminanceChromaExr(const std::string &path, int width, int height, float r, float g,
                             float b) {
  std::vector<Imf::Rgba> pixels(size_t(width) * size_t(height), Imf::Rgba(r, g, b, 1));
  Imf::RgbaOutputFile file(path.c_str(), width, height, Imf::WRITE_YC);
  file.setFrameBuffer(pixels.data(), 1, size_t(width));
  file.writePixels(height);
}

void writeTestPfm(const std::string &path, int width, int height, const std::vector<float> &rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "PF\n" << width << " " << height << "\n-1.0\n";
  // Rows from the bottom up, as the format stores them.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const size_t p = size_t(y) * size_t(width) + size_t(x);
      const float *triple = &rgb[rgb.size() == 3 ? 0 : p * 3];
      out.write(reinterpret_cast<const char *>(triple), 3 * sizeof(float));
    }
}

void writeNoiseJpeg(const std::string &path) {
  auto out = OIIO::ImageOutput::create(path);
  if (!out) throw std::runtime_error(path + ": no writer for its format");
  OIIO::ImageSpec spec(64, 64, 3, OIIO::TypeDesc::UINT8);
  std::vector<unsigned char> values(size_t(64) * 64 * 3);
  for (size_t i = 0; i < values.size(); ++i) values[i] = (unsigned char)((i * 7919u) >> 3);
  if (!out->open(path, spec) || !out->write_image(OIIO::TypeDesc::UINT8, values.data()))
    throw std::runtime_error(path + ": " + out->geterror());
  out->close();
}

}  // namespace horizel::test
