// "Channel Info 2": walks the channel groups and their channels (envelopes).
#include "host/animation/envelopes.h"
#include "host/core/c_guard.h"
#include "host/services/standard_services.h"

namespace horizel::host {

namespace {

LWChanGroupID chanNextGroup(LWChanGroupID parent, LWChanGroupID previous) {
  return guarded<LWChanGroupID>(
      nullptr, [&] { return toId(envelopeStore().nextGroup(fromId(parent), fromId(previous))); });
}

// A channel ID is the address of its Envelope, so the cast needs no table and keeps null as null.
// Functions that dereference the result test the ID first.
Envelope *channelOf(LWChannelID id) {
  return reinterpret_cast<Envelope *>(id);
}

LWChannelID chanNextChannel(LWChanGroupID group, LWChannelID previous) {
  return guarded<LWChannelID>(nullptr, [&] {
    return reinterpret_cast<LWChannelID>(
        envelopeStore().nextChannel(fromId(group), channelOf(previous)));
  });
}

const char *chanName(LWChannelID channel) {
  return guarded<const char *>(nullptr, [&]() -> const char * {
    return channel ? channelOf(channel)->name().c_str() : nullptr;
  });
}

LWChanGroupID chanParent(LWChannelID channel) {
  return guarded<LWChanGroupID>(nullptr, [&]() -> LWChanGroupID {
    return channel ? toId(channelOf(channel)->group()) : nullptr;
  });
}

// A null channel and a failed evaluation both give 0.0, which a caller cannot tell from a curve
// that is really at zero.
double chanEvaluate(LWChannelID channel, LWTime time) {
  return guarded<double>(
      0.0, [&]() -> double { return channel ? channelOf(channel)->evaluate(time) : 0.0; });
}

// Every channel is backed by its own envelope.
LWEnvelopeID chanEnvelope(LWChannelID channel) {
  // The same Envelope goes out under its envelope ID, so a key changed through the envelope
  // functions also changes what chanEvaluate returns.
  return guarded<LWEnvelopeID>(
      nullptr, [&]() -> LWEnvelopeID { return channel ? toId(channelOf(channel)) : nullptr; });
}

// Filled by position, so the order here must follow the fields of LWChannelInfo.
LWChannelInfo channelInfo = {chanNextGroup, chanNextChannel, chanName,
                             chanParent,    chanEvaluate,    chanEnvelope};

}  // namespace

void registerChannelInfoService(ServiceRegistry &registry) {
  registry.add(LWCHANNELINFO_GLOBAL, &channelInfo);
}

}  // namespace horizel::host
