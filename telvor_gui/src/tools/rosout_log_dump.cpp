#include "tools/rosout_log_dump.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/view.h>
#include <rosgraph_msgs/Log.h>
#include <QSaveFile>
#include <QString>
#include <pluginlib/exceptions.hpp>

#include "log/logger.h"
#include "tools/checked_bag.h"
#include "tools/output_path_guard.h"
#include "tools/time_text.h"

namespace quor {
namespace {

constexpr const char* kLogMd5 = "acffd30cd6b6de30f120938c17c593fb";

int64_t nanoseconds(const ros::Time& time) {
  return int64_t(time.sec) * 1000000000 + int64_t(time.nsec);
}

std::string logBlock(const rosgraph_msgs::Log& log, const ros::Time& base) {
  // Stamps in a bag can lie anywhere: the difference is taken in 64-bit
  // nanoseconds, never with ros::Time arithmetic, which throws on overflow.
  const double fromBase = double(nanoseconds(log.header.stamp) - nanoseconds(base)) * 1e-9;
  char numbers[160];
  std::string block = "-----\n";
  std::snprintf(numbers, sizeof(numbers), "header.seq: %" PRIu32 "\n", log.header.seq);
  block += numbers;
  std::snprintf(numbers, sizeof(numbers), "header.stamp: %" PRIu32 ".%09" PRIu32 ", ",
                log.header.stamp.sec, log.header.stamp.nsec);
  block += numbers;
  block += formatDurationSeconds(fromBase).toStdString();
  block += ", ";
  block += formatStamp(log.header.stamp).toUtf8().toStdString();
  std::snprintf(numbers, sizeof(numbers), "\nlevel: %d\n", int(log.level));
  block += numbers;
  block += "name: " + log.name + "\n";
  block += "msg: " + log.msg + "\n";
  block += "file: " + log.file + "\n";
  block += "function: " + log.function + "\n";
  std::snprintf(numbers, sizeof(numbers), "line:%" PRIu32 "\n", log.line);
  block += numbers;
  return block;
}

}  // namespace

bool dumpRosoutLog(const char* bagPath, const char* outputPath, const char* readPath) {
  if (!bagPath || !outputPath)
    return false;
  const QString output = QString::fromUtf8(outputPath);
  if (outputWouldReplaceBag(bagPath, output)) {
    KIVO_LOG_ERROR("Error in dumpRosoutLog(), the output would replace the bag: %s", outputPath);
    return false;
  }
  try {
    CheckedBag checked(readPath ? readPath : bagPath);
    rosbag::View view(checked.bag(), rosbag::TopicQuery("/rosout"));
    const ros::Time base = view.getBeginTime();

    QSaveFile file(output);  // discarded unless committed
    if (!file.open(QIODevice::WriteOnly))
      return false;
    for (const rosbag::MessageInstance& record : view) {
      if (record.getMD5Sum() != kLogMd5)
        continue;
      checked.checkBefore(record);
      rosgraph_msgs::Log::ConstPtr log;
      try {
        log = record.instantiate<rosgraph_msgs::Log>();
      } catch (const std::exception& e) {
        // One damaged record does not lose the rest of the log.
        KIVO_LOG(kivo::kLogWarning, "dumpRosoutLog(): /rosout record at %u.%09u skipped: %s",
                 record.getTime().sec, record.getTime().nsec, e.what());
        continue;
      }
      if (!log)
        continue;
      const std::string block = logBlock(*log, base);
      if (file.write(block.data(), qint64(block.size())) != qint64(block.size()))
        return false;
    }
    return file.commit();
  } catch (const rosbag::BagException& e) {
    KIVO_LOG_ERROR("Error in dumpRosoutLog(), e.what(): %s", e.what());
  } catch (const pluginlib::PluginlibException& e) {
    KIVO_LOG_ERROR("Error in dumpRosoutLog(), e.what(): %s", e.what());
  } catch (const std::exception& e) {
    KIVO_LOG_ERROR("Error in dumpRosoutLog(), e.what(): %s", e.what());
  }
  return false;
}

}  // namespace quor
