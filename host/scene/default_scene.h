// The built-in scene that `horizel render` renders without a scene file: objects standing
// on a reflective, slightly blurred, textured ground plane that fades into fog.
#pragma once

namespace horizel::host {

// The scene file text, as examples/default.json holds it.
const char *defaultSceneText();

}  // namespace horizel::host
