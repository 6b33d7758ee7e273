// Scene files: any text is either read into the host's scene or refused with a located
// SceneFileError (a fault in the JSON) or SceneError (a fault in a value); nothing else
// may escape, crash or leak.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  Host host;
  try {
    SceneSource source = SceneSource::fromText(std::move(text), "fuzz.json", HORIZEL_EXAMPLES_DIR);
    try {
      buildScene(host, source);
    } catch (const SceneError &e) {
      // Every fault found in the values is placed in the file.
      SceneFileError located = source.locate(e);
      if (located.line() < 1 || located.column() < 1)
        horizel::fuzz::fail("a fault placed at line " + std::to_string(located.line()) +
                            ", column " + std::to_string(located.column()));
    }
  } catch (const SceneFileError &) {
  }
  return 0;
}
