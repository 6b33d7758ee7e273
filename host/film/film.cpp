/*
 * Picks the output table rows one render needs, makes room for them in a picture, and folds camera
 * samples into that picture pixel by pixel. The order of calls matters: newPicture leaves the pass
 * slots empty, makePassChannels gives them memory, and only then can a FilmPixel take raw pointers
 * into the picture. After that, add() gathers samples and store() writes the pixel and resets the
 * running state.
 */
#include "host/film/film.h"

#include <iterator>
#include <stdexcept>

namespace horizel::host {

Film::Film(unsigned passes, bool alpha)
    : passes_(passes), alpha_(alpha), passChannels_(passChannelNames(passes)) {
  for (const FilmOutput &o : filmOutputs())
    if (o.store == FilmStore::Colour || (o.store == FilmStore::Alpha && alpha) ||
        (passes & o.passBit))
      outputs_.push_back(&o);
}

Picture Film::newPicture(int width, int height) const {
  Picture picture(width, height, alpha_);
  picture.passes.resize(passChannels_.size());
  return picture;
}

void Film::makePassChannels(Picture &picture, size_t first, size_t step) const {
  // With step 4, first 1 fills slots 1, 5 and 9, so threads with different first values below step
  // never share a slot.
  for (size_t c = first; c < passChannels_.size(); c += step)
    picture.passes[c] = {passChannels_[c], std::vector<float>(picture.pixels.size() / 3)};
}

FilmPixel::FilmPixel(const Film &film, Picture &picture)
    : film_(film), width_(size_t(picture.width)) {
  if (film.outputs().size() > kMaxOutputs) throw std::logic_error("the film has too many outputs");
  size_t passChannel = 0;
  for (const FilmOutput *o : film.outputs()) {
    Gathered &g = gathered_[count_++];
    g.output = o;
    const size_t channels = o->channels.size();
    if (channels > std::size(g.channels))
      throw std::logic_error("a film output has too many channels");
    for (size_t c = 0; c < channels; ++c) switch (o->store) {
        case FilmStore::Colour:
          g.channels[c] = picture.pixels.data() + c;
          g.stride = 3;
          break;
        case FilmStore::Alpha:
          g.channels[c] = picture.alpha.data();
          break;
        case FilmStore::Pass:
          // The running index fits the right slot because passChannels_ and outputs_ both follow
          // the table's order; at() throws when the picture has too few slots.
          g.channels[c] = picture.passes.at(passChannel++).values.data();
          break;
      }
  }
}

void FilmPixel::add(double sx, double sy) {
  const double d2 = (sx - 0.5) * (sx - 0.5) + (sy - 0.5) * (sy - 0.5);
  // A tie keeps the earlier sample. Offsets (0.5, 0.9) then (0.4, 0.5) give 0.16 then 0.01, so the
  // second replaces the first.
  const bool nearest = !(d2 >= centreDistance2_);
  if (nearest) centreDistance2_ = d2;
  for (size_t i = 0; i < count_; ++i) {
    Gathered &g = gathered_[i];
    if (g.output->combine == SampleCombine::NearestCentre) {
      if (nearest) g.output->value(sample_, g.value);
    } else {
      double v[3];
      g.output->value(sample_, v);
      for (size_t c = 0; c < g.output->channels.size(); ++c) g.value[c] += v[c];
    }
  }
}

void FilmPixel::store(int x, int y, int samples) {
  const size_t at = size_t(y) * width_ + size_t(x);
  for (size_t i = 0; i < count_; ++i) {
    Gathered &g = gathered_[i];
    const bool average = g.output->combine == SampleCombine::Average;
    for (size_t c = 0; c < g.output->channels.size(); ++c) {
      // In a picture 100 wide, pixel (3, 2) is at 203 and its green goes to pixels[1 + 203 * 3],
      // element 610. An average needs samples above 0.
      g.channels[c][at * g.stride] = float(average ? g.value[c] / double(samples) : g.value[c]);
      g.value[c] = 0;
    }
  }
  centreDistance2_ = 1e300;
}

}  // namespace horizel::host
