#include "tools/text_output_file.h"

#include <QString>

namespace quor {
namespace {

constexpr size_t kBlockBytes = size_t(1) << 20;

}  // namespace

TextOutputFile::TextOutputFile(const QString& path) : _file(path) {
  _block.reserve(kBlockBytes + 4096);
}

bool TextOutputFile::open() {
  return _file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TextOutputFile::append(const char* text, size_t length) {
  if (length >= kBlockBytes) {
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

bool TextOutputFile::commit() {
  return flush() && _file.commit();
}

void TextOutputFile::_write(const char* data, size_t length) {
  if (_ok && length > 0) {
    _ok = _file.write(data, qint64(length)) == qint64(length);
  }
}

}  // namespace quor
