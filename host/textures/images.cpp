/*
 * Turns image files into pyramids of linear float RGB and answers spot queries from them.
 * ImageStore::load returns a matching loaded image or decodes the file, passes repaired values on
 * as warnings and gives the pixels to the Image constructor, which builds every level at once.
 * Image::spot picks a level by spot size, and boxOnLevel averages its texels with weights from
 * axisWeights. The store owns the images, so their pointers last until remove or the store's end.
 * saveImageRef and loadImageRef must agree on the order version, file, name.
 */
#include "host/textures/images.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include "host/core/host_state.h"
#include "host/core/load_warnings.h"
#include "host/files/input_files.h"
#include "host/pictures/image_file.h"
#include "host/pictures/picture_values.h"
#include "host/states/state_values.h"
#include "host/textures/stderr_capture.h"

namespace horizel::host {

namespace fs = std::filesystem;

namespace {

// Written first in each stored reference; loadImageRef gives up on any other number before reading
// the file and name.
constexpr int32_t kImageRefVersion = 1;

// Area-weighted resampling of one axis from `src` samples to `dst` samples.
void resampleRows(const std::vector<float> &in, int srcW, int rows, int dstW,
                  std::vector<float> &out) {
  out.assign(static_cast<size_t>(dstW) * rows * 3, 0.0f);
  // Source samples per output sample, often not whole. From 5 to 3 it is 1.667, so output 0 covers
  // [0, 1.667) and takes 0.6 of sample 0 and 0.4 of sample 1. Every source sample keeps the same
  // total weight, so the mean survives odd sizes.
  double scale = static_cast<double>(srcW) / dstW;
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < dstW; ++i) {
      double a = i * scale, b = (i + 1) * scale;
      double sum[3] = {0, 0, 0};
      for (int j = static_cast<int>(a); j < srcW && j < b; ++j) {
        double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
        if (w <= 0) continue;
        const float *p = &in[(static_cast<size_t>(r) * srcW + j) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
      }
      float *q = &out[(static_cast<size_t>(r) * dstW + i) * 3];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<float>(sum[c] / scale);
    }
  }
}

// Swaps the axes so that resampleRows can filter columns too; `w` and `h` are the sizes of the
// input, and the result is `h` wide with `w` rows.
std::vector<float> transpose(const std::vector<float> &in, int w, int h) {
  std::vector<float> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        out[(static_cast<size_t>(x) * h + y) * 3 + c] =
            in[(static_cast<size_t>(y) * w + x) * 3 + c];
  return out;
}

// x moved into [0, n) by whole periods of n; exact, as fmod is.
double wrapIntoPeriod(double x, int n) {
  // fmod keeps the sign of x: -1 with n = 4 stays -1 and is then lifted to 3.
  const double r = std::fmod(x, static_cast<double>(n));
  return r < 0 ? r + n : r;
}

// Overlap of the interval [a, b) with texels of an axis of `n` texels, handed to `emit` as
// (texel, weight); the weights sum to b - a. Repeating axes wrap; others give what lies
// beyond an edge to the edge texel.
template <class Emit>
void axisWeights(double a, double b, int n, bool repeat, Emit &&emit) {
  // Far out on a repeating axis the interval is moved into the first period (fmod is exact),
  // so that texel indices still fit in an int.
  constexpr double kFar = 1 << 30;
  if (repeat && std::isfinite(a) && std::fabs(a) > kFar) {
    const double width = b - a;
    a = wrapIntoPeriod(a, n);
    b = a + width;
  }
  // An interval without width, as from a spot of size 0, would give no weight at all, so the texel
  // holding `a` is emitted with weight 1. The negated test sends NaN here as well.
  if (!(b > a)) {
    double c = std::isfinite(a) ? std::floor(a) : 0.0;
    if (repeat) c = wrapIntoPeriod(c, n);
    emit(static_cast<int>(std::clamp(c, 0.0, static_cast<double>(n - 1))), 1.0);
    return;
  }
  if (repeat) {
    // These weights sum to n rather than b - a, which does no harm because boxOnLevel divides by
    // the total.
    if (b - a >= n) {  // a whole period or more: every texel alike
      for (int i = 0; i < n; ++i) emit(i, 1.0);
      return;
    }
  } else {
    // With n = 4, a = -1.5 and b = 2, texel 0 gets 1.5 here and another 1 in the loop below, texel
    // 1 gets 1, and the sum is still 3.5. An interval wholly outside leaves nothing for the loop
    // and returns before it.
    if (a < 0) {
      emit(0, std::min(b, 0.0) - a);
      a = 0;
    }
    if (b > n) {
      emit(n - 1, b - std::max(a, static_cast<double>(n)));
      b = n;
    }
    if (!(b > a)) return;
  }
  for (double t = std::floor(a); t < b; t += 1.0) {
    double w = std::min(b, t + 1) - std::max(a, t);
    if (w <= 0) continue;
    int i = static_cast<int>(t);
    // The index can be negative here, and % keeps the sign: with n = 4, -1 becomes 3.
    if (repeat) i = ((i % n) + n) % n;
    emit(i, w);
  }
}

}  // namespace

