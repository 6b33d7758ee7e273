/*
 * Holds one table that says, for each output, its name, pass bit, storage, channel names, way of
 * combining samples and the function that reads its value from a sample. The functions below the
 * table are linear searches over it, turning pass names into bits, bits into channel names, and
 * storage kinds into rows. A pass bit of 0 marks the colour and alpha rows, which the pass lookups
 * therefore skip.
 */
#include "host/film/film_outputs.h"

#include <stdexcept>

namespace horizel::host {

namespace {

void put(double *out, Vec3 v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// Depth, normal and position of what the ray met; where it met nothing, the backdrop's depth
// and zero vectors.
void depth(const CameraSample &s, double *out) {
  out[0] = s.pass.hit ? s.pass.depth : double(kBackdropDepth);
}
void normal(const CameraSample &s, double *out) {
  put(out, s.pass.hit ? s.pass.normal : Vec3{});
}
void position(const CameraSample &s, double *out) {
  put(out, s.pass.hit ? s.pass.position : Vec3{});
}

}  // namespace

const std::vector<FilmOutput> &filmOutputs() {
  using enum SampleCombine;
  // Row order fixes the order of pass channels in a picture. Each function must write as many
  // doubles as its row has channel names, at most three, since the gatherer reads exactly that
  // many. Depth, normal and position keep one sample: averaging depths 1 and 9 would give 5, where
  // neither surface lies.
  static const std::vector<FilmOutput> outputs = {
      {"colour",
       0,
       FilmStore::Colour,
       {"R", "G", "B"},
       Average,
       [](const CameraSample &s, double *out) { put(out, s.color); }},
      {"alpha",
       0,
       FilmStore::Alpha,
       {"A"},
       Average,
       [](const CameraSample &s, double *out) { out[0] = s.coverage; }},
      {"depth", HZPASS_DEPTH, FilmStore::Pass, {"Z"}, NearestCentre, depth},
      {"normal", HZPASS_NORMAL, FilmStore::Pass, {"N.X", "N.Y", "N.Z"}, NearestCentre, normal},
      {"position",
       HZPASS_POSITION,
       FilmStore::Pass,
       {"P.X", "P.Y", "P.Z"},
       NearestCentre,
       position},
      {"albedo",
       HZPASS_ALBEDO,
       FilmStore::Pass,
       {"albedo.R", "albedo.G", "albedo.B"},
       Average,
       [](const CameraSample &s, double *out) { put(out, s.pass.albedo); }},
      {"shadow",
       HZPASS_SHADOW,
       FilmStore::Pass,
       {"shadow.R", "shadow.G", "shadow.B"},
       Average,
       [](const CameraSample &s, double *out) { out[0] = out[1] = out[2] = s.pass.report.shadow; }},
      {"reflection",
       HZPASS_REFLECTION,
       FilmStore::Pass,
       {"reflection.R", "reflection.G", "reflection.B"},
       Average,
       [](const CameraSample &s, double *out) { put(out, Vec3(s.pass.report.reflection)); }},
      {"coverage",
       HZPASS_COVERAGE,
       FilmStore::Pass,
       {"plane.A"},
       Average,
       [](const CameraSample &s, double *out) { out[0] = s.pass.report.coverage; }},
      // Where no volumetric reports, nothing changes the ground: 1.
      {"catcher",
       HZPASS_CATCHER,
       FilmStore::Pass,
       {"catcher.R", "catcher.G", "catcher.B"},
       Average,
       [](const CameraSample &s, double *out) {
         // Samples that report nothing still count in the average: one reporting 0 and one
         // reporting nothing store 0.5.
         put(out, s.pass.reported ? Vec3(s.pass.report.catcher) : Vec3{1, 1, 1});
       }},
  };
  // The table is built once and never changed, so pointers to its rows stay valid while the
  // program runs.
  return outputs;
}

// Returns the first matching row, so it identifies a single output only for Colour and Alpha; Pass
// is shared by many rows and would give depth.
const FilmOutput &filmOutputStoredIn(FilmStore store) {
  for (const FilmOutput &o : filmOutputs())
    if (o.store == store) return o;
  throw std::logic_error("no film output is stored there");
}

unsigned allPassBits() {
  unsigned bits = 0;
  for (const FilmOutput &o : filmOutputs()) bits |= o.passBit;
  return bits;
}

std::optional<unsigned> renderPassBit(std::string_view name) {
  for (const FilmOutput &o : filmOutputs())
    if (o.passBit && o.name == name) return o.passBit;
  return std::nullopt;
}

// Empty names are refused, so an empty list, "depth," and "depth,,normal" all throw
// std::invalid_argument, as do unknown and repeated names.
unsigned parseRenderPassList(std::string_view list) {
  unsigned passes = 0;
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    // At the last name comma is npos, and the huge count is cut to the end of the list. After a
    // trailing comma start equals the list's size, which substr accepts, giving an empty name.
    const std::string_view name = list.substr(start, comma - start);
    const std::optional<unsigned> bit = renderPassBit(name);
    if (!bit)
      throw std::invalid_argument((name.empty()
                                       ? std::string("an empty pass name")
                                       : "no pass is named \"" + std::string(name) + "\"") +
                                  " (the passes are " + renderPassNames() + ")");
    if (passes & *bit) throw std::invalid_argument("\"" + std::string(name) + "\" is listed twice");
    passes |= *bit;
    if (comma == std::string_view::npos) return passes;
    start = comma + 1;
  }
}

std::string renderPassNames() {
  std::string names;
  for (const FilmOutput &o : filmOutputs())
    if (o.passBit) names += (names.empty() ? "" : ", ") + std::string(o.name);
  return names;
}

// Names come in table order, whatever order the passes were asked for: "normal,depth" gives Z,
// N.X, N.Y, N.Z.
std::vector<std::string> passChannelNames(unsigned passes) {
  std::vector<std::string> names;
  for (const FilmOutput &o : filmOutputs())
    if (passes & o.passBit)
      for (std::string_view c : o.channels) names.emplace_back(c);
  return names;
}

// Matches channel names, not pass names: "Z" is found but "depth" is not, and neither are the
// colour's "R" or alpha's "A".
bool isPassChannel(std::string_view channel) {
  for (const FilmOutput &o : filmOutputs())
    if (o.passBit)
      for (std::string_view c : o.channels)
        if (c == channel) return true;
  return false;
}

}  // namespace horizel::host
