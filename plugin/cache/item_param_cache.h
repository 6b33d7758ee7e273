// A snapshot of the twelve item parameters of every light, camera, object and bone at one
// time, answered by item ID from memory. One module-wide reader-writer lock guards every
// cache: lookups share it, fills hold it alone, so a lookup always sees a whole snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "lwsdk.h"

namespace horizel {

inline constexpr int kItemParamCount = 12;  // codes LWIP_POSITION (1) .. LWIP_PIVOT_ROT (12)

class CachedItemParams {
 public:
  virtual ~CachedItemParams() = default;
  double params[kItemParamCount][3] = {};  // index code - 1
};

class ItemParamCache {
 public:
  ItemParamCache() = default;
  virtual ~ItemParamCache();
  ItemParamCache(const ItemParamCache &) = delete;
  ItemParamCache &operator=(const ItemParamCache &) = delete;

  // Discards the content and snapshots every item at `time` through the item-info service
  // found at activation; without that service the old content stays. No lock of its own.
  void fill(double time);
  void fill(const LWItemInfo *itemInfo, double time);
  // Copies the cached vector of `item` and `code` into `out`; writes nothing when the item
  // is not cached or the code is outside 1..12. No lock of its own, allocates nothing.
  void lookup(LWItemID item, int code, double out[3]) const;

  double time() const { return time_; }
  std::size_t size() const { return items_.size(); }

 private:
  void clear();
  void snapshot(const LWItemInfo *itemInfo, LWItemID item);

  std::map<uintptr_t, CachedItemParams *> items_;  // owned records, by unsigned item ID
  double time_ = 0.0;
};

// The global cache, refilled by newTime and read by light evaluation (under the lock).
void fillGlobalItemCache(double time);
void lookupGlobalItemParam(LWItemID item, int code, double out[3]);

// Per-time caches of the gradient inputs. Fill and lookup take the lock and do nothing for a
// null cache; create answers null when memory runs out; destroy takes no lock.
ItemParamCache *createItemParamCache();
void fillItemParamCache(ItemParamCache *cache, double time);
void lookupItemParam(const ItemParamCache *cache, LWItemID item, int code, double out[3]);
void destroyItemParamCache(ItemParamCache *cache);

}  // namespace horizel
