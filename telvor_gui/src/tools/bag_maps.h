#pragma once
// quor::BagMaps: one recorded bag read into memory in a single pass over a
// view of the whole bag, in time order. Holds the bag summary with its topic
// statistics and the topics whose layout no reader knows.
//
// Made only by `create`; a bag that cannot be read gives null and an error
// text. Shared read-only through `sp` on the GUI thread: apart from the fog
// marks nothing changes after `create` returns. The bag file is closed when
// `create` returns.

#include <string>
#include <vector>

#include <ros/time.h>

#include "object/kivo_object.h"
#include "string/string_slice.h"
#include "tools/bag_info.h"

class QString;

namespace quor {

class BagMaps : public KivoObject {
 public:
  // Reads the bag at `path` (bytes as given). `errorText`, when given,
  // receives "No error." on success, and on failure the bag library's or the
  // plugin loader's exception text behind the name of its kind
  // ("rosbag::BagException: ..."); the failure is logged at level error too.
  static sp<BagMaps> create(const std::string& path, std::string* errorText = nullptr);

  // The path of the snapshot bag cut at `stamp`: the absolute folder of the
  // bag, then the robot id and "_" when the bag names one, then
  // "snapshot_<local time yyyy_MM_dd_hh_mm_ss_zzz>.bag" (stamp rounded to
  // the nearest millisecond).
  QString snapshotFileName(const ros::Time& stamp) const;

  ~BagMaps() override;

  BagInfo info;
  // Topics with at least one message of no known layout, in topic order.
  std::vector<StringSlice> incompatibleTopics;
  std::string bagPath;
  ros::Time beginTime;  // the view's begin, as `info.begin`
  // The bag's side file of fog marks: `bagPath` without a final ".bag",
  // then ".lidar_aux".
  std::string lidarAuxPath;

 private:
  BagMaps() = default;
  bool _initWithFileName(const std::string& path, std::string* errorText);
};

}  // namespace quor