Image::Image(std::string name, std::string file, int width, int height, std::vector<float> rgb)
    : name_(std::move(name)), file_(std::move(file)) {
  levels_.push_back({std::max(width, 1), std::max(height, 1), std::move(rgb)});
  // Short pixel data is padded with black and excess is cut off, so the indexing in texel and
  // boxOnLevel stays within the vector.
  levels_[0].rgb.resize(static_cast<size_t>(levels_[0].width) * levels_[0].height * 3, 0.0f);
  // Each level halves both sides (rounding up) until the image is one texel.
  while (levels_.back().width > 1 || levels_.back().height > 1) {
    // `prev` refers into levels_, so `next` must be finished before push_back, which may move the
    // levels.
    const Level &prev = levels_.back();
    Level next;
    next.width = (prev.width + 1) / 2;
    next.height = (prev.height + 1) / 2;
    std::vector<float> rowsDone, colsDone;
    resampleRows(prev.rgb, prev.width, prev.height, next.width, rowsDone);
    // Rows are halved first, then columns by way of a transpose. An 8x2 level becomes 4x2, is
    // turned to 2x4, shrinks to 1x4 and is turned back to 4x1.
    std::vector<float> t = transpose(rowsDone, next.width, prev.height);
    resampleRows(t, prev.height, next.width, next.height, colsDone);
    next.rgb = transpose(colsDone, next.height, next.width);
    levels_.push_back(std::move(next));
  }
}

Vec3 Image::boxOnLevel(size_t level, double u, double v, double spotU, double spotV, bool repeat,
                       int *texelsRead) const {
  const Level &l = levels_[level];
  double cx = u * l.width, cy = v * l.height;
  double hx = 0.5 * spotU * l.width, hy = 0.5 * spotV * l.height;
  double sum[3] = {0, 0, 0}, total = 0;
  // The weight of a texel is the product of its row and column weights; dividing by their sum
  // makes the scale of either axis irrelevant.
  axisWeights(cy - hy, cy + hy, l.height, repeat, [&](int y, double wy) {
    axisWeights(cx - hx, cx + hx, l.width, repeat, [&](int x, double wx) {
      const float *p = &l.rgb[(static_cast<size_t>(y) * l.width + x) * 3];
      double w = wx * wy;
      for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
      total += w;
      if (texelsRead) ++*texelsRead;
    });
  });
  if (!(total > 0)) return {};
  return {sum[0] / total, sum[1] / total, sum[2] / total};
}

