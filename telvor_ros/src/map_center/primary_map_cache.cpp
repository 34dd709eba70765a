/*
 * Finds and stores inflated maps in a short list searched from the front, so the newest entry with
 * an equal key decides the result.
 */
#include "map_center/primary_map_cache.h"

#include "costmap/costmap_2d.h"
#include "map_center/ros_log.h"

namespace quor {

std::shared_ptr<Costmap2D> PrimaryMapCache::find(const InflateParams& key, int sizeX,
                                                 int sizeY) const {
  if (_entries.empty())
    return nullptr;
  for (const PrimaryMapCacheEntry& entry : _entries) {
    if (!(entry.key == key))
      continue;
    if (entry.map && entry.map->sizeX() == sizeX && entry.map->sizeY() == sizeY) {
      QUOR_ROS_INFO("QuorMapCenter::_createPrimaryMap(), primary map cache hit.");
      return entry.map;
    }
    QUOR_ROS_WARN(
        "QuorMapCenter::_createPrimaryMap(), primary map cache result fails the size check.");
    // Older entries with the same key are not tried; the caller then builds a map and inserts it
    // in front.
    return nullptr;
  }
  QUOR_ROS_INFO("QuorMapCenter::_createPrimaryMap(), primary map cache miss.");
  return nullptr;
}

void PrimaryMapCache::insert(const InflateParams& key, std::shared_ptr<Costmap2D> map) {
  // An equal key is not replaced, so duplicates can fill both places.
  _entries.push_front(PrimaryMapCacheEntry{key, std::move(map)});
  while (_entries.size() > kLimit)
    _entries.pop_back();
}

}  // namespace quor
