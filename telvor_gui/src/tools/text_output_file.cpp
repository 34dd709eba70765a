#include "tools/text_output_file.h"

#include <QString>

namespace quor {
namespace {

constexpr size_t kBlockBytes = size_t(1) << 20;

}  // namespace

TextOutputFile::TextOutputFile(const QString& path) : _file(path) {}

bool TextOutputFile::open() {
  return _file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TextOutputFile::append(const char* text, size_t length) {
  if (length >= kBlockBytes) {
    _flush();
    _write(text, length);
    return;
  }
  _block.append(text, length);
  if (_block.size() >= kBlockBytes) {
    _flush();
  }
}

bool TextOutputFile::commit() {
  _flush();
  return _ok && _file.commit();
}

void TextOutputFile::_flush() {
  _write(_block.data(), _block.size());
  _block.clear();
}

void TextOutputFile::_write(const char* data, size_t length) {
  if (_ok && length > 0) {
    _ok = _file.write(data, qint64(length)) == qint64(length);
  }
}

}  // namespace quor
