// Channel groups and envelopes: the host's animation channels. A channel is an envelope
// that lives in a group; groups nest. The store owns both and hands out their addresses as
// the plug-in interface's opaque IDs.
//
// Evaluation only reads, so render threads may evaluate envelopes at once; keys and groups
// change only between frames.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/core/host_part.h"
#include "lwenvelope.h"

namespace horizel::host {

struct ChannelGroup;

struct EnvelopeKey {
  double time = 0;
  double value = 0;
  int shape = LWSHAPE_LINEAR;  // how the value runs from this key to the next
};

class Envelope {
 public:
  Envelope(std::string name, ChannelGroup *group, int type)
      : name_(std::move(name)), group_(group), type_(type) {}

  const std::string &name() const { return name_; }
  ChannelGroup *group() const { return group_; }
  void setGroup(ChannelGroup *group) { group_ = group; }
  int type() const { return type_; }

  // The value at `time`: 0 without keys, the key's value with one, constant before the first
  // and after the last key, otherwise shaped by the earlier key of the span.
  double evaluate(double time) const;

  // Adds a key, or changes the value of the key already at that exact time.
  EnvelopeKey *addKey(double time, double value, int shape = LWSHAPE_LINEAR);
  void removeKey(const EnvelopeKey *key);
  void clearKeys() { keys_.clear(); }
  // Keeps the keys sorted after a key's time was changed.
  void sortKeys();
  EnvelopeKey *findKey(double time) const;
  // The key after `key`, or the first one for null; null at the end or for a foreign key.
  EnvelopeKey *nextKey(const EnvelopeKey *key) const;
  void copyKeysFrom(const Envelope &other);

  // Keys through the save and load state primitives. Load replaces the keys and returns
  // false, leaving them unchanged, when the data is not an envelope of this version.
  void save(const LWSaveState *state) const;
  bool load(const LWLoadState *state);

 private:
  std::string name_;
  ChannelGroup *group_;
  int type_;
  std::vector<std::unique_ptr<EnvelopeKey>> keys_;  // sorted by time; addresses are key IDs
};

struct ChannelGroup {
  std::string name;
  ChannelGroup *parent = nullptr;
  std::vector<ChannelGroup *> children;  // in creation order
  std::vector<Envelope *> channels;      // in creation order
};

class EnvelopeStore : public HostPart {
 public:
  ChannelGroup *createGroup(ChannelGroup *parent, const std::string &name);
  // Removes a group; its channels and sub-groups stay alive, detached from it.
  void destroyGroup(ChannelGroup *group);
  // Moves a group under another parent (null: top level).
  void reparentGroup(ChannelGroup *group, ChannelGroup *parent);
  // The sub-group of `parent` after `previous` (the first for null), in creation order.
  ChannelGroup *nextGroup(ChannelGroup *parent, ChannelGroup *previous) const;
  bool hasGroup(const ChannelGroup *group) const;

  Envelope *create(ChannelGroup *group, const std::string &name, int type = 0);
  void destroy(Envelope *envelope);
  bool has(const Envelope *envelope) const;
  // The channel of `group` after `previous` (the first for null), in creation order.
  Envelope *nextChannel(ChannelGroup *group, Envelope *previous) const;

 private:
  std::vector<ChannelGroup *> &siblings(ChannelGroup *parent) {
    return parent ? parent->children : topLevel_;
  }

  // Keyed by address, so that checking an ID costs the same however many there are.
  std::unordered_map<const ChannelGroup *, std::unique_ptr<ChannelGroup>> groups_;
  std::vector<ChannelGroup *> topLevel_;  // groups without a parent, in creation order
  std::unordered_map<const Envelope *, std::unique_ptr<Envelope>> envelopes_;
};

// The stores of the current host (which must exist).
EnvelopeStore &envelopeStore();

inline LWEnvelopeID toId(Envelope *e) {
  return reinterpret_cast<LWEnvelopeID>(e);
}
inline Envelope *fromId(LWEnvelopeID id) {
  return reinterpret_cast<Envelope *>(id);
}
inline LWChanGroupID toId(ChannelGroup *g) {
  return reinterpret_cast<LWChanGroupID>(g);
}
inline ChannelGroup *fromId(LWChanGroupID id) {
  return reinterpret_cast<ChannelGroup *>(id);
}

}  // namespace horizel::host
