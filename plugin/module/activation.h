// Activation of the module's two servers: the renderer server (the VolumetricHandler) and
// its options panel (the VolumetricInterface).
#pragma once

#include "lwsdk.h"

namespace horizel {

// Answers AFUNC_BADVERSION, touching nothing, for any version but 4. Otherwise fills the
// handler record's callbacks (the item record may be null), looks up the rendering services
// and answers AFUNC_OK. The server data is ignored.
int activateHandler(int version, GlobalFunc *global, void *local, void *serverData);

// Answers AFUNC_BADVERSION for any version but 4, touching nothing; otherwise looks up
// "LWXPanel", builds the panel of the record's instance (null when the host offers no panel
// service or cannot create one), clears `options` and `command` and answers AFUNC_OK.
int activateInterface(int version, GlobalFunc *global, void *local, void *serverData);

}  // namespace horizel
