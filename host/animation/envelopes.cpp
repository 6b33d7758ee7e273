/*
 * Evaluates time-sorted keys into a value and keeps the tree of groups that channels hang in. The
 * binary searches rely on the sort order, so after changing a key's time a caller must run
 * sortKeys() before evaluating or adding keys. The store looks a group or envelope up by address
 * before following the pointer, so an unknown ID is refused or treated as no group. Its maps alone
 * own groups and envelopes; the lists of children, channels and top-level groups hold bare
 * pointers that must be kept in step with the maps.
 */
#include "host/animation/envelopes.h"

#include <algorithm>

#include "host/core/host_state.h"
#include "host/states/state_values.h"

namespace horizel::host {

namespace {
constexpr int32_t kEnvelopeVersion = 1;

// Catmull-Rom slope (value per second) at key `k`; one-sided at the ends.
double slopeAt(const std::vector<std::unique_ptr<EnvelopeKey>> &keys, size_t k) {
  // For keys at times 0, 1 and 3 with values 0, 4 and 6, the slope is 4 at the first, (6 - 0) / 3
  // = 2 at the middle and 1 at the last.
  size_t lo = k == 0 ? 0 : k - 1;
  size_t hi = k + 1 < keys.size() ? k + 1 : k;
  double dt = keys[hi]->time - keys[lo]->time;
  // A lone key, or neighbours at one time, would divide by zero; the slope is flat instead.
  return dt > 0 ? (keys[hi]->value - keys[lo]->value) / dt : 0.0;
}
}  // namespace

double Envelope::evaluate(double time) const {
  if (keys_.empty()) return 0.0;
  if (!(time > keys_.front()->time)) return keys_.front()->value;  // also NaN
  if (time >= keys_.back()->time) return keys_.back()->value;
  // The returns above leave a time from the first key up to, but not at, the last, so `hi` is
  // neither the first key nor the end and both i and i + 1 are valid. With keys at 0, 2 and 5,
  // time 2.5 gives i = 1.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](double t, const auto &k) { return t < k->time; });
  size_t i = static_cast<size_t>(hi - keys_.begin()) - 1;
  const EnvelopeKey &a = *keys_[i];
  const EnvelopeKey &b = *keys_[i + 1];
  double dt = b.time - a.time;
  if (!(dt > 0)) return b.value;
  double s = (time - a.time) / dt;
  switch (a.shape) {
    case LWSHAPE_STEPPED:
      return a.value;
    case LWSHAPE_SMOOTH: {
      // Slopes are per second but s runs from 0 to 1 over the span, hence the factor dt. Halfway,
      // the cubic Hermite sum below is 0.5 a + 0.125 m0 + 0.5 b - 0.125 m1.
      double m0 = slopeAt(keys_, i) * dt, m1 = slopeAt(keys_, i + 1) * dt;
      double s2 = s * s, s3 = s2 * s;
      return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 +
             (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1;
    }
    default:
      // Shapes without a case of their own also run linearly.
      return a.value + (b.value - a.value) * s;
  }
}

EnvelopeKey *Envelope::addKey(double time, double value, int shape) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), time,
                             [](const auto &k, double t) { return k->time < t; });
  // An exact match is changed in place, so the key's address, and with it its ID, stays the same.
  if (it != keys_.end() && (*it)->time == time) {
    (*it)->value = value;
    (*it)->shape = shape;
    return it->get();
  }
  auto key = std::make_unique<EnvelopeKey>(EnvelopeKey{time, value, shape});
  EnvelopeKey *raw = key.get();
  // Insertion moves the owning pointers, not the keys, so addresses handed out earlier stay valid.
  // `raw` is taken first because the move empties `key`.
  keys_.insert(it, std::move(key));
  return raw;
}

// Compares addresses without reading through `key`, so a null or foreign key removes nothing.
void Envelope::removeKey(const EnvelopeKey *key) {
  std::erase_if(keys_, [key](const auto &k) { return k.get() == key; });
}

void Envelope::sortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const auto &a, const auto &b) { return a->time < b->time; });
}

EnvelopeKey *Envelope::findKey(double time) const {
  for (const auto &k : keys_)
    if (k->time == time) return k.get();
  return nullptr;
}

EnvelopeKey *Envelope::nextKey(const EnvelopeKey *key) const {
  if (!key) return keys_.empty() ? nullptr : keys_.front().get();
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].get() == key) return i + 1 < keys_.size() ? keys_[i + 1].get() : nullptr;
  return nullptr;
}

void Envelope::copyKeysFrom(const Envelope &other) {
  // Without this, clearing the keys would empty the source too.
  if (&other == this) return;
  keys_.clear();
  for (const auto &k : other.keys_) keys_.push_back(std::make_unique<EnvelopeKey>(*k));
}

