// Activation of the interface server: the options panel of a plane instance.
#pragma once

#include "lwsdk.h"

namespace horizel {

// Interface server activation. Answers AFUNC_BADVERSION for any version but 4; otherwise
// fills the host's LWInterface record and answers AFUNC_OK.
int activateInterface(int version, GlobalFunc *global, void *local, void *serverData);

}  // namespace horizel
