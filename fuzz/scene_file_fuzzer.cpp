// Scene files: any text is either read into the host's scene or refused with a located
// SceneFileError (a fault in the JSON) or SceneError (a fault in a value), placed within the
// text; nothing else may escape, crash or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/host.h"
#include "host/json/scene_error.h"
#include "host/scene_file/scene_loader.h"
#include "host/scene_file/scene_source.h"

using namespace horizel::host;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  horizel::fuzz::limitInputs();
  return 0;
}

namespace {

// True when `text` has a byte at `line` and `column` (from 1, in bytes; a line's '\n' counts).
bool holds(const std::string &text, int line, int column) {
  if (line < 1 || column < 1) return false;
  size_t start = 0;
  for (int l = 1; l < line; ++l) {
    start = text.find('\n', start);
    if (start == std::string::npos) return false;
    ++start;
  }
  size_t end = std::min(text.find('\n', start), text.size() - 1);
  return start + size_t(column) - 1 <= end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  Host host;
  try {
    SceneSource source = SceneSource::fromText(text, "fuzz.json", HORIZEL_EXAMPLES_DIR);
    try {
      buildScene(host, source);
    } catch (const SceneError &e) {
      // Every fault found in the values is placed at a byte of the file, the place that the
      // fault carries or else the one its key path leads to.
      SceneFileError located = source.locate(e);
      if (!holds(text, located.line(), located.column()))
        horizel::fuzz::fail("a fault placed at line " + std::to_string(located.line()) +
                            ", column " + std::to_string(located.column()) + ", outside the text");
    }
  } catch (const SceneFileError &) {
  }
  return 0;
}
