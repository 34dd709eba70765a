/*
 * Gives the player the same four questions for navigation and lidar frames: current index, count,
 * stamp and index at a time. makeFrameAdaptor picks the class and hands it the model's current
 * bag. Later look-ups go to that bag, while the current index is read from the model on every
 * call.
 */
#include "core/frame_adaptor.h"

#include <algorithm>
#include <utility>

#include <ros/time.h>

#include "core/data_center.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame_store.h"

int naviFrameIndexAt(const quor::NaviFrameStore& frames, const ros::Time& t) {
  const std::vector<ros::Time>& stamps = frames.stamps();
  // The stamps must be in ascending order. For stamps 10, 20, 20, 30 and t = 20 the first later
  // one is at 3, so the result is 2; t = 5 gives 0.
  const auto later = std::upper_bound(stamps.begin(), stamps.end(), t);
  const int n = int(later - stamps.begin());
  return n > 0 ? n - 1 : 0;
}

BagFrameAdaptor::BagFrameAdaptor(DataCenter* dataCenter_, sp<quor::BagMaps> bag_)
    : dataCenter(dataCenter_), bag(std::move(bag_)) {}

BagFrameAdaptor::~BagFrameAdaptor() = default;

int NaviFrameAdaptor::currentIndex() const {
  return dataCenter->currentNaviFrameIndex;
}

int NaviFrameAdaptor::count() const {
  return int(bag->naviFrames().size());
}

bool NaviFrameAdaptor::stampAt(int index, ros::Time* out) const {
  // Also turns away the index -1 that the model uses for no current frame.
  if (index < 0 || index >= count())
    return false;
  *out = bag->naviFrames().stamps()[size_t(index)];
  return true;
}

int NaviFrameAdaptor::indexAt(const ros::Time& t) const {
  return naviFrameIndexAt(bag->naviFrames(), t);
}

int LidarFrameAdaptor::currentIndex() const {
  return dataCenter->currentLidarFrameIndex;
}

int LidarFrameAdaptor::count() const {
  return bag->lidarFrames.count();
}

bool LidarFrameAdaptor::stampAt(int index, ros::Time* out) const {
  return bag->lidarFrames.stampAt(index, *out);
}

int LidarFrameAdaptor::indexAt(const ros::Time& t) const {
  return bag->lidarFrames.indexAt(t);
}

sp<FrameAdaptor> makeFrameAdaptor(FrameKind kind, DataCenter* dataCenter) {
  if (!dataCenter || !dataCenter->bagMaps)
    return nullptr;
  switch (kind) {
    case FrameKind::navi:
      return kivo::makeObject<NaviFrameAdaptor>(dataCenter, dataCenter->bagMaps);
    case FrameKind::lidar:
      return kivo::makeObject<LidarFrameAdaptor>(dataCenter, dataCenter->bagMaps);
    default:
      return nullptr;
  }
}
