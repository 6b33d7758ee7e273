/*
 * Loads example scenes, renders JSON scenes in-process through a render session, runs the built
 * program in a shell, and measures how far two pictures differ. The reference check joins these
 * pictures up: it rounds the fresh one to 8-bit steps, reads the stored PNG and lets the fraction
 * of differing pixels decide. No state is kept between calls, but the environment and the files on
 * disk steer the reference check.
 */
#include "render_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/render/render_session.h"
#include "shell_command.h"

namespace horizel::test {

nlohmann::json exampleScene(const std::string &name) {
  std::ifstream in(std::string(HORIZEL_SOURCE_DIR) + "/examples/" + name + ".json");
  return nlohmann::json::parse(in);
}

host::Picture renderScene(const nlohmann::json &scene, int threads, const std::string &baseDir) {
  host::RenderSession session(host::SceneSource::fromText(scene.dump(), "test scene", baseDir),
                              HORIZEL_MODULE_PATH);
  // Set after the scene is parsed and before rendering, so it overrides a thread count in the
  // JSON.
  session.scene().render.threads = threads;
  return session.render();
}

PictureDifference compare(const host::Picture &a, const host::Picture &b, double tolerance) {
  PictureDifference d;
  // Pictures of unequal size count as wholly different, which also keeps the loop inside b.
  if (a.width != b.width || a.height != b.height) {
    d.maxError = INFINITY;
    d.fractionOver = 1;
    return d;
  }
  int over = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      host::Vec3 p = a.at(x, y), q = b.at(x, y);
      double e = std::max({std::fabs(p.x - q.x), std::fabs(p.y - q.y), std::fabs(p.z - q.z)});
      // Negated so that an e that is NaN counts as over the tolerance; e > tolerance would let it
      // pass.
      if (!(e <= tolerance)) {
        if (over++ == 0) {
          d.firstX = x;
          d.firstY = y;
        }
      }
      if (!(e <= d.maxError)) d.maxError = e;
    }
  d.fractionOver = double(over) / (double(a.width) * a.height);
  return d;
}

int runProgram(const std::string &arguments, std::string &output) {
  const int status =
      runShell(std::string(HORIZEL_PROGRAM_PATH) + " " + arguments + " 2>&1", output);
  // Death by a signal gives -1, which no exit status (0 to 255) can equal.
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// The picture as an 8-bit sRGB file holds it, so that fresh and stored pictures compare alike.
host::Picture quantised(const host::Picture &p) {
  host::Picture q = p;
  for (float &v : q.pixels) {
    // An encoded 0.5 becomes 127.5, rounds to 128 and is decoded from 128/255, about 0.502.
    v = float(host::srgbDecode(std::round(host::srgbEncode(v) * 255.0) / 255.0));
  }
  return q;
}
}  // namespace

void expectMatchesReference(const host::Picture &fresh, const std::string &name,
                            const std::string &what) {
  const std::string path = std::string(HORIZEL_TEST_DATA) + "/reference_" + name + ".png";
  const char *update = std::getenv("HORIZEL_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    host::writePicture(quantised(fresh), path);
    return;
  }
  // A failed ASSERT returns from this function only; the calling test runs on.
  ASSERT_TRUE(std::filesystem::exists(path))
      << what << ": no reference " << path << " (make it with HORIZEL_UPDATE_REFERENCES=1)";
  PictureDifference d = compare(quantised(fresh), host::readPicture(path), 0.02);
  EXPECT_LE(d.fractionOver, 0.01) << what << ": " << d.fractionOver * 100
                                  << "% of the pixels differ, first at (" << d.firstX << ", "
                                  << d.firstY << "), largest " << d.maxError;
}

}  // namespace horizel::test
