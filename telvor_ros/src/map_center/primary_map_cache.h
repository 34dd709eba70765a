#pragma once
// The map center's cache of inflated primary maps, keyed by the inflation
// values they were built with: at most kLimit entries, the newest first.
// Not locked itself; the map center uses it under its own lock.
//
// The center empties the cache whenever its input changes, so within one
// input a map is found again only when the same inflation values come back.

#include <list>
#include <memory>

#include "planner_api/planner_records.h"

namespace quor {

class Costmap2D;

struct PrimaryMapCacheEntry {
  InflateParams key;
  std::shared_ptr<Costmap2D> map;
};

class PrimaryMapCache {
 public:
  static constexpr size_t kLimit = 2;

  // The map built with exactly these inflation values (float equality of
  // all three) for a static costmap of sizeX x sizeY cells, or empty. Logs
  // what it found through rosconsole, except when the cache is empty: a hit
  // at info level, a map of other cell counts at warning level, no entry at
  // info level. A found entry keeps its place.
  std::shared_ptr<Costmap2D> find(const InflateParams& key, int sizeX, int sizeY) const;
  // Puts a new entry in front and drops the oldest beyond the limit.
  void insert(const InflateParams& key, std::shared_ptr<Costmap2D> map);
  void clear() { _entries.clear(); }
  size_t size() const { return _entries.size(); }
  const std::list<PrimaryMapCacheEntry>& entries() const { return _entries; }

 private:
  std::list<PrimaryMapCacheEntry> _entries;
};

}  // namespace quor
