// Rendering scenes in-process for the end-to-end tests, the way `horizel render` does, with
// the built plug-in file, and comparing pictures.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/pictures/image_output.h"

namespace horizel::test {

// The example scene examples/NAME.json.
nlohmann::json exampleScene(const std::string &name);

// Renders a scene (as JSON) at its own size and time, with `threads` render threads.
host::Picture renderScene(const nlohmann::json &scene, int threads = 1,
                          const std::string &baseDir = HORIZEL_SOURCE_DIR "/examples");

struct PictureDifference {
  double maxError = 0;           // largest per-channel difference
  double fractionOver = 0;       // fraction of pixels differing by more than the tolerance
  int firstX = -1, firstY = -1;  // first pixel over the tolerance
};
// Compares two pictures of the same size, pixel by pixel, channel by channel.
PictureDifference compare(const host::Picture &a, const host::Picture &b, double tolerance);

// Compares a fresh render with tests/data/reference_NAME.png as an 8-bit file holds it
// (per-channel tolerance 0.02, at most 1% of the pixels over it). With the environment
// variable HORIZEL_UPDATE_REFERENCES=1 it writes the reference instead: look at the new
// pictures before committing them.
void expectMatchesReference(const host::Picture &fresh, const std::string &name,
                            const std::string &what);

// Runs the program with arguments; returns the exit status and fills `output` with what it
// wrote to standard output and standard error.
int runProgram(const std::string &arguments, std::string &output);

}  // namespace horizel::test
