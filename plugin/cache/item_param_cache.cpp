#include "cache/item_param_cache.h"

#include <mutex>
#include <new>
#include <shared_mutex>

#include "module/host_services.h"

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

ItemParamCache::~ItemParamCache() {
  clear();
}

void ItemParamCache::clear() {
  for (auto &entry : items_) delete entry.second;
  items_.clear();
}

void ItemParamCache::fill(double time) {
  fill(hostServices.itemInfo, time);
}

void ItemParamCache::fill(const LWItemInfo *info, double time) {
  if (!info || !info->first || !info->next || !info->param) return;
  clear();
  time_ = time;
  for (LWItemID light = info->first(LWI_LIGHT, nullptr); light; light = info->next(light))
    snapshot(info, light);
  for (LWItemID camera = info->first(LWI_CAMERA, nullptr); camera; camera = info->next(camera))
    snapshot(info, camera);
  for (LWItemID object = info->first(LWI_OBJECT, nullptr); object; object = info->next(object)) {
    snapshot(info, object);
    for (LWItemID bone = info->first(LWI_BONE, object); bone; bone = info->next(bone))
      snapshot(info, bone);
  }
}

void ItemParamCache::snapshot(const LWItemInfo *info, LWItemID item) {
  CachedItemParams *record = nullptr;
  auto it = items_.find(key(item));
  if (it != items_.end()) {
    record = it->second;
  } else {
    // An item whose record cannot be allocated is left out of the snapshot.
    record = new (std::nothrow) CachedItemParams;
    if (!record) return;
    try {
      items_.emplace(key(item), record);
    } catch (...) {
      delete record;
      return;
    }
  }
  for (int code : kFillOrder) info->param(item, code, time_, record->params[code - 1]);
}

void ItemParamCache::lookup(LWItemID item, int code, double out[3]) const {
  if (code < 1 || code > kItemParamCount) return;
  auto it = items_.find(key(item));
  if (it == items_.end()) return;
  const double *v = it->second->params[code - 1];
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}

void fillGlobalItemCache(double time) {
  std::unique_lock<std::shared_mutex> lock(cacheLock);
  globalCache.fill(time);
}

void lookupGlobalItemParam(LWItemID item, int code, double out[3]) {
  std::shared_lock<std::shared_mutex> lock(cacheLock);
  globalCache.lookup(item, code, out);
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
  if (!cache) return;
  std::shared_lock<std::shared_mutex> lock(cacheLock);
  cache->lookup(item, code, out);
}

void destroyItemParamCache(ItemParamCache *cache) {
  delete cache;
}

}  // namespace horizel
