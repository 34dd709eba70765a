#include "tools/bag_subset_extractor.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/message_instance.h>
#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <pluginlib/exceptions.hpp>

#include "log/logger.h"
#include "tools/bag_output_stream.h"
#include "tools/bag_pass_progress.h"
#include "tools/bag_pass_view.h"
#include "tools/bag_record_check.h"
#include "tools/checked_bag.h"
#include "tools/output_path_guard.h"
#include "tools/polled_call.h"
#include "tools/stored_message_locator.h"

namespace quor {
namespace {

// The output bag while it is written: a new temporary file beside the
// target, which replaces the target on commit and is removed otherwise.
// rosbag writes it by path, so Qt's own save file cannot serve here.
class BagOutputFile {
 public:
  explicit BagOutputFile(const std::string& targetPath) : _target(localFilePath(targetPath)) {}
  ~BagOutputFile() { discard(); }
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
  // Removes the temporary file unless it was committed. A whole bag of
  // hundreds of megabytes takes the disk a while to remove: any thread, while
  // the owner waits.
  void discard() {
    if (!_temporary.isEmpty() && !_committed)
      QFile::remove(_temporary);
    _temporary.clear();
  }

 private:
  QString _target;
  QString _temporary;
  bool _committed = false;
};

// rosbag's writer of the output's temporary file, through a stream that
// can be stopped (bag_output_stream.h). rosbag closes a bag it destroys,
// writing its index, and throws where a write fails (a full disk), which
// from a destructor ends the program: a bag left without a close that went
// through (a stop, a failure) is abandoned first, so that what is left of
// it goes nowhere. The file is thrown away then.
class OutputBag {
 public:
  explicit OutputBag(const std::string& path) {
    _bag.setCompression(rosbag::compression::BZ2);
    _bag.open(path, rosbag::bagmode::Write);
    _stream = BagOutputStream::takeOver(_bag);
    if (!_stream)
      throw std::runtime_error("the snapshot's file could not be set up for writing");
  }
  ~OutputBag() {
    if (!_closed && _stream)
      _stream->abandon();
  }
  OutputBag(const OutputBag&) = delete;
  OutputBag& operator=(const OutputBag&) = delete;

  rosbag::Bag& bag() { return _bag; }
  // Any thread: the write under way ends at once.
  void stop() { _stream->stop(); }
  // Before a write of a record of `bytes` (bag_output_stream.h); false
  // when stopped meanwhile.
  bool prepareFor(uint64_t bytes) { return _stream->prepareChunkBuffer(bytes); }
  void close() {
    _bag.close();
    _closed = true;
  }

 private:
  rosbag::Bag _bag;
  std::unique_ptr<BagOutputStream> _stream;  // closed by the bag
  bool _closed = false;
};

// Every message of the selected topics is placed: the copy reads a large
// one from the file by itself.
PlacedTopics placedTopicsOf(const std::map<std::string, ros::Time>& selection) {
  PlacedTopics placed;
  for (const auto& entry : selection)
    placed.every.push_back(entry.first);
  return placed;
}

// The kind of chunk a message of `size` bytes goes into (see the header).
rosbag::CompressionType chunkCompression(uint32_t size) {
  if (size >= BagSubsetExtractor::kUncompressedMessageBytes)
    return rosbag::compression::Uncompressed;
  if (size >= BagSubsetExtractor::kLz4MessageBytes)
    return rosbag::compression::LZ4;
  return rosbag::compression::BZ2;
}

// Makes `write`, rosbag's write of a large message into a chunk of its
// own, on a thread beside the window, which stays painted and can be
// cancelled: rosbag's writer takes seconds over a large record (reading
// it, writing its buffer to the file) in one call. A message copied from
// the file stops between the spans of its read (`stopAsked`); at any
// moment a stop also stops the output's writes, so what is left of the
// call ends at once, and the output's temporary file is thrown away. False
// when stopped.
bool writeBeside(OutputBag& output, const std::function<void()>& write, BagPassProgress& progress,
                 std::atomic<bool>& stopAsked) {
  return callWhilePolling(
      write,
      [&] {
        stopAsked = !progress.poll();
        return !stopAsked;
      },
      [&progress] { progress.whileStopping(); },
      [&output] {
        output.stop();
        return true;
      });
}

// The caller's progress as the snapshot reports to it: it notes the last
// report and whether the progress asked to stop, so that a call that cannot
// report (letting go of what the copy read) can tell it the same again.
// forWork() is null when the caller gave no progress. The calling thread
// only.
class NotedProgress : public BagLoadProgress {
 public:
  explicit NotedProgress(BagLoadProgress* shown) : _shown(shown) {}

  BagLoadProgress* forWork() { return _shown != nullptr ? this : nullptr; }
  bool stopped() const { return _stopped; }

  bool onWorkProgress(uint64_t done, uint64_t total) override {
    _done = done;
    _total = total;
    const bool goesOn = kivo::reportProgress(_shown, done, total);
    _stopped = _stopped || !goesOn;
    return goesOn;
  }
  void whileStopping() override {
    if (_shown != nullptr)
      _shown->whileStopping();
  }
  // The last report again, or nothing once stopped: false then.
  bool repeat() { return !_stopped && onWorkProgress(_done, _total); }

