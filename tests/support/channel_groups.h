// The channel groups plane instances leave with the host. They belong to the host once made
// and outlive the instance (the host drops them with the scene), so tests that repeat work
// many times drop them as the host would, and then see anything else that is left behind.
#pragma once

#include "lwsdk.h"

namespace horizel::test {

// Destroys the top-level channel groups that hold no channels, with their sub-groups, through
// the host's services; answers how many groups went.
int dropEmptyGroups(const LWChannelInfo &info, const LWEnvelopeFuncs &envelopes);

}  // namespace horizel::test
