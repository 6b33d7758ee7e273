// A snapshot of the twelve item parameters of every light, camera, object and bone at one
// time, answered by item ID from memory. Fills of every cache are serialised by one
// module-wide lock. Lookups take no lock: a fill builds its snapshot beside the one being
// read and publishes it whole, and keeps the old one until no lookup is reading it, so a
// lookup always sees a whole snapshot.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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

  // Snapshots every item at `time` through the item-info service found at activation, in
  // place of the content; without that service the old content stays. Fills of one cache
  // must not overlap (the module-wide lock of the functions below serialises them).
  void fill(double time);
  void fill(const LWItemInfo *itemInfo, double time);
  // Copies the cached vector of `item` and `code` into `out`; writes nothing when the item
  // is not cached or the code is outside 1..12. Safe during a fill; allocates nothing.
  void lookup(LWItemID item, int code, double out[3]) const;
  // The same for `count` codes of one item, read from one snapshot: codes[i] into out[i].
  void lookup(LWItemID item, const int *codes, double (*out)[3], int count) const;

  double time() const { return published_.load()->time; }
  std::size_t size() const { return published_.load()->items.size(); }

 private:
  struct Snapshot {
    // Owned records by unsigned item ID, sorted: a lookup is a search in contiguous memory.
    std::vector<std::pair<uintptr_t, CachedItemParams *>> items;
    double time = 0.0;
    void clear();
    const CachedItemParams *find(LWItemID item) const;  // null when not cached
  };
  // Runs `read` on the published snapshot, announced so that no fill reuses it meanwhile.
  template <class Read>
  void readSnapshot(Read &&read) const;
  void snapshot(Snapshot &into, const LWItemInfo *itemInfo, LWItemID item);
  // Sorts the records by item and keeps the last one taken of an item reported twice.
  static void index(Snapshot &snapshot);

  Snapshot snapshots_[2];
  std::atomic<Snapshot *> published_{&snapshots_[0]};
};

// The global cache, refilled by newTime and read by light evaluation.
void fillGlobalItemCache(double time);
void lookupGlobalItemParam(LWItemID item, int code, double out[3]);
void lookupGlobalItemParams(LWItemID item, const int *codes, double (*out)[3], int count);

// Per-time caches of the gradient inputs. Fill takes the lock; fill and lookup do nothing
// for a null cache; create answers null when memory runs out; destroy takes no lock.
ItemParamCache *createItemParamCache();
void fillItemParamCache(ItemParamCache *cache, double time);
void lookupItemParam(const ItemParamCache *cache, LWItemID item, int code, double out[3]);
void destroyItemParamCache(ItemParamCache *cache);

}  // namespace horizel