void Envelope::save(const LWSaveState *state) const {
  io::writeInt(state, kEnvelopeVersion);
  io::writeInt(state, static_cast<int32_t>(keys_.size()));
  for (const auto &k : keys_) {
    io::writeDouble(state, k->time);
    io::writeDouble(state, k->value);
    io::writeInt(state, k->shape);
  }
}

bool Envelope::load(const LWLoadState *state) {
  int32_t version = 0, count = 0;
  if (!io::readInt(state, version) || version != kEnvelopeVersion) return false;
  if (!io::readInt(state, count) || count < 0) return false;
  // Read into a local list so that a failed read leaves keys_ alone. The count reserves no memory:
  // a count larger than the data ends in a failed read.
  std::vector<std::unique_ptr<EnvelopeKey>> keys;
  for (int32_t i = 0; i < count; ++i) {
    EnvelopeKey k;
    if (!io::readDouble(state, k.time) || !io::readDouble(state, k.value) ||
        !io::readInt(state, k.shape))
      return false;
    keys.push_back(std::make_unique<EnvelopeKey>(k));
  }
  keys_ = std::move(keys);
  // The data may hold keys in any order, while evaluate() needs them sorted.
  sortKeys();
  return true;
}

ChannelGroup *EnvelopeStore::createGroup(ChannelGroup *parent, const std::string &name) {
  auto group = std::make_unique<ChannelGroup>();
  group->name = name;
  group->parent = hasGroup(parent) ? parent : nullptr;
  ChannelGroup *raw = group.get();
  siblings(raw->parent).push_back(raw);
  groups_.emplace(raw, std::move(group));
  return raw;
}

void EnvelopeStore::destroyGroup(ChannelGroup *group) {
  if (!hasGroup(group)) return;
  // Children join the end of the top level. This and the detaching of channels must come before
  // the erase below, which frees the lists being walked.
  for (ChannelGroup *child : group->children) {
    child->parent = nullptr;
    topLevel_.push_back(child);
  }
  for (Envelope *e : group->channels) e->setGroup(nullptr);
  std::erase(siblings(group->parent), group);
  groups_.erase(group);
}

void EnvelopeStore::reparentGroup(ChannelGroup *group, ChannelGroup *parent) {
  if (!hasGroup(group)) return;
  if (!hasGroup(parent)) parent = nullptr;
  // A group cannot become its own ancestor.
  for (ChannelGroup *p = parent; p; p = p->parent)
    if (p == group) return;
  // Stopping here keeps the group's place among its siblings; going on would move it to the end.
  if (group->parent == parent) return;
  std::erase(siblings(group->parent), group);
  group->parent = parent;
  siblings(parent).push_back(group);
}

ChannelGroup *EnvelopeStore::nextGroup(ChannelGroup *parent, ChannelGroup *previous) const {
  // An unknown parent gets null, not the top-level list that a null parent asks for.
  if (parent && !hasGroup(parent)) return nullptr;
  const auto &list = parent ? parent->children : topLevel_;
  if (!previous) return list.empty() ? nullptr : list.front();
  auto it = std::find(list.begin(), list.end(), previous);
  if (it == list.end() || ++it == list.end()) return nullptr;
  return *it;
}

bool EnvelopeStore::hasGroup(const ChannelGroup *group) const {
  return group && groups_.count(group) != 0;
}

Envelope *EnvelopeStore::create(ChannelGroup *group, const std::string &name, int type) {
  if (!hasGroup(group)) group = nullptr;
  auto owned = std::make_unique<Envelope>(name, group, type);
  Envelope *e = owned.get();
  envelopes_.emplace(e, std::move(owned));
  if (group) group->channels.push_back(e);
  return e;
}

void EnvelopeStore::destroy(Envelope *envelope) {
  if (!has(envelope)) return;
  // The group's list must drop the pointer before the envelope is freed, or nextChannel() would
  // hand out a dead address.
  if (ChannelGroup *g = envelope->group()) std::erase(g->channels, envelope);
  envelopes_.erase(envelope);
}

bool EnvelopeStore::has(const Envelope *envelope) const {
  return envelope && envelopes_.count(envelope) != 0;
}

Envelope *EnvelopeStore::nextChannel(ChannelGroup *group, Envelope *previous) const {
  if (!hasGroup(group)) return nullptr;
  const auto &list = group->channels;
  if (!previous) return list.empty() ? nullptr : list.front();
  auto it = std::find(list.begin(), list.end(), previous);
  if (it == list.end() || ++it == list.end()) return nullptr;
  return *it;
}

EnvelopeStore &envelopeStore() {
  return HostState::current()->part<EnvelopeStore>();
}

}  // namespace horizel::host