 private:
  BagLoadProgress* _shown;
  uint64_t _done = 0;
  uint64_t _total = 1;
  bool _stopped = false;
};

// Makes `letGo` (what the snapshot read and wrote dropped, its temporary
// file removed) beside the calling thread, which meanwhile reports as last
// time, so that the window stays painted and a stop is heard, or once
// stopped keeps the window painted. rosbag's index of a long recording,
// millions of entries, takes a few tenths of a second to let go, a thrown
// away file of hundreds of megabytes a while to remove. The call is waited
// for: the work has ended, and left nothing behind, when the snapshot
// returns, also when the program closes right after. False when the
// progress asked to stop, before or meanwhile.
bool letGoBeside(NotedProgress& progress, const std::function<void()>& letGo) {
  std::function<bool()> poll;
  if (progress.forWork() != nullptr)
    poll = [&progress] { return progress.repeat(); };
  const bool goesOn = callWhilePolling(letGo, poll, [&progress] { progress.whileStopping(); });
  return goesOn && !progress.stopped();
}

// The snapshot's pass over its input bag, with what it reads the bag with:
// the messages of the selection received from `start` to `end`. Dropped
// with the input bag, beside the calling thread.
class SelectionCopy {
 public:
  SelectionCopy(CheckedBag& input, const std::string& inputPath, const ros::Time& start,
                const ros::Time& end, BagLoadProgress* progress)
      : _input(input),
        _view(input.bag(), {}, start, end),
        _storedMessages(input.recordCheck(), inputPath, _view.connections()),
        _passProgress(progress, input.recordCheck(), _view.size()) {}

  // Copies the messages of `selection` into `written`; false when the
  // progress asked to stop.
  bool run(const std::map<std::string, ros::Time>& selection, OutputBag& written);

 private:
  CheckedBag& _input;
  BagPassView _view;
  // Opened once more, for the data of messages that lie in it as they are.
  const StoredMessageLocator _storedMessages;
  BagPassProgress _passProgress;
};

bool SelectionCopy::run(const std::map<std::string, ros::Time>& selection, OutputBag& written) {
  rosbag::Bag& bag = written.bag();
  // While the copy waits for the record check, the progress still shows
  // and may stop it.
  const std::function<bool()> poll = [this] { return _passProgress.poll(); };
  if (!_passProgress.begin())
    return false;
  for (const rosbag::MessageInstance& message : _view) {
    if (!_passProgress.next(message.getTime()))
      return false;
    const auto wanted = selection.find(message.getTopic());
    if (wanted == selection.end() || wanted->second != message.getTime())
      continue;
    if (!_input.checkBefore(message, poll))
      return false;
    // Where it can, the copy goes straight from the file into rosbag's
    // writer, a span at a time; rosbag reading it would hold its chunk
    // besides.
    std::optional<StoredMessageData> stored = _storedMessages.locate(message);
    const uint32_t size = stored ? stored->size : message.size();
    // The window is painted once more before a long copy of one message.
    if (!_passProgress.next(message.getTime(), size))
      return false;
    std::atomic<bool> stopAsked{false};
    if (stored)
      stored->betweenSpans = [&stopAsked] { return !stopAsked; };
    const auto write = [&] {
      if (stored)
        bag.write(message.getTopic(), message.getTime(), *stored, message.getConnectionHeader());
      else
        bag.write(message.getTopic(), message.getTime(), message, message.getConnectionHeader());
    };
    const rosbag::CompressionType chunk = chunkCompression(size);
    if (chunk == rosbag::compression::BZ2) {
      write();
      continue;
    }
    bag.setCompression(chunk);
    const auto prepareAndWrite = [&] {
      if (written.prepareFor(size))
        write();
    };
    if (!writeBeside(written, prepareAndWrite, _passProgress, stopAsked))
      return false;
    bag.setCompression(rosbag::compression::BZ2);
  }
  return true;
}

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

  NotedProgress noted(progress);
  BagOutputFile output(outputBagPath);
  // What the copy reads and writes, held here however the copy ends, so
  // that it is let go beside this thread.
  std::unique_ptr<CheckedBag> input;
  std::unique_ptr<OutputBag> written;
  std::unique_ptr<SelectionCopy> copy;
  bool copied = false;
  try {
    // Checking and opening the bag take a moment on a long recording: the
    // window is painted before and while they run beside this thread.
    if (!kivo::reportProgress(noted.forWork(), 0, 1))
      return false;
    const std::string inputPath = readPath.empty() ? inputBagPath : readPath;
    BagLoadProgress* const reports = noted.forWork();
    input = std::make_unique<CheckedBag>(
        inputPath, placedTopicsOf(selection),
        [reports] { return kivo::reportProgress(reports, 0, 1); },
        [&noted] { noted.whileStopping(); });
    if (input->stopped()) {
      // Nothing more is read.
    } else if (!output.reserve()) {
      KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), cannot write beside %s",
                     outputBagPath.c_str());
    } else {
      written = std::make_unique<OutputBag>(output.temporaryPath());
      copy = std::make_unique<SelectionCopy>(*input, inputPath, start, end, reports);
      if (copy->run(selection, *written)) {
        written->close();
        copied = true;
      }
    }
  } catch (const StoredCopyStopped&) {
    // Stopped between two spans of a large message: no error.
  } catch (const rosbag::BagException& e) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), e.what(): %s", e.what());
  } catch (const pluginlib::PluginlibException& e) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), e.what(): %s", e.what());
  } catch (const std::exception& e) {
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), e.what(): %s", e.what());
  }
  // What the copy read goes first, beside this thread, and with it the
  // output of a copy that did not end: the last report, at which a stop or
  // a close still leaves the target as it was, comes right before the
  // target is replaced.
  const bool goesOn = letGoBeside(noted, [&] {
    copy.reset();
    written.reset();
    input.reset();
    if (!copied)
      output.discard();
  });
  if (!copied)
    return false;
  if (goesOn && kivo::reportProgress(noted.forWork(), 1, 1)) {
    if (output.commit())
      return true;
    KIVO_LOG_ERROR("Error in BagSubsetExtractor::extract(), cannot replace %s",
                   outputBagPath.c_str());
  }
  letGoBeside(noted, [&output] { output.discard(); });
  return false;
}

}  // namespace quor
