// A host may lack any of its services: with each one withheld, and then with all of them,
// every example still renders to completion, without a crash and without a NaN (the
// pictures may change). Saved data that needs a withheld service is refused, naming what
// was left unread, and the plane then renders at its defaults. The module is loaded after the
// services are withheld, so its activation, its instances and its renders all meet the missing
// services.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/render/render_session.h"
#include "lwenvelope.h"
#include "lwtexture.h"
#include "lwvparm.h"
#include "render_support.h"

namespace horizel::test {
namespace {

const char *const kExamples[] = {"default",
                                 "reference",
                                 "fog",
                                 "glass",
                                 "blur",
                                 "projector",
                                 "bump",
                                 "animated",
                                 "gradient_distance",
                                 "occlusion",
                                 "courtyard",
                                 "sunset_catcher",
                                 "studio",
                                 "tiles",
                                 "envelopes",
                                 "ice",
                                 "courtyard_ground"};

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
  return session.savedSceneText(path);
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
      auto render = [&](const std::string &text) {
        host::RenderSession session(
            host::SceneSource::fromText(text, examples + "/" + example + ".json", examples),
            HORIZEL_MODULE_PATH, row.withheld);
        host::Scene &scene = session.scene();
        scene.render.width = 24;
        scene.render.height = 14;
        scene.render.samples = 1;
        scene.render.threads = 2;
        return session.render();
      };
      host::Picture picture;
      try {
        try {
          picture = render(saved);
        } catch (const host::SceneFileError &e) {
          // Without these services the plane cannot hold the channels (or their textures'
          // envelopes) that the data gives, and the module passes them over: the host refuses
          // the data rather than render the plane at its defaults. The plane at its defaults
          // must still render.
          const std::string message = e.what();
          bool needed = false;
          for (const std::string &name : row.withheld)
            needed = needed || name == LWVPARMFUNCS_GLOBAL || name == LWTEXTUREFUNCS_GLOBAL ||
                     name == LWCHANNELINFO_GLOBAL;
          if (!needed ||
              message.find(": volumetrics[0].data: the saved data cannot be read: ") ==
                  std::string::npos ||
              message.find(" left unread") == std::string::npos)
            throw;
          nlohmann::json scene = nlohmann::json::parse(saved);
          for (nlohmann::json &volumetric : scene["volumetrics"]) volumetric.erase("data");
          picture = render(scene.dump());
        }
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
