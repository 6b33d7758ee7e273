// The film's table: every per-pixel output a render can write (the colour, alpha and each
// render pass), with the channels that hold it, how a pixel's samples combine into it and
// where its value comes from. The renderer, the picture files, pieces and merge all read
// their channels from here; adding a render pass is one row (and its bit in hzpasses.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/film/pass_sample.h"
#include "hzpasses.h"

namespace horizel::host {

// How the samples of a pixel make its value.
enum class SampleCombine {
  Average,  // the mean over the pixel's samples, as the colour is
  // The value of the sample nearest the pixel's centre, so that a pixel on an edge holds a
  // point of one surface or the other, never a blend that lies on neither.
  NearestCentre,
};

// Where a picture keeps an output's values.
enum class FilmStore {
  Colour,  // Picture::pixels, three channels a pixel
  Alpha,   // Picture::alpha
  Pass,    // Picture::passes, a channel each, named as the row's channels
};

struct FilmOutput {
  std::string_view name;  // a pass's name as the scene file and --passes give it
  unsigned passBit;       // HZPASS_ bit of a render pass; 0 for the colour and alpha
  FilmStore store;
  std::vector<std::string_view> channels;  // their names in a picture file
  SampleCombine combine;
  // The output's value for one camera sample, a number per channel.
  void (*value)(const CameraSample &sample, double *out);
};

// Every output: the colour, alpha, then the render passes as docs/compositing.md's table
// lists them (a test keeps the two alike). An EXR file holds its channels sorted by name,
// whatever this order.
const std::vector<FilmOutput> &filmOutputs();

// The row of the colour (FilmStore::Colour) or of alpha (FilmStore::Alpha).
const FilmOutput &filmOutputStoredIn(FilmStore store);

// The HZPASS_ bits of every render pass.
unsigned allPassBits();

// The HZPASS_ bit of the pass named `name`; empty for an unknown name.
std::optional<unsigned> renderPassBit(std::string_view name);

// The HZPASS_ bits of a comma-separated list of names ("depth,normal"). Throws
// std::invalid_argument naming an unknown or empty name and the names there are, or a name
// listed twice (as a scene's render.passes may not list one).
unsigned parseRenderPassList(std::string_view list);

// The names of every pass, "depth, normal, ...", for messages.
std::string renderPassNames();

// The channels of the passes in `passes` (HZPASS_ bits), in the order of filmOutputs().
std::vector<std::string> passChannelNames(unsigned passes);

// True when `channel` holds a part of a pass ("Z", "N.X", ...).
bool isPassChannel(std::string_view channel);

// Depth where a camera ray meets nothing: farther than anything it can meet, and finite,
// as compositors' depth tools expect of an empty pixel.
inline constexpr float kBackdropDepth = 1e10f;

}  // namespace horizel::host
