/*
 * Gathers text in memory and hands it to QSaveFile a block at a time. The first short write clears
 * a flag that stays cleared, so append() reports nothing and the failure shows in flush() or
 * commit().
 */
#include "tools/block_file_output.h"

#include <QString>

namespace {

constexpr size_t kBlockBytes = size_t(1) << 20;

}  // namespace

BlockFileOutput::BlockFileOutput(const QString& path) : _file(path) {
  _block.reserve(kBlockBytes + 4096);
}

bool BlockFileOutput::open() {
  return _file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void BlockFileOutput::append(const char* text, size_t length) {
  _block.append(text, length);
  flushFull();
}

void BlockFileOutput::flushFull() {
  if (_block.size() >= kBlockBytes) {
    flush();
  }
}

bool BlockFileOutput::flush() {
  if (_ok && !_block.empty()) {
    _ok = _file.write(_block.data(), qint64(_block.size())) == qint64(_block.size());
  }
  // Emptied after a failure too, so later appends don't grow the block without bound.
  _block.clear();
  return _ok;
}

bool BlockFileOutput::commit() {
  return flush() && _file.commit();
}
