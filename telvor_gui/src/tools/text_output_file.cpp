#include "tools/text_output_file.h"

#include <fcntl.h>

#include <QString>
#include <algorithm>

namespace quor {
namespace {

constexpr size_t kBlockBytes = size_t(1) << 20;
// A piece this long costs less written as it is than copied into a block.
constexpr size_t kWholePieceBytes = size_t(64) << 10;
// What a slow disk takes in about a tenth of a second.
constexpr qint64 kSyncSpanBytes = qint64(8) << 20;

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
  // QSaveFile's commit syncs the whole file in one call; what is already on
  // the disk costs it nothing.
  const int descriptor = _file.handle();
  const qint64 size = _file.size();
  for (qint64 start = 0; betweenSpans && descriptor >= 0 && start < size; start += kSyncSpanBytes) {
    ::sync_file_range(
        descriptor, start, std::min(kSyncSpanBytes, size - start),
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    if (!betweenSpans()) {
      return false;
    }
  }
  return _file.commit();
}

void TextOutputFile::_write(const char* data, size_t length) {
  if (_ok && length > 0) {
    _ok = _file.write(data, qint64(length)) == qint64(length);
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
