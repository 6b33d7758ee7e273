#include "cache/item_param_cache.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <thread>

#include "base/host_services.h"

namespace horizel {

namespace {

// Created before the global cache and destroyed after it (same translation unit, declared
// first).
std::shared_mutex cacheLock;
ItemParamCache globalCache;

// The order in which one item's parameters are asked for.
constexpr int kFillOrder[kItemParamCount] = {
    LWIP_POSITION, LWIP_W_POSITION, LWIP_ROTATION, LWIP_SCALING, LWIP_PIVOT, LWIP_PIVOT_ROT,
    LWIP_RIGHT,    LWIP_UP,         LWIP_FORWARD,  LWIP_W_RIGHT, LWIP_W_UP,  LWIP_W_FORWARD};

uintptr_t key(LWItemID item) {
  return reinterpret_cast<uintptr_t>(item);
}

}  // namespace

// Hazard slots: a lookup announces the snapshot it reads in a slot, and a fill does not reuse
// a snapshot that any slot announces. A lookup takes a free slot for its own duration,
// starting at its thread's usual one; nothing is kept per thread that would need tearing
// down, so the module can be unloaded while the host's threads live on.
namespace {

constexpr int kHazardSlots = 256;
// One cache line a slot: threads announcing in neighbouring slots would otherwise take the
// line from each other at every lookup.
struct alignas(64) HazardSlot : std::atomic<const void *> {};
HazardSlot hazards[kHazardSlots];
std::atomic<int> nextUsualSlot{0};
thread_local int usualSlot = -1;

bool announced(const void *snapshot) {
  for (const auto &h : hazards)
    if (h.load() == snapshot) return true;
  return false;
}

}  // namespace

ItemParamCache::~ItemParamCache() {
  for (Snapshot &s : snapshots_) s.clear();
}

void ItemParamCache::Snapshot::clear() {
  for (auto &entry : items) delete entry.second;
  items.clear();
}

void ItemParamCache::fill(double time) {
  fill(hostServices.itemInfo, time);
}

void ItemParamCache::fill(const LWItemInfo *info, double time) {
  if (!info || !info->first || !info->next || !info->param) return;
  Snapshot *old = published_.load();
  Snapshot &next = old == &snapshots_[0] ? snapshots_[1] : snapshots_[0];
  next.clear();
  next.time = time;
  for (LWItemID light = info->first(LWI_LIGHT, nullptr); light; light = info->next(light))
    snapshot(next, info, light);
  for (LWItemID camera = info->first(LWI_CAMERA, nullptr); camera; camera = info->next(camera))
    snapshot(next, info, camera);
  for (LWItemID object = info->first(LWI_OBJECT, nullptr); object; object = info->next(object)) {
    snapshot(next, info, object);
    for (LWItemID bone = info->first(LWI_BONE, object); bone; bone = info->next(bone))
      snapshot(next, info, bone);
  }
  index(next);
  published_.store(&next);
  // The next fill writes into the old snapshot: wait until no lookup still reads it.
  while (announced(old)) std::this_thread::yield();
}

void ItemParamCache::snapshot(Snapshot &into, const LWItemInfo *info, LWItemID item) {
  // An item whose record cannot be allocated is left out of the snapshot.
  auto *record = new (std::nothrow) CachedItemParams;
  if (!record) return;
  try {
    into.items.emplace_back(key(item), record);
  } catch (...) {
    delete record;
    return;
  }
  for (int code : kFillOrder) info->param(item, code, into.time, record->params[code - 1]);
}

void ItemParamCache::index(Snapshot &s) {
  auto byItem = [](const auto &a, const auto &b) { return a.first < b.first; };
  std::stable_sort(s.items.begin(), s.items.end(), byItem);
  size_t kept = 0;
  for (size_t i = 0; i < s.items.size(); ++i) {
    if (i + 1 < s.items.size() && s.items[i + 1].first == s.items[i].first) {
      delete s.items[i].second;
      continue;
    }
    s.items[kept++] = s.items[i];
  }
  s.items.resize(kept);
}

template <class Read>
void ItemParamCache::readSnapshot(Read &&read) const {
  const Snapshot *s = published_.load();
  if (usualSlot < 0) usualSlot = nextUsualSlot.fetch_add(1) % kHazardSlots;
  int slot = usualSlot;
  for (int tries = 0;; ++tries) {
    if (tries == kHazardSlots) {
      // Every slot busy: read under the lock that fills hold.
      std::shared_lock<std::shared_mutex> lock(cacheLock);
      read(*published_.load());
      return;
    }
    const void *free = nullptr;
    if (hazards[slot].compare_exchange_strong(free, s)) break;
    slot = (slot + 1) % kHazardSlots;
  }
  usualSlot = slot;
  for (;;) {
    const Snapshot *again = published_.load();
    if (again == s) break;
    s = again;
    hazards[slot].store(s);
  }
  read(*s);
  // The reads above come before the slot is seen free: a fill may then reuse the snapshot.
  hazards[slot].store(nullptr, std::memory_order_release);
}

const CachedItemParams *ItemParamCache::Snapshot::find(LWItemID item) const {
  const uintptr_t k = key(item);
  auto it = std::lower_bound(items.begin(), items.end(), k,
                             [](const auto &entry, uintptr_t v) { return entry.first < v; });
  return it == items.end() || it->first != k ? nullptr : it->second;
}

namespace {
void copyParam(const CachedItemParams &record, int code, double out[3]) {
  const double *v = record.params[code - 1];
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}
}  // namespace

void ItemParamCache::lookup(LWItemID item, int code, double out[3]) const {
  if (code < 1 || code > kItemParamCount) return;
  readSnapshot([&](const Snapshot &s) {
    if (const CachedItemParams *record = s.find(item)) copyParam(*record, code, out);
  });
}

void ItemParamCache::lookup(LWItemID item, const int *codes, double (*out)[3], int count) const {
  readSnapshot([&](const Snapshot &s) {
    const CachedItemParams *record = s.find(item);
    if (!record) return;
    for (int i = 0; i < count; ++i)
      if (codes[i] >= 1 && codes[i] <= kItemParamCount) copyParam(*record, codes[i], out[i]);
  });
}

void fillGlobalItemCache(double time) {
  std::unique_lock<std::shared_mutex> lock(cacheLock);
  globalCache.fill(time);
}

void lookupGlobalItemParam(LWItemID item, int code, double out[3]) {
  globalCache.lookup(item, code, out);
}

void lookupGlobalItemParams(LWItemID item, const int *codes, double (*out)[3], int count) {
  globalCache.lookup(item, codes, out, count);
}

ItemParamCache *createItemParamCache() {
  return new (std::nothrow) ItemParamCache;
}

void fillItemParamCache(ItemParamCache *cache, double time) {
  if (!cache) return;
  std::unique_lock<std::shared_mutex> lock(cacheLock);
  cache->fill(time);
}

void lookupItemParam(const ItemParamCache *cache, LWItemID item, int code, double out[3]) {
  if (cache) cache->lookup(item, code, out);
}

void destroyItemParamCache(ItemParamCache *cache) {
  delete cache;
}

}  // namespace horizel