Vec3 Image::spot(double u, double v, double spotU, double spotV, bool blend, bool repeat,
                 int *texelsRead) const {
  // Without a usable position or with an endless spot, the 1x1 top level answers, so no NaN
  // reaches the texel arithmetic.
  if (!std::isfinite(u) || !std::isfinite(v)) return mean();
  spotU = std::isnan(spotU) ? 0.0 : std::fabs(spotU);
  spotV = std::isnan(spotV) ? 0.0 : std::fabs(spotV);
  if (std::isinf(spotU) || std::isinf(spotV)) return mean();
  // A spot of a whole tile or more on a tiled image: the tiles average to the mean.
  if (repeat && spotU >= 1.0 && spotV >= 1.0) return mean();
  // Size of the spot in pixels of level 0 along its longer side.
  double pixels = std::max(spotU * width(), spotV * height());
  size_t top = levels_.size() - 1;
  // A spot 12 pixels long gives log2 = 3.58, so level 3 is read, where it spans 12 / 8 = 1.5
  // texels; with `blend`, level 4 contributes 0.58 of the result. Spots of up to one pixel stay on
  // level 0.
  double lf = pixels > 1.0 ? std::log2(pixels) : 0.0;
  size_t l0 = std::min(static_cast<size_t>(lf), top);
  Vec3 a = boxOnLevel(l0, u, v, spotU, spotV, repeat, texelsRead);
  if (!blend || l0 >= top) return a;
  double f = lf - static_cast<double>(l0);
  if (f <= 0) return a;
  Vec3 b = boxOnLevel(l0 + 1, u, v, spotU, spotV, repeat, texelsRead);
  return a * (1 - f) + b * f;
}

namespace {

// The library's error text, with what it printed itself where that says more.
std::string readerError(std::string error, const std::string &printed) {
  size_t start = 0;
  while (start < printed.size()) {
    size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size();
    std::string line = printed.substr(start, end - start);
    start = end + 1;
    // The text up to the first ": " is taken as a prefix and ignored when comparing. With the
    // error "bad header", a printed "lib: bad header" adds nothing, while "lib: truncated" appends
    // "; lib: truncated".
    std::string reason =
        line.substr(line.find(": ") == std::string::npos ? 0 : line.find(": ") + 2);
    if (!reason.empty() && error.find(reason) == std::string::npos)
      error += (error.empty() ? "" : "; ") + line;
  }
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  for (size_t at = error.find('\n'); at != std::string::npos; at = error.find('\n', at))
    error.replace(at, 1, "; ");
  return error.empty() ? "unknown reason" : error;
}

}  // namespace

Image *ImageStore::load(const std::string &file, const std::string &name, std::string *error,
                        const std::string &key, FaultKind *fault) {
  // The same file under another name is a separate image, so both names can be found.
  if (Image *found = findByFile(file); found && (name.empty() || found->name() == name))
    return found;
  // Returns null so that each failure can be returned in one statement; the fault is BadInput
  // unless the caller says otherwise.
  auto fail = [&](const std::string &why, FaultKind kind = FaultKind::BadInput) -> Image * {
    if (error) *error = why;
    if (fault) *fault = kind;
    return nullptr;
  };
  uint64_t fileBytes = 0;
  if (std::string why = inputFileProblem(file, &fileBytes); !why.empty())
    return fail("cannot read image \"" + file + "\": " + why);
  ImagePixels pixels;
  try {
    // Libraries that print their complaints: they belong in our message.
    StderrCapture printed;
    std::string why;
    if (!readImageFile(file, fileBytes, inputLimits().maxImagePixels, pixels, why))
      return fail("cannot read image \"" + file + "\": " + readerError(why, printed.take()));
    // What the library printed during a successful read is dropped.
    printed.take();
  } catch (const std::bad_alloc &) {
    return fail("not enough memory to read image \"" + file + "\"", FaultKind::WhileRunning);
  } catch (const ReaderNotStarted &e) {
    return fail("cannot read image \"" + file + "\": " + e.what(), FaultKind::WhileRunning);
  }
  // Without a current host the warning is lost, but the image still loads.
  if (pixels.madeFinite)
    if (HostState *host = HostState::current())
      host->part<LoadWarnings>().add(key, madeFiniteWarning(file, pixels.madeFinite));
  if (pixels.pastPalette)
    if (HostState *host = HostState::current())
      host->part<LoadWarnings>().add(key, pastPaletteWarning(file, pixels.pastPalette));
  const int w = pixels.width, h = pixels.height;
  std::vector<float> rgb = std::move(pixels.rgb);
  std::string display = name.empty() ? fs::path(file).stem().string() : name;
  std::error_code ec;
  fs::path absolute = fs::absolute(file, ec);
  // The path is stored absolute because saveImageRef compares it with an absolute scene folder; if
  // it cannot be made absolute, it is kept as given.
  images_.push_back(std::make_unique<Image>(
      display, ec ? file : absolute.lexically_normal().string(), w, h, std::move(rgb)));
  return images_.back().get();
}

