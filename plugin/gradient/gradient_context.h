// The texture-parameter context through which the module offers its own gradient inputs to
// the texture layers of its channels.
#pragma once

#include "lwsdk.h"

namespace horizel {

// The module-wide context, created on first need (once a texture service is available),
// or null. Runs the late service lookup first. Called whenever a texturable channel is made.
LWTxtrContextID getGradientInputContext();

// The 36 inputs in the host's numbering order, ended by an all-zero record.
const LWTxtrParamDesc *gradientInputTable();

// Hands the context back to the host, when one was created, so that the host keeps no
// callbacks into the module: when the last plane goes and at module shutdown.
void destroyGradientInputContext();

// Forgets the context without asking the host, so that the next texturable channel creates
// it again. For tests, whose hosts come and go while the module stays loaded.
void forgetGradientInputContext();

}  // namespace horizel
