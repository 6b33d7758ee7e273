// The outputs one render writes (the colour always, alpha and render passes when asked for),
// and the per-thread gathering of a pixel's camera samples into them: the renderer hands each
// sample to a FilmPixel once and stores the pixel, whatever the outputs are.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "host/film/film_outputs.h"
#include "host/scene/picture.h"

namespace horizel::host {

class Film {
 public:
  // The colour, with alpha when `alpha`, and the render passes of `passes` (HZPASS_ bits).
  Film(unsigned passes, bool alpha);

  bool alpha() const { return alpha_; }
  unsigned passes() const { return passes_; }
  // The rows of filmOutputs() this render writes, in the table's order.
  const std::vector<const FilmOutput *> &outputs() const { return outputs_; }
  // The pass channels a picture of this film holds, in the order of filmOutputs().
  const std::vector<std::string> &passChannels() const { return passChannels_; }

  // A picture of `width` × `height` pixels with alpha when the film has it, and an empty
  // slot for each pass channel (see makePassChannels).
  Picture newPicture(int width, int height) const;
  // Makes and clears the pass channels of `picture` whose index is `first`, first + step,
  // ...: several times the colour's memory, shared out between threads.
  void makePassChannels(Picture &picture, size_t first, size_t step) const;

 private:
  unsigned passes_;
  bool alpha_;
  std::vector<const FilmOutput *> outputs_;
  std::vector<std::string> passChannels_;
};

// One thread's pixel in the making: the camera samples of a pixel, added one by one and
// combined as each output's row says, then stored into the picture. Allocates nothing.
class FilmPixel {
 public:
  // For `picture`, made by film.newPicture and film.makePassChannels.
  FilmPixel(const Film &film, Picture &picture);

  // The sample the next camera ray fills, cleared.
  CameraSample &newSample() {
    sample_ = CameraSample();
    return sample_;
  }
  // Where the tracer puts the sample's coverage and what it meets first; null when the film
  // does not need them.
  double *coverageTarget() { return film_.alpha() ? &sample_.coverage : nullptr; }
  PassSample *passTarget() { return film_.passes() ? &sample_.pass : nullptr; }

  // Adds the sample made since newSample(), taken at offset (sx, sy) inside the pixel.
  void add(double sx, double sy);
  // Writes pixel (x, y) of the picture from the `samples` samples added, then starts the
  // next pixel.
  void store(int x, int y, int samples);

 private:
  static constexpr size_t kMaxOutputs = 16;
  // One output being gathered: its row, where each of its channels' values start in the
  // picture and how far apart a pixel's values are, and its running value.
  struct Gathered {
    const FilmOutput *output = nullptr;
    float *channels[3] = {};
    size_t stride = 1;
    double value[3] = {0, 0, 0};
  };
  const Film &film_;
  size_t width_;
  CameraSample sample_;
  std::array<Gathered, kMaxOutputs> gathered_{};
  size_t count_ = 0;
  double centreDistance2_ = 1e300;
};

}  // namespace horizel::host
