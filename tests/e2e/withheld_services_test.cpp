// A host may lack any of its services: with each one withheld, and then with all of them,
// every example still renders to completion, without a crash and without a NaN (the
// pictures may change). The module is loaded after the services are withheld, so its
// activation, its instances and its renders all meet the missing services.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/render/render_session.h"
#include "render_support.h"

namespace horizel::test {
namespace {

const char *const kExamples[] = {
    "default",  "reference",         "fog",      "glass", "blur", "projector", "bump",
    "animated", "gradient_distance", "occlusion"};

// The services a host registers, by name.
std::vector<std::string> serviceNames() {
  host::Host host;
  return host.services().names();
}

// The example with its planes' settings as saved data: a plane's settings go through its
// options panel, which a host without the panel service cannot show, while saved data
// loads without one.
std::string savedExample(const std::string &name) {
  std::string path = std::string(HORIZEL_SOURCE_DIR) + "/examples/" + name + ".json";
  host::RenderSession session(host::SceneSource::fromFile(path), HORIZEL_MODULE_PATH);
  return session.savedScene(path).dump();
}

// Whether the plug-in file is still mapped: a module that stayed loaded would keep the
// services it found in an earlier session and never meet the withheld ones.
bool moduleStillLoaded() {
  void *handle = dlopen(HORIZEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(WithheldServices, EveryExampleRendersWithoutEachServiceAndWithoutAll) {
  const std::vector<std::string> names = serviceNames();
  ASSERT_GE(names.size(), 11u) << "the host registers fewer services than expected";
  struct Row {
    std::string label;
    std::vector<std::string> withheld;
  };
  std::vector<Row> rows;
  for (const std::string &n : names) rows.push_back({n, {n}});
  rows.push_back({"every service", names});

  const std::string examples = std::string(HORIZEL_SOURCE_DIR) + "/examples";
  for (const char *example : kExamples) {
    const std::string saved = savedExample(example);
    ASSERT_FALSE(moduleStillLoaded()) << "the module kept its state from the last session";
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(example) + " without " + row.label);
      host::Picture picture;
      try {
        host::RenderSession session(
            host::SceneSource::fromText(saved, examples + "/" + example + ".json", examples),
            HORIZEL_MODULE_PATH, row.withheld);
        host::Scene &scene = session.scene();
        scene.render.width = 24;
        scene.render.height = 14;
        scene.render.samples = 1;
        scene.render.threads = 2;
        picture = session.render();
      } catch (const std::exception &e) {
        ADD_FAILURE() << "the render did not complete: " << e.what();
        continue;
      }
      ASSERT_EQ(picture.pixels.size(), size_t(24 * 14 * 3));
      size_t bad = 0;
      for (float v : picture.pixels) bad += std::isfinite(v) ? 0 : 1;
      EXPECT_EQ(bad, 0u) << "values that are not finite";
    }
  }
}

}  // namespace
}  // namespace horizel::test
