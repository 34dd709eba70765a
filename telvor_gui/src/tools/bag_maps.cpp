#include "tools/bag_maps.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include <geometry_msgs/PoseStamped.h>
#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/message_instance.h>
#include <rosbag/structures.h>
#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <pluginlib/exceptions.hpp>

#include "log/logger.h"
#include "tools/bag_chunk_records.h"
#include "tools/bag_pass_progress.h"
#include "tools/bag_pass_view.h"
#include "tools/bag_record_check.h"
#include "tools/bag_record_source.h"
#include "tools/checked_bag.h"
#include "tools/lidar_auxiliary_data.h"
#include "tools/loaded_bag_file.h"
#include "tools/navi_frame_builder.h"
#include "tools/navi_topics.h"
#include "tools/output_path_guard.h"
#include "tools/relayed_progress.h"
#include "tools/robot_id.h"
#include "tools/time_text.h"
#include "tools/tracked_pose_collector.h"

namespace quor {
namespace {

constexpr char kNoError[] = "No error.";

// Thrown out of the pass when the progress asks it to stop.
struct LoadCancelled {};

// The file changed while it was read: whatever the readers made of it, the
// user is told that.
std::string changedDuringLoadText(const std::string& path) {
  return "The bag file " + path + " changed on disk while it was being loaded.\nLoad it again.";
}

void logLoadError(const std::string& text) {
  if (kivo::gLogThreshold <= kivo::kLogError) {
    // The text comes from outside (exception texts hold paths): data, never
    // a format.
    kivo::logPrintf(kivo::kLogError, __FILE__, __LINE__, "quor::BagMaps::_initWithFileName", "%s",
                    text.c_str());
  }
}

// What the load left out, for whoever reads the log.
void logLoadNotice(const std::string& text) {
  if (kivo::gLogThreshold <= kivo::kLogWarning) {
    kivo::logPrintf(kivo::kLogWarning, __FILE__, __LINE__, "quor::BagMaps::_readPass", "%s",
                    text.c_str());
  }
}

}  // namespace

sp<BagMaps> BagMaps::create(const std::string& path, std::string* errorText,
                            BagLoadProgress* progress) {
  void* place = KivoObject::allocate(sizeof(BagMaps), true);
  sp<BagMaps> maps = sp<BagMaps>::adopt(new (place) BagMaps());
  if (!maps->_initWithFileName(path, errorText, progress)) {
    return nullptr;
  }
  return maps;
}

BagMaps::~BagMaps() = default;

void BagMaps::_reserve(const BagPassView& view, const NaviFrameBuilder& builder) {
  // Counted from the bag's index, which the view has read already: the
  // frames, their columns and the lidar frames are then appended without
  // their lists ever moving.
  const std::vector<std::string> lidarTopics = LidarFrameList::topics();
  std::array<size_t, kNaviTopicCount> rowMessages{};
  size_t frames = 1;
  size_t lidarMessages = 0;
  for (size_t i = 0; i < view.connections().size(); ++i) {
    const std::string& topic = view.connections()[i]->topic;
    const size_t messages = view.messageCounts()[i];
    const int row = naviTopicRow(topic);
    if (row >= 0) {
      rowMessages[size_t(row)] += messages;
    }
    if (builder.completesFrame(topic)) {
      frames += messages;
    }
    if (std::find(lidarTopics.begin(), lidarTopics.end(), topic) != lidarTopics.end()) {
      lidarMessages += messages;
    }
  }
  _naviFrames.reserve(frames);
  _naviFrames.reserveChanges(rowMessages, frames);
  lidarFrames.reserve(lidarMessages);
}

void BagMaps::_readPass(CheckedBag& checked, BagLoadProgress* progress) {
  rosbag::Bag& bag = checked.bag();
  BagPassView view(bag);
  beginTime = view.beginTime();

  TopicStatistics statistics;
  NaviFrameBuilder builder;
  builder.reset();
  builder.beginBag(view.beginTime(), view.endTime(), view.topics());
  builder.setRecordSource(_recordSource);
  TrackedPoseCollector trackedPoseCollector;
  trackedPoseCollector.reset(&trackedPoses);
  lidarFrames.clear();
  lidarFrames.setRecordSource(_recordSource);
  tfFinder.clear();
  _reserve(view, builder);
  _recordSource->beginPass(checked.recordCheck(), view.connections());

  const uint32_t messageCount = view.size();
  BagPassProgress passProgress(progress, checked.recordCheck(), messageCount);
  if (!passProgress.begin()) {
    throw LoadCancelled();
  }
  // While the pass waits for the record check (a chunk of hundreds of
  // megabytes takes seconds), the progress still shows and may stop it.
  const std::function<bool()> poll = [&passProgress] { return passProgress.poll(); };
  view.forEach([&](const rosbag::MessageInstance& message) {
    if (!passProgress.next(message.getTime()) || !checked.checkBefore(message, poll)) {
      throw LoadCancelled();
    }
    const int32_t builderResult = builder.applyMessage(message, &_naviFrames);
    statistics.add(message, builderResult);
    // A "/tracked_pose" record the builder decoded gives the collector its
    // pose: the message is decoded once.
    const geometry_msgs::PoseStamped* decodedPose =
        builderResult == kNaviMessageDecoded ? builder.frame().trackedPose.get() : nullptr;
    trackedPoseCollector.addMessage(message, decodedPose);
    lidarFrames.addMessage(message);
    tfFinder.addMessage(message);
    return true;
  });
  builder.finishBag(&_naviFrames);
  for (const char* topic : {"/tf", "/tf_static"}) {
    const std::string leftOut = tfFinder.leftOutText(topic);
    if (!leftOut.empty()) {
      logLoadNotice(std::string(topic) + ": " + leftOut + " left out");
      statistics.setLeftOut(topic, leftOut);
    }
  }

  info.path = StringSlice(bagPath);
  info.fileName = fileNameFromBagPath(info.path);
  info.robotId = robotIdFromBagFileName(info.fileName);
  info.version = StringSlice::makeWithFormat("%u.%u", bag.getMajorVersion(), bag.getMinorVersion());
  info.begin = view.beginTime();
  info.end = view.endTime();
  info.duration = bagDuration(info.begin, info.end);
  info.fileSize = bag.getSize();
  info.messageCount = messageCount;
  info.topics = statistics.topics();
  for (const TopicInfo& topic : info.topics) {
    info.messageDataSize += topic.dataSize;
    if (topic.parseState == kTopicParseFailed || topic.parseState == kTopicParsePartlyOk) {
      incompatibleTopics.push_back(topic.topic);
    }
  }
  passProgress.end();
}

bool BagMaps::_initWithFileName(const std::string& path, std::string* errorText,
                                BagLoadProgress* progress) {
  bagPath = path;
  info = BagInfo();
  incompatibleTopics.clear();
  _naviFrames.clear();
  // Everything below reads the file opened here, whatever the path names
  // later. A path that cannot be opened, or names no regular file, is left
  // to the check and rosbag, which say why.
  _file = LoadedBagFile::open(path);
  // The check, rosbag's open and the pass run beside the thread that shows
  // the progress: each may spend seconds in one call (an index of millions
  // of messages, a message of hundreds of megabytes read and decoded) while
  // the window is still painted; so does the letting go of what a load
  // that did not complete had read.
  RelayedProgress relay(progress);
  std::string error = kNoError;
  bool result = false;
  // The pass counts the file's bytes: until it first reports (after the
  // check and rosbag's open), the progress stands at its start.
  if ((_file && !relay.begin(_file->size())) ||
      !relay.run([&] { result = _read(path, relay, &error); })) {
    error = kCancelledText;
    result = false;
  }
  // A file written over or cut while it was read makes rosbag or the check
  // fail in ways that say nothing of the cause (a read that did not fail
  // was looked at before it was kept).
  if (!result && error != kCancelledText && _file && !_file->looksAsOpened()) {
    error = changedDuringLoadText(path);
    result = false;
  }
  if (!result && error != kCancelledText) {
    logLoadError(error);
  }

  lidarAuxPath = lidarAuxPathForBag(bagPath);
  if (result) {
    // Rebuilt from the new frames first; a missing or unreadable side file
    // leaves no fog marks and is no error of the load.
    lidarFrames.auxiliaryData().load(lidarAuxPath);
    buildMoveTaskList(_naviFrames, &moveTasks);
  }

  if (errorText) {
    *errorText = error;
  }
  return result;
}

bool BagMaps::_read(const std::string& path, RelayedProgress& relay, std::string* error) {
  try {
    PlacedTopics placedTopics = NaviFrameBuilder::placedTopics();
    for (const std::string& topic : LidarFrameList::topics()) {
      placedTopics.every.push_back(topic);
    }
    // A stop cuts rosbag's open short.
    std::function<bool()> goesOn;
    if (relay.forWork() != nullptr) {
      goesOn = [&relay] { return relay.goesOn(); };
    }
    CheckedBag checked(_file ? _file->readPath() : path, std::move(placedTopics), goesOn);
    if (checked.stopped()) {
      throw LoadCancelled();
    }
    if (!_file) {
      throw std::runtime_error("The bag file could not be opened.");
    }
    _recordSource = BagRecordSource::create(_file);
    _readPass(checked, relay.forWork());
    _recordSource->endPass(checked.finish());
    // A file written over or cut while it was read makes rosbag or the
    // check fail in ways that say nothing of the cause, or not fail at all.
    if (!_file->looksAsOpened()) {
      *error = changedDuringLoadText(path);
      _dropRead();
      return false;
    }
    // A stop asked as the pass ended, or when its end is shown, keeps
    // nothing either: what was read goes here, not on the showing thread.
    if (relay.waitUntilShown()) {
      return true;
    }
    *error = kCancelledText;
  } catch (const LoadCancelled&) {
    *error = kCancelledText;
  } catch (const BagDamagedError& e) {
    *error = e.what();
  } catch (const rosbag::BagException& e) {
    *error = std::string("rosbag::BagException: ") + e.what();
  } catch (const pluginlib::PluginlibException& e) {
    // A bag naming an encryptor plugin that cannot be loaded. Every kind of
    // the plugin loader's failure reads the same to the user.
    *error = std::string("pluginlib::ClassLoaderException: ") + e.what();
  } catch (const std::exception& e) {
    // Anything else the reader or a decoder raises (a body shorter than its
    // layout, storage that cannot be had) ends the load the same way.
    *error = std::string("std::exception: ") + e.what();
  }
  _dropRead();
  return false;
}

void BagMaps::_dropRead() {
  _naviFrames.clear();
  lidarFrames.clear();
  tfFinder.clear();
  trackedPoses = std::vector<kivo::Pose2>();
  _recordSource.reset();
}

bool BagMaps::stampAt(int index, ros::Time* stamp) const {
  if (index < 0 || size_t(index) >= _naviFrames.size()) {
    return false;
  }
  *stamp = _naviFrames.stamps()[size_t(index)];
  return true;
}

NaviFrameStore BagMaps::takeNaviFrames() {
  NaviFrameStore frames = std::move(_naviFrames);
  _naviFrames.clear();
  return frames;
}

bool BagMaps::saveLidarAux() {
  return lidarFrames.auxiliaryData().save(lidarAuxPath);
}

void BagMaps::releaseCaches() {
  if (_recordSource) {
    _recordSource->releaseRecent();
  }
}

void BagMaps::releaseCachesPastBudget() {
  if (_recordSource && _recordSource->recentBytes() > _recordSource->recentBudget()) {
    _recordSource->releaseRecent();
  }
}

void BagMaps::setRecentBudget(uint64_t bytes) {
  if (_recordSource) {
    _recordSource->setRecentBudget(bytes);
  }
}

uint64_t BagMaps::recentBytes() const {
  return _recordSource ? _recordSource->recentBytes() : 0;
}

uint64_t BagMaps::cachedChunkBytes() const {
  return _recordSource ? _recordSource->cachedChunkBytes() : 0;
}

bool BagMaps::fileUnchanged(std::string* reason) {
  if (_file->unchanged()) {
    return true;
  }
  if (reason != nullptr) {
    *reason = fileChangedText();
    _file->takeChangeNotice();
  }
  return false;
}

bool BagMaps::readLoadedFile(const std::function<bool(const std::string& path)>& read,
                             std::string* changed) {
  changed->clear();
  if (!fileUnchanged(changed)) {
    return false;
  }
  const bool done = read(_file->readPath());
  // A change during the read may have gone unseen by the reader: what it
  // read is then not the loaded bag.
  if (!fileUnchanged(changed)) {
    return false;
  }
  return done;
}

std::string BagMaps::fileChangedText() const {
  return _file->changedText();
}

void BagMaps::setFileChangedListener(std::function<void()> listener) {
  _file->setChangeListener(std::move(listener));
}

bool BagMaps::takeFileChangeNotice() {
  return _file->takeChangeNotice();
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
