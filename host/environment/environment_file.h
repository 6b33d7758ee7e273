// Reading an environment panorama from a file: OpenEXR (and PNG, PFM) through the host's own
// readers, Radiance .hdr and the other formats through the OpenImageIO reader library, with
// the checks every input file of a scene gets (a regular file within the size limit, a
// picture within the pixel limit; HORIZEL_MAX_INPUT_MB and HORIZEL_MAX_IMAGE_PIXELS change
// them). Loading prints nothing: errors and warnings come back as text for the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/environment/environment.h"
#include "host/json/scene_error.h"

namespace horizel::host {

struct EnvironmentFileResult {
  std::optional<Environment> environment;  // empty on failure
  // Why it failed, naming the file: `cannot read panorama "FILE": REASON`.
  std::string error;
  // Whose fault the failure is: WhileRunning when memory or processes ran out.
  FaultKind fault = FaultKind::BadInput;
  // Set on success, one line each, naming the file:
  //   - how many pixels were negative, not a number or infinite (taken as 0);
  //   - how many others were brighter than the colour limit (held to it);
  //   - a one-pixel picture, which lights every direction alike (accepted as a constant);
  //   - a picture that is not twice as wide as high, which is stretched over the sphere.
  std::vector<std::string> warnings;
};

// Reads `file`. Not for render threads: it captures what the image libraries print while it
// reads, so it must run where nothing else prints at the same time (while a scene loads).
EnvironmentFileResult loadEnvironmentFile(const std::string &file,
                                          const EnvironmentSettings &settings);

}  // namespace horizel::host
