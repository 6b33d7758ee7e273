/*
 * Turns a panorama file into an environment or a one-line reason why it could not. The settings
 * and the file itself are checked before any decoding; then the picture is read with the
 * libraries' printed lines captured, and its pixels are moved into the environment, which cleans
 * and counts them. A failure at any step leaves at once through one helper that words the error,
 * while oddities that do not prevent use become warnings.
 */
#include "host/environment/environment_file.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "host/files/input_files.h"
#include "host/pictures/image_file.h"
#include "host/scene/scene_limits.h"
#include "host/textures/stderr_capture.h"

namespace horizel::host {

namespace {

// The reader's reason, with the lines a library printed itself where they say more, on one
// line.
std::string readerReason(std::string reason, const std::string &printed) {
  size_t start = 0;
  while (start < printed.size()) {
    size_t end = printed.find('\n', start);
    if (end == std::string::npos) end = printed.size();
    const std::string line = printed.substr(start, end - start);
    start = end + 1;
    // The text after the first ": " decides whether a line is news: "reader: bad header" is
    // skipped when the reason already holds "bad header", else added whole, prefix included.
    const size_t colon = line.find(": ");
    const std::string said = colon == std::string::npos ? line : line.substr(colon + 2);
    if (!said.empty() && reason.find(said) == std::string::npos)
      reason += (reason.empty() ? "" : "; ") + line;
  }
  // Searching on from the same position ends, because the replacement holds no newline.
  for (size_t at = reason.find('\n'); at != std::string::npos; at = reason.find('\n', at))
    reason.replace(at, 1, "; ");
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == ';')) reason.pop_back();
  return reason.empty() ? "unknown reason" : reason;
}

}  // namespace

EnvironmentFileResult loadEnvironmentFile(const std::string &file,
                                          const EnvironmentSettings &settings) {
  EnvironmentFileResult result;
  const std::string named = "panorama \"" + file + "\"";
  // Moves the result out, so every caller must return straight away and set any other field, such
  // as the fault, beforehand.
  auto fail = [&](const std::string &why) {
    result.error = "cannot read " + named + ": " + why;
    return std::move(result);
  };
  if (std::string why = environmentSettingsProblem(settings); !why.empty()) return fail(why);
  uint64_t fileBytes = 0;
  if (std::string why = inputFileProblem(file, &fileBytes); !why.empty()) return fail(why);
  ImagePixels pixels;
  try {
    StderrCapture printed;
    std::string why;
    // A panorama's own rule for bad values: taken as black, as a sun of a million would
    // light the scene wrongly.
    if (!readImageFile(file, fileBytes, inputLimits().maxImagePixels, pixels, why,
                       ImageValues::AsStored))
      return fail(readerReason(why, printed.take()));
    // After a successful read the captured lines are dropped, not turned into warnings.
    printed.take();
  } catch (const std::bad_alloc &) {
    result.fault = FaultKind::WhileRunning;
    return fail("not enough memory");
  } catch (const ReaderNotStarted &e) {
    result.fault = FaultKind::WhileRunning;
    return fail(e.what());
  }
  if (pixels.pastPalette > 0)
    result.warnings.push_back(pastPaletteWarning(named, pixels.pastPalette));
  size_t bad = 0, held = 0;
  std::string why;
  // Copied out because the shape checks below still need them after the pixels are moved away.
  const int w = pixels.width, h = pixels.height;
  result.environment =
      Environment::fromPixels(w, h, std::move(pixels.rgb), settings, &why, &bad, &held);
  if (!result.environment) return fail(why);
  if (bad > 0)
    result.warnings.push_back(named + ": " + std::to_string(bad) +
                              (bad == 1 ? " pixel is" : " pixels are") +
                              " negative, not a number or infinite, and taken as black");
  if (held > 0) {
    const std::string limit = std::to_string(static_cast<long long>(limits::kMaxLevel));
    result.warnings.push_back(named + ": " + std::to_string(held) +
                              (held == 1 ? " pixel is" : " pixels are") + " brighter than " +
                              limit + " and held to " + limit);
  }
  // The shape test allows a difference of one pixel, for odd widths: 1001x500 passes, 1002x500
  // warns. A 1x1 picture would pass it too, hence its own case.
  if (w == 1 && h == 1)
    result.warnings.push_back(named +
                              " is a single pixel: it gives the same light from "
                              "every direction");
  else if (std::llabs(int64_t(w) - 2 * int64_t(h)) > 1)
    result.warnings.push_back(named + " is " + std::to_string(w) + "x" + std::to_string(h) +
                              ", not twice as wide as high: it is stretched over the sphere");
  return result;
}

}  // namespace horizel::host
