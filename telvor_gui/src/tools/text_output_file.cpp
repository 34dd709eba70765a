#include "tools/text_output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>

#include "tools/polled_call.h"

namespace quor {
namespace {

constexpr size_t kBlockBytes = size_t(1) << 20;
// A piece this long costs less written as it is than copied into a block.
constexpr size_t kWholePieceBytes = size_t(64) << 10;
// What a slow disk takes in about a tenth of a second.
constexpr qint64 kSyncSpanBytes = qint64(8) << 20;
// What the system takes into its page cache in some tens of milliseconds.
constexpr size_t kWriteSpanBytes = size_t(16) << 20;

void syncSpan(int descriptor, qint64 start, qint64 length) {
  ::sync_file_range(
      descriptor, start, length,
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

}  // namespace

TextOutputFile::TextOutputFile(const QString& path) : _file(path) {
  _block.reserve(kBlockBytes + 4096);
}

bool TextOutputFile::open() {
  return _file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TextOutputFile::append(const char* text, size_t length) {
  if (length >= kWholePieceBytes) {
    flush();
    _write(text, length);
    return;
  }
  _block.append(text, length);
  flushFull();
}

void TextOutputFile::flushFull() {
  if (_block.size() >= kBlockBytes) {
    flush();
  }
}

bool TextOutputFile::flush() {
  _write(_block.data(), _block.size());
  _block.clear();
  return _ok;
}

bool TextOutputFile::commit(const std::function<bool()>& betweenSpans) {
  if (!flush()) {
    return false;
  }
  const int descriptor = _file.handle();
  const qint64 size = _file.size();
  const bool beside = betweenSpans && descriptor >= 0 && size > kSyncSpanBytes;
  for (qint64 start = 0; betweenSpans && descriptor >= 0 && start < size; start += kSyncSpanBytes) {
    const qint64 length = std::min(kSyncSpanBytes, size - start);
    if (!beside) {
      syncSpan(descriptor, start, length);
    } else if (!_waitBeside(descriptor, betweenSpans,
                            [start, length](int own) { syncSpan(own, start, length); })) {
      return false;
    }
    if (!betweenSpans()) {
      return false;
    }
  }
  // QSaveFile's commit syncs the whole file, and the folder's record of it,
  // in one call; what is already on the disk costs it nothing. A busy disk
  // may still take a while over the latter: a large file has it done first.
  if (beside && !_waitBeside(descriptor, betweenSpans, [](int own) { ::fsync(own); })) {
    return false;
  }
  return _file.commit();
}

bool TextOutputFile::_waitBeside(int descriptor, const std::function<bool()>& betweenSpans,
                                 const std::function<void(int)>& wait) {
  // A busy disk may take a second over one span: the caller is told
  // meanwhile too, and a stop does not wait for the disk. The wait holds a
  // descriptor of its own, which it closes, however long it runs on alone
  // after a stop.
  const int own = ::dup(descriptor);
  if (own < 0) {
    wait(descriptor);
    return true;
  }
  return callWhilePollingOrLeave(
      [own, wait] {
        wait(own);
        ::close(own);
      },
      betweenSpans, {}, [] { return true; });
}

void TextOutputFile::_write(const char* data, size_t length) {
  for (size_t done = 0; _ok && done < length;) {
    if (_goesOn && !_goesOn()) {
      _ok = false;
      return;
    }
    const size_t span = std::min(length - done, kWriteSpanBytes);
    _ok = _file.write(data + done, qint64(span)) == qint64(span);
    done += span;
    _startWriteBack();
  }
}

void TextOutputFile::_startWriteBack() {
  // The disk takes each span as soon as it is whole, while the rest is
  // still being made, so that the commit finds little left to wait for.
  // Asking starts the writes and waits for none of them.
  const int descriptor = _file.handle();
  const qint64 size = _file.pos();
  if (descriptor < 0 || size - _writeBackStart < kSyncSpanBytes) {
    return;
  }
  ::sync_file_range(descriptor, _writeBackStart, size - _writeBackStart, SYNC_FILE_RANGE_WRITE);
  _writeBackStart = size;
}

}  // namespace quor
