#include "core/frame_adaptor.h"

#include <algorithm>
#include <utility>

#include <ros/time.h>

#include "core/data_center.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"

int naviFrameIndexAt(const std::vector<quor::NaviFrame>& frames, const ros::Time& t) {
  const auto later = std::upper_bound(
      frames.begin(), frames.end(), t,
      [](const ros::Time& time, const quor::NaviFrame& frame) { return time < frame.stamp; });
  const int n = int(later - frames.begin());
  return n > 0 ? n - 1 : 0;
}

BagFrameAdaptor::BagFrameAdaptor(DataCenter* dataCenter_, sp<quor::BagMaps> bag_)
    : dataCenter(dataCenter_), bag(std::move(bag_)) {}

BagFrameAdaptor::~BagFrameAdaptor() = default;

int NaviFrameAdaptor::currentIndex() const {
  return dataCenter->currentNaviFrameIndex;
}

int NaviFrameAdaptor::count() const {
  return int(bag->naviFrames.size());
}

bool NaviFrameAdaptor::stampAt(int index, ros::Time* out) const {
  if (index < 0 || index >= count())
    return false;
  *out = bag->naviFrames[size_t(index)].stamp;
  return true;
}

int NaviFrameAdaptor::indexAt(const ros::Time& t) const {
  return naviFrameIndexAt(bag->naviFrames, t);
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
