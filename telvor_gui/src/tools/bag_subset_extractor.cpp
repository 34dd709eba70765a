#include "tools/bag_subset_extractor.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <functional>

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/view.h>
#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <pluginlib/exceptions.hpp>

#include "log/logger.h"
#include "tools/bag_pass_progress.h"
#include "tools/checked_bag.h"
#include "tools/output_path_guard.h"

namespace quor {
namespace {

// The output bag while it is written: a new temporary file beside the
// target, which replaces the target on commit and is removed otherwise.
// rosbag writes it by path, so Qt's own save file cannot serve here.
class BagOutputFile {
 public:
  explicit BagOutputFile(const std::string& targetPath) : _target(localFilePath(targetPath)) {}
  ~BagOutputFile() {
    if (!_temporary.isEmpty() && !_committed)
      QFile::remove(_temporary);
  }
  BagOutputFile(const BagOutputFile&) = delete;
  BagOutputFile& operator=(const BagOutputFile&) = delete;

  // Creates the temporary file; false when the target's folder cannot take it.
  bool reserve() {
    QTemporaryFile file(_target + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
      return false;
    _temporary = file.fileName();
    return true;
  }
  std::string temporaryPath() const { return QFile::encodeName(_temporary).toStdString(); }
  // Renames the temporary file over the target.
  bool commit() {
    // A temporary file is private to its owner; the snapshot gets the
    // permissions of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(_temporary).constData(), 0666 & ~mask);
    _committed = std::rename(QFile::encodeName(_temporary).constData(),
                             QFile::encodeName(_target).constData()) == 0;
    return _committed;
  }

 private:
  QString _target;
  QString _temporary;
  bool _committed = false;
};

}  // namespace

bool BagSubsetExtractor::extract(const std::string& inputBagPath,
                                 const std::map<std::string, ros::Time>& selection,
                                 const std::string& outputBagPath, const std::string& readPath,
                                 BagLoadProgress* progress) {
  if (selection.empty()) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), no topic selected.");
    return false;
  }
  if (outputWouldReplaceBag(inputBagPath, localFilePath(outputBagPath))) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), the output would replace the bag: %s",
                   outputBagPath.c_str());
    return false;
  }

  ros::Time start = ros::TIME_MAX;
  ros::Time end = ros::TIME_MIN;
  for (const auto& entry : selection) {
    if (entry.second < start)
      start = entry.second;
    if (entry.second > end)
      end = entry.second;
  }

  BagOutputFile output(outputBagPath);
  try {
    // Opening the bag takes a moment on a long recording: the window is
    // painted before it.
    if (!kivo::reportProgress(progress, 0, 1))
      return false;
    CheckedBag input(readPath.empty() ? inputBagPath : readPath);
    if (!output.reserve()) {
      KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), cannot write beside %s",
                     outputBagPath.c_str());
      return false;
    }
    rosbag::Bag bag;
    bag.setCompression(rosbag::compression::BZ2);
    bag.open(output.temporaryPath(), rosbag::bagmode::Write);
    rosbag::View view(input.bag(), start, end);
    BagPassProgress passProgress(progress, input.recordCheck(), view.size());
    // While the copy waits for the record check, the progress still shows
    // and may stop it.
    const std::function<bool()> poll = [&passProgress] { return passProgress.poll(); };
    if (!passProgress.begin())
      return false;
    for (const rosbag::MessageInstance& message : view) {
      if (!passProgress.next(message.getTime()))
        return false;
      const auto wanted = selection.find(message.getTopic());
      if (wanted == selection.end() || wanted->second != message.getTime())
        continue;
      if (!input.checkBefore(message, poll))
        return false;
      const uint32_t size = message.size();
      // The window is painted once more before a long copy of one message.
      if (!passProgress.next(message.getTime(), size))
        return false;
      const bool large = size >= kLz4MessageBytes;
      if (large)
        bag.setCompression(rosbag::compression::LZ4);
      bag.write(message.getTopic(), message.getTime(), message, message.getConnectionHeader());
      if (large)
        bag.setCompression(rosbag::compression::BZ2);
    }
    bag.close();
    passProgress.end();
  } catch (const rosbag::BagException& e) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), e.what(): %s", e.what());
    return false;
  } catch (const pluginlib::PluginlibException& e) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), e.what(): %s", e.what());
    return false;
  } catch (const std::exception& e) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), e.what(): %s", e.what());
    return false;
  }
  if (!output.commit()) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), cannot replace %s",
                   outputBagPath.c_str());
    return false;
  }
  return true;
}

}  // namespace quor
