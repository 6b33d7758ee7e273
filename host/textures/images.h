// The scene's images: loaded from files (or made in memory) into linear float RGB, with a
// box-filtered mip pyramid built at once so that spot sampling works without preparation.
//
// Everything a render thread reads (pixels, pyramid, size) is immutable after loading, so
// sampling takes no lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/core/host_part.h"
#include "host/json/scene_error.h"
#include "host/scene/vec3.h"
#include "lwimage.h"

namespace horizel::host {

class Image {
 public:
  // `rgb` holds width × height linear RGB triples, row by row from the top.
  Image(std::string name, std::string file, int width, int height, std::vector<float> rgb);

  const std::string &name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string &file() const { return file_; }  // empty for an image made in memory
  int width() const { return levels_[0].width; }
  int height() const { return levels_[0].height; }

  // Pixel (x, y) of the full-size image, clamped to the edges.
  Vec3 pixel(int x, int y) const { return texel(0, x, y); }
  Vec3 mean() const { return texel(levels_.size() - 1, 0, 0); }

  // Box-filtered average over a rectangle centred on (u, v) in 0..1 image coordinates (u to
  // the right, v down), `spotU` wide and `spotV` high in the same units. The pyramid level
  // is chosen so that the rectangle covers one to two of its texels, so the cost does not
  // grow with the spot. `blend` mixes the two levels around the spot's size, so results
  // change smoothly with it. `repeat` tiles the image; otherwise its edges extend.
  // `texelsRead`, when given, is increased by the number of texels the average read.
  Vec3 spot(double u, double v, double spotU, double spotV, bool blend, bool repeat,
            int *texelsRead = nullptr) const;

 private:
  struct Level {
    int width = 0, height = 0;
    std::vector<float> rgb;
  };
  Vec3 texel(size_t level, int x, int y) const {
    const Level &l = levels_[level];
    x = x < 0 ? 0 : (x >= l.width ? l.width - 1 : x);
    y = y < 0 ? 0 : (y >= l.height ? l.height - 1 : y);
    const float *p = &l.rgb[(static_cast<size_t>(y) * l.width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  Vec3 boxOnLevel(size_t level, double u, double v, double spotU, double spotV, bool repeat,
                  int *texelsRead) const;

  std::string name_, file_;
  std::vector<Level> levels_;  // level 0 is the image; each next one about half the size
};

class ImageStore : public HostPart {
 public:
  // Loads an image file, or returns the image already loaded from the same file (under the
  // same name, when one is given). The name is the file's stem unless given. Null on
  // failure, with the reason in `error`. Values of the file that had to be made finite are
  // reported to the host's LoadWarnings, under `key` (the scene file's key naming the file).
  // `fault`, when given, says whose fault a failure is: WhileRunning when memory or
  // processes ran out while the file was read.
  Image *load(const std::string &file, const std::string &name = "", std::string *error = nullptr,
              const std::string &key = "", FaultKind *fault = nullptr);
  // Adds an image made in memory (linear RGB, rows from the top).
  Image *add(const std::string &name, int width, int height, std::vector<float> rgb);

  Image *first() const { return images_.empty() ? nullptr : images_.front().get(); }
  Image *next(const Image *image) const;
  Image *findByName(const std::string &name) const;  // exact name
  Image *findByFile(const std::string &file) const;  // same file on disk
  void remove(Image *image);
  bool has(const Image *image) const;

 private:
  std::vector<std::unique_ptr<Image>> images_;  // load order
};

ImageStore &imageStore();

// Storing an image reference in a scene: the file, relative to the scene file's folder
// where possible, and the image's name. Loading finds an image of that file already loaded
// or loads it.
void saveImageRef(const LWSaveState *state, const Image *image);
Image *loadImageRef(const LWLoadState *state);

inline LWImageID toId(Image *i) {
  return reinterpret_cast<LWImageID>(i);
}
inline Image *fromId(LWImageID id) {
  return reinterpret_cast<Image *>(id);
}

}  // namespace horizel::host
