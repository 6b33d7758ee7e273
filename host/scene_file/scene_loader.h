// Scene files: JSON read into the host's scene model (docs/scene-format.md describes the
// format). Every value is checked; a fault names the file, line, column and key.
#pragma once

#include <string>

#include "host/host.h"
#include "host/json/scene_error.h"
#include "host/scene_file/scene_source.h"

namespace horizel::host {

// Fills `host`'s scene from a parsed scene file, replacing what was there. Object surfaces
// become variant parameters of the host's "LWVParmFuncs 2" service; images are loaded into
// the host's image store. Throws SceneError naming the key path at fault.
void buildScene(Host &host, const SceneSource &source);

// The heading and pitch (degrees) that turn an item at `from` to look at `to`.
Vec3 rotationTowards(Vec3 from, Vec3 to);

}  // namespace horizel::host
