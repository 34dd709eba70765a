#include "tools/rosout_log_dump.h"

#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/message_instance.h>
#include <rosbag/structures.h>
#include <rosgraph_msgs/Log.h>
#include <QString>
#include <pluginlib/exceptions.hpp>

#include "log/logger.h"
#include "tools/bag_pass_progress.h"
#include "tools/bag_pass_view.h"
#include "tools/checked_bag.h"
#include "tools/output_path_guard.h"
#include "tools/polled_call.h"
#include "tools/stamp_text_cache.h"
#include "tools/stored_message_locator.h"
#include "tools/text_output_file.h"
#include "tools/time_text.h"

namespace quor {
namespace {

constexpr const char* kLogMd5 = "acffd30cd6b6de30f120938c17c593fb";
constexpr const char* kRosout = "/rosout";
// Log messages from this size on are read, decoded and written beside the
// window: hundreds of megabytes of text take a second or more.
constexpr uint32_t kLargeLogBytes = uint32_t(8) << 20;

int64_t nanoseconds(const ros::Time& time) {
  return int64_t(time.sec) * 1000000000 + int64_t(time.nsec);
}

// Appends the block of one log message. The texts go to the file as they
// are, never copied into a block of their own: a message may hold hundreds
// of megabytes of text.
void appendBlock(TextOutputFile& file, const rosgraph_msgs::Log& log, const ros::Time& base,
                 StampTextCache& stampTexts) {
  // Stamps in a bag can lie anywhere: the difference is taken in 64-bit
  // nanoseconds, never with ros::Time arithmetic, which throws on overflow.
  const double fromBase = double(nanoseconds(log.header.stamp) - nanoseconds(base)) * 1e-9;
  char numbers[160];
  const auto appendNumbers = [&](int length) { file.append(numbers, size_t(length)); };
  file.append("-----\n", 6);
  appendNumbers(
      std::snprintf(numbers, sizeof(numbers), "header.seq: %" PRIu32 "\n", log.header.seq));
  appendNumbers(std::snprintf(numbers, sizeof(numbers), "header.stamp: %" PRIu32 ".%09" PRIu32 ", ",
                              log.header.stamp.sec, log.header.stamp.nsec));
  file.append(formatDurationSeconds(fromBase).toStdString());
  file.append(", ", 2);
  file.append(stampTexts.text(log.header.stamp));
  appendNumbers(std::snprintf(numbers, sizeof(numbers), "\nlevel: %d\n", int(log.level)));
  const auto appendLine = [&file](const char* label, size_t labelLength, const std::string& text) {
    file.append(label, labelLength);
    file.append(text);
    file.append("\n", 1);
  };
  appendLine("name: ", 6, log.name);
  appendLine("msg: ", 5, log.msg);
  appendLine("file: ", 6, log.file);
  appendLine("function: ", 10, log.function);
  appendNumbers(std::snprintf(numbers, sizeof(numbers), "line:%" PRIu32 "\n", log.line));
}

// The log message of `record`, from `stored` when it lies as it is in the
// file: only its own bytes are read then, where rosbag would read its whole
// chunk first, which may also hold a map of hundreds of megabytes. Either
// way the message is decoded as rosbag decodes it; a record too short for
// its layout throws.
rosgraph_msgs::Log::ConstPtr readLog(const rosbag::MessageInstance& record,
                                     const std::optional<StoredMessageData>& stored) {
  if (!stored) {
    return record.instantiate<rosgraph_msgs::Log>();
  }
  return StoredMessageLocator::decode<rosgraph_msgs::Log>(record, *stored);
}

// The log message of `record`, or null when it cannot be decoded: one
// damaged record does not lose the rest of the log.
rosgraph_msgs::Log::ConstPtr readLogOrSkip(const rosbag::MessageInstance& record,
                                           const std::optional<StoredMessageData>& stored) {
  try {
    return readLog(record, stored);
  } catch (const StoredCopyStopped&) {
    throw;
  } catch (const std::exception& e) {
    KIVO_LOG(kivo::kLogWarning, "dumpRosoutLog(): /rosout record at %u.%09u skipped: %s",
             record.getTime().sec, record.getTime().nsec, e.what());
    return nullptr;
  }
}

// The bytes of text a log message holds, for the progress.
uint64_t textBytes(const rosgraph_msgs::Log& log) {
  return log.name.size() + log.msg.size() + log.file.size() + log.function.size();
}

}  // namespace

bool dumpRosoutLog(const char* bagPath, const char* outputPath, const char* readPath,
                   BagLoadProgress* progress) {
  if (!bagPath || !outputPath)
    return false;
  const QString output = QString::fromUtf8(outputPath);
  if (outputWouldReplaceBag(bagPath, output)) {
    KIVO_LOG_ERROR("Error in dumpRosoutLog(), the output would replace the bag: %s", outputPath);
    return false;
  }
  try {
    // Opening the bag and indexing its log take a moment each on a long
    // recording: the window is painted before, during and after the open.
    if (!kivo::reportProgress(progress, 0, 1))
      return false;
    const std::string path = readPath ? readPath : bagPath;
    CheckedBag checked(
        path, {}, [progress] { return kivo::reportProgress(progress, 0, 1); },
        [progress] { progress->whileStopping(); });
    if (checked.stopped() || !kivo::reportProgress(progress, 0, 1))
      return false;
    BagPassView view(checked.bag(), BagPassView::topicFilter({kRosout}));
    const StoredMessageLocator storedMessages(checked.recordCheck(), path, view.connections(),
                                              StoredMessageLocator::kLargeChunkBytes);
    const ros::Time base = view.beginTime();

    TextOutputFile file(output);  // discarded unless committed
    if (!file.open())
      return false;
    // A log of hundreds of megabytes is written beside the window, in spans
    // that a stop ends (below).
    std::atomic<bool> stopAsked{false};
    file.setStopCheck([&stopAsked] { return !stopAsked; });
    BagPassProgress passProgress(progress, checked.recordCheck(), view.size());
    if (!passProgress.begin())
      return false;
    // While the dump waits for the record check, the progress still shows
    // and may stop it.
    const std::function<bool()> poll = [&passProgress] { return passProgress.poll(); };
    StampTextCache stampTexts;
    for (auto at = view.begin(); at != view.end(); ++at) {
      const rosbag::MessageInstance& record = *at;
      if (record.getMD5Sum() != kLogMd5)
        continue;
      if (!checked.checkBefore(record, poll))
        return false;
      std::optional<StoredMessageData> stored = storedMessages.locate(record, at.indexEntry());
      // The text bytes of the log written; none when it was skipped. The
      // log is freed where it was read, a large one beside the window too.
      std::optional<uint64_t> written;
      const auto dumpOne = [&] {
        const rosgraph_msgs::Log::ConstPtr log = readLogOrSkip(record, stored);
        if (log) {
          appendBlock(file, *log, base, stampTexts);
          written = textBytes(*log);
        }
      };
      if (stored && stored->size >= kLargeLogBytes) {
        // Read, decoded and written on a thread beside the window, which
        // stays painted and can stop the read and the write between their
        // spans.
        stored->betweenSpans = [&stopAsked] { return !stopAsked; };
        const bool whole = callWhilePolling(
            dumpOne,
            [&] {
              stopAsked = !passProgress.poll();
              return !stopAsked;
            },
            [&passProgress] { passProgress.whileStopping(); });
        if (!whole)
          return false;
      } else {
        dumpOne();
      }
      if (!written)
        continue;
      if (!passProgress.next(record.getTime(), *written))
        return false;
    }
    if (!file.commit(poll))
      return false;
    passProgress.end();
    return true;
  } catch (const StoredCopyStopped&) {
    // Stopped between two spans of a large message: no error.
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
