#include "tools/bag_maps.h"

#include <exception>
#include <new>

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/view.h>
#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <pluginlib/exceptions.hpp>

#include "log/logger.h"
#include "tools/checked_bag.h"
#include "tools/lidar_auxiliary_data.h"
#include "tools/navi_frame_builder.h"
#include "tools/output_path_guard.h"
#include "tools/robot_id.h"
#include "tools/time_text.h"
#include "tools/tracked_pose_collector.h"

namespace quor {
namespace {

constexpr char kNoError[] = "No error.";

void logLoadError(const std::string& text) {
  if (kivo::gLogThreshold <= kivo::kLogError) {
    // The text comes from outside (exception texts hold paths): data, never
    // a format.
    kivo::logPrintf(kivo::kLogError, __FILE__, __LINE__, "quor::BagMaps::_initWithFileName", "%s",
                    text.c_str());
  }
}

}  // namespace

sp<BagMaps> BagMaps::create(const std::string& path, std::string* errorText) {
  void* place = KivoObject::allocate(sizeof(BagMaps), true);
  sp<BagMaps> maps = sp<BagMaps>::adopt(new (place) BagMaps());
  if (!maps->_initWithFileName(path, errorText)) {
    return nullptr;
  }
  return maps;
}

BagMaps::~BagMaps() = default;

bool BagMaps::_initWithFileName(const std::string& path, std::string* errorText) {
  bagPath = path;
  std::string error = kNoError;
  bool result = true;
  info = BagInfo();
  incompatibleTopics.clear();
  naviFrames.clear();

  try {
    CheckedBag checked(path);
    rosbag::Bag& bag = checked.bag();
    rosbag::View view(bag, ros::TIME_MIN, ros::TIME_MAX, false);
    beginTime = view.getBeginTime();

    TopicStatistics statistics;
    NaviFrameBuilder builder;
    builder.reset();
    builder.beginBag(view);
    TrackedPoseCollector trackedPoseCollector;
    trackedPoseCollector.reset(&trackedPoses);
    lidarFrames.clear();
    tfFinder.clear();

    for (const rosbag::MessageInstance& message : view) {
      checked.checkBefore(message);
      const int32_t builderResult = builder.applyMessage(message, &naviFrames);
      statistics.add(message, builderResult);
      trackedPoseCollector.addMessage(message);
      lidarFrames.addMessage(message);
      tfFinder.addMessage(message);
    }
    builder.finishBag(&naviFrames);

    info.path = StringSlice(bag.getFileName());
    info.fileName = fileNameFromBagPath(info.path);
    info.robotId = robotIdFromBagFileName(info.fileName);
    info.version =
        StringSlice::makeWithFormat("%u.%u", bag.getMajorVersion(), bag.getMinorVersion());
    info.begin = view.getBeginTime();
    info.end = view.getEndTime();
    info.duration = bagDuration(info.begin, info.end);
    info.fileSize = bag.getSize();
    info.messageCount = view.size();
    info.topics = statistics.topics();
    for (const TopicInfo& topic : info.topics) {
      info.messageDataSize += topic.dataSize;
      if (topic.parseState == kTopicParseFailed || topic.parseState == kTopicParsePartlyOk) {
        incompatibleTopics.push_back(topic.topic);
      }
    }
  } catch (const BagDamagedError& e) {
    error = e.what();
    result = false;
  } catch (const rosbag::BagException& e) {
    error = std::string("rosbag::BagException: ") + e.what();
    result = false;
  } catch (const pluginlib::PluginlibException& e) {
    // A bag naming an encryptor plugin that cannot be loaded. Every kind of
    // the plugin loader's failure reads the same to the user.
    error = std::string("pluginlib::ClassLoaderException: ") + e.what();
    result = false;
  } catch (const std::exception& e) {
    // Anything else the reader or a decoder raises (a body shorter than its
    // layout, storage that cannot be had) ends the load the same way.
    error = std::string("std::exception: ") + e.what();
    result = false;
  }
  if (!result) {
    logLoadError(error);
  }

  lidarAuxPath = lidarAuxPathForBag(bagPath);
  if (result) {
    // Rebuilt from the new frames first; a missing or unreadable side file
    // leaves no fog marks and is no error of the load.
    lidarFrames.auxiliaryData().load(lidarAuxPath);
    buildMoveTaskList(naviFrames, &moveTasks);
  }

  if (errorText) {
    *errorText = error;
  }
  return result;
}

bool BagMaps::stampAt(int index, ros::Time* stamp) const {
  if (index < 0 || size_t(index) >= naviFrames.size()) {
    return false;
  }
  *stamp = naviFrames[size_t(index)].stamp;
  return true;
}

bool BagMaps::saveLidarAux() {
  return lidarFrames.auxiliaryData().save(lidarAuxPath);
}

QString BagMaps::snapshotFileName(const ros::Time& stamp) const {
  const QString date = dateTimeFromStamp(stamp).toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss_zzz"));
  QString name = QStringLiteral("snapshot_%1.bag").arg(date);
  if (!info.robotId.isEmpty()) {
    name = QString::fromUtf8(info.robotId.data(), info.robotId.length()) + QLatin1Char('_') + name;
  }
  const QString folder = QFileInfo(localFilePath(bagPath)).absolutePath();
  return folder + QLatin1Char('/') + name;
}

}  // namespace quor
