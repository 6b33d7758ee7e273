// The services of a render, module-wide: every plane's render asks the host for them, and they
// are kept from the first plane's render begin to the last plane's render end, so that
// planes rendering together read the same services and none of them changes under a plane
// that is rendering.
#pragma once

#include "plane/plane_instance.h"

namespace horizel {

// A plane's render begins (initRender; null: no plane). Asks for "Horizel Passes 1", then,
// for a plane that catches shadows, projects the ground or writes the shadow pass, for
// "Horizel Environment 1", as every plane's render always has. When no other plane is
// rendering, the render starts: its passes are the ones found now. The environment is the
// one found by the first plane of the render that asks for it; planes rendering before
// did not ask, so they never read it. The other answers are the host's for the same render
// and are dropped. Host's main thread only.
void beginPlaneRender(PlaneInstance *plane);

// A plane's render ends (cleanupRender, or the plane's destruction while rendering). When
// no plane is rendering any more, the render's services are forgotten.
void endPlaneRender(PlaneInstance *plane);

}  // namespace horizel
