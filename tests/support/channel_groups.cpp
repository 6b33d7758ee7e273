/*
 * Removes the host's top-level groups that have no channel at any depth, sub-groups before their
 * parent, and adds up every group destroyed.
 */
#include "channel_groups.h"

namespace horizel::test {

namespace {

bool isEmpty(const LWChannelInfo &info, LWChanGroupID group) {
  if (info.nextChannel(group, nullptr)) return false;
  for (LWChanGroupID g = info.nextGroup(group, nullptr); g; g = info.nextGroup(group, g))
    if (!isEmpty(info, g)) return false;
  return true;
}

int drop(const LWChannelInfo &info, const LWEnvelopeFuncs &envelopes, LWChanGroupID group) {
  int dropped = 1;
  // Asks for the first child each time, because the previous one is already gone.
  while (LWChanGroupID child = info.nextGroup(group, nullptr))
    dropped += drop(info, envelopes, child);
  envelopes.destroyGroup(group);
  return dropped;
}

}  // namespace

int dropEmptyGroups(const LWChannelInfo &info, const LWEnvelopeFuncs &envelopes) {
  int dropped = 0;
  for (LWChanGroupID g = info.nextGroup(nullptr, nullptr); g;) {
    // Fetched before `g` may be destroyed, since the walk continues from it.
    const LWChanGroupID next = info.nextGroup(nullptr, g);
    if (isEmpty(info, g)) dropped += drop(info, envelopes, g);
    g = next;
  }
  return dropped;
}

}  // namespace horizel::test