Image *ImageStore::add(const std::string &name, int width, int height, std::vector<float> rgb) {
  // The empty file name keeps findByFile from matching this image; a stored reference finds it by
  // name instead.
  images_.push_back(std::make_unique<Image>(name, "", width, height, std::move(rgb)));
  return images_.back().get();
}

Image *ImageStore::next(const Image *image) const {
  for (size_t i = 0; i < images_.size(); ++i)
    if (images_[i].get() == image) return i + 1 < images_.size() ? images_[i + 1].get() : nullptr;
  // An image that is not in the store ends the walk just as the last one does.
  return nullptr;
}

Image *ImageStore::findByName(const std::string &name) const {
  for (const auto &i : images_)
    if (i->name() == name) return i.get();
  return nullptr;
}

Image *ImageStore::findByFile(const std::string &file) const {
  if (file.empty()) return nullptr;
  std::error_code ec;
  fs::path wanted = fs::weakly_canonical(file, ec);
  for (const auto &i : images_) {
    if (i->file().empty()) continue;
    std::error_code ec2;
    // Compares the files on disk, so different spellings or links to one file match. If that
    // fails, for instance because the file is gone, the plain string comparison below can still
    // match.
    if (!ec && fs::equivalent(wanted, i->file(), ec2) && !ec2) return i.get();
    if (i->file() == file) return i.get();
  }
  return nullptr;
}

void ImageStore::remove(Image *image) {
  // Destroys the image, so pointers and ids made from it dangle afterwards; null or an unknown
  // pointer removes nothing.
  std::erase_if(images_, [image](const auto &i) { return i.get() == image; });
}

bool ImageStore::has(const Image *image) const {
  return image && std::any_of(images_.begin(), images_.end(),
                              [image](const auto &i) { return i.get() == image; });
}

ImageStore &imageStore() {
  // A host must be current when this is called.
  return HostState::current()->part<ImageStore>();
}

namespace {
fs::path sceneFolder() {
  // An empty result means there is no host or the scene has no file name; callers then leave paths
  // as they are.
  HostState *host = HostState::current();
  if (!host || host->scene().filename.empty()) return {};
  std::error_code ec;
  return fs::absolute(host->scene().filename, ec).parent_path();
}
}  // namespace

void saveImageRef(const LWSaveState *state, const Image *image) {
  io::writeInt(state, kImageRefVersion);
  // A null image is written as two empty strings, so the reader finds the same fields and returns
  // null.
  std::string file = image ? image->file() : "";
  fs::path folder = sceneFolder();
  if (!file.empty() && !folder.empty()) {
    // For the folder /s/a, the file /s/a/tex/b.png is stored as tex/b.png, while /s/c/b.png would
    // give ../c/b.png and so keeps its absolute path.
    fs::path rel = fs::path(file).lexically_relative(folder);
    // Only files inside the scene's folder are stored relative to it.
    if (!rel.empty() && *rel.begin() != "..") file = rel.generic_string();
  }
  io::writeText(state, file);
  io::writeText(state, image ? image->name() : "");
}

Image *loadImageRef(const LWLoadState *state) {
  int32_t version = 0;
  if (!io::readInt(state, version) || version != kImageRefVersion) return nullptr;
  std::string file, name;
  if (!io::readText(state, file) || !io::readText(state, name)) return nullptr;
  ImageStore &store = imageStore();
  // No file means an image made in memory, which must already be in the store under that name, or
  // no image at all.
  if (file.empty()) return name.empty() ? nullptr : store.findByName(name);
  fs::path path(file);
  fs::path folder = sceneFolder();
  if (path.is_relative() && !folder.empty()) path = folder / path;
  if (Image *found = store.findByFile(path.string())) return found;
  Image *loaded = store.load(path.string());
  // Only a newly loaded image takes the stored name; one found above keeps its own.
  if (loaded && !name.empty()) loaded->setName(name);
  return loaded;
}

}  // namespace horizel::host
