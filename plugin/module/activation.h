// Activation of the renderer server (the VolumetricHandler).
#pragma once

#include "lwsdk.h"

namespace horizel {

// Answers AFUNC_BADVERSION, touching nothing, for any version but 4. Otherwise fills the
// handler record's callbacks (the item record may be null), looks up the rendering services
// and answers AFUNC_OK. The server data is ignored.
int activateHandler(int version, GlobalFunc *global, void *local, void *serverData);

}  // namespace horizel
