/*
 * Turns the messages a pass steps through into byte counts for a progress sink, whose bool answer
 * tells the pass whether to go on; chunks once counted stay counted.
 */
#include "tools/bag_pass_progress.h"

#include <algorithm>

#include "tools/bag_record_check.h"

namespace quor {

BagPassProgress::BagPassProgress(BagLoadProgress* progress, const BagRecordCheck& check,
                                 uint32_t messageCount)
    : _progress(progress), _total(check.fileSize()), _count(messageCount) {
  for (const BagChunkSpan& chunk : check.chunks()) {
    _chunks.push_back({chunk.startTime, chunk.compressedSize});
  }
  // next() moves a single cursor forward, so a chunk out of start order would hold back those
  // after it.
  std::sort(_chunks.begin(), _chunks.end(),
            [](const Chunk& a, const Chunk& b) { return a.start < b.start; });
}

bool BagPassProgress::begin() {
  return !_progress || _progress->onWorkProgress(0, _total);
}

bool BagPassProgress::next(const ros::Time& time, uint64_t bytes) {
  if (!_progress) {
    return true;
  }
  // A chunk counts whole once its start is reached: with starts 10, 20 and 30, time 20 counts two.
  while (_begun < _chunks.size() && !(time < _chunks[_begun].start)) {
    _chunkBytes += _chunks[_begun++].bytes;
  }
  _bytesSinceReport += bytes;
  if ((++_passed % kMessagesPerReport) != 0 && _bytesSinceReport < kBytesPerReport) {
    return true;
  }
  return poll();
}

bool BagPassProgress::poll() {
  if (!_progress) {
    return true;
  }
  _bytesSinceReport = 0;
  // Without chunks, 3 of 4 messages in 1000 bytes give 750; a zero count must not reach the
  // division.
  const uint64_t done = !_chunks.empty() ? _chunkBytes
                        : _count == 0    ? _total
                                         : _total * _passed / _count;
  return _progress->onWorkProgress(std::min(done, _total), _total);
}

void BagPassProgress::whileStopping() {
  if (_progress) {
    _progress->whileStopping();
  }
}

bool BagPassProgress::end() {
  return _progress == nullptr || _progress->onWorkProgress(_total, _total);
}

}  // namespace quor
