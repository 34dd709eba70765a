/*
 * Wraps one stdio stream: the flags pick the fopen mode, and the other operations work through the
 * stream pointer. Closing sets that pointer to null, and they test it first, so calls on a closed
 * file return 0 or false without reaching stdio.
 */
#include "file/kivo_file.h"

#include <limits>

#include "string/string_slice.h"

namespace {

// The stdio mode for a flag combination, or null when none fits.
const char* modeForFlags(unsigned flags) {
  const bool read = flags & KivoFile::kRead;
  const bool write = flags & KivoFile::kWrite;
  const bool mustExist = flags & KivoFile::kMustExist;
  const bool truncate = flags & KivoFile::kTruncate;
  if (mustExist && truncate)
    return nullptr;
  if (mustExist) {
    if (write)
      return "r+b";
    return read ? "rb" : nullptr;
  }
  if (truncate) {
    if (read)
      return "w+b";
    return write ? "wb" : nullptr;
  }
  return write ? "r+b" : "rb";
}

}  // namespace

sp<KivoFile> KivoFile::open(StringSlice path, unsigned flags) {
  const char* mode = modeForFlags(flags);
  if (!mode)
    return nullptr;
  FILE* stream = std::fopen(path.c_str(), mode);
  if (!stream)
    return nullptr;
  // kAppend sets only the starting position; the mode is not an append mode, so a later seek can
  // move writes elsewhere.
  if ((flags & kWrite) && (flags & kAppend) && std::fseek(stream, 0, SEEK_END) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return sp<KivoFile>::adopt(new (KivoObject::allocate(sizeof(KivoFile), false)) KivoFile(stream));
}

bool KivoFile::close() {
  if (!_stream)
    return false;
  const bool ok = std::fclose(_stream) == 0;
  // Cleared even when fclose fails, because the stream is unusable either way and the destructor
  // must not close it again.
  _stream = nullptr;
  return ok;
}

int32_t KivoFile::size() {
  if (!_stream)
    return 0;
  const long position = std::ftell(_stream);
  if (position < 0 || std::fseek(_stream, 0, SEEK_END) != 0)
    return -1;
  const long end = std::ftell(_stream);
  // Restored before the range check, so a file too large to report keeps its position too.
  std::fseek(_stream, position, SEEK_SET);
  if (end < 0 || end > std::numeric_limits<int32_t>::max())
    return -1;
  return int32_t(end);
}

int KivoFile::read(void* buffer, int length) {
  if (!_stream || length <= 0)
    return 0;
  // A short count can mean end of file or a read error; the result does not tell which.
  return int(std::fread(buffer, 1, size_t(length), _stream));
}

int KivoFile::write(const void* bytes, int length) {
  if (!_stream || length <= 0)
    return 0;
  return int(std::fwrite(bytes, 1, size_t(length), _stream));
}

bool KivoFile::seek(int whence, int offset) {
  if (!_stream)
    return false;
  int origin = SEEK_SET;
  if (whence == kSeekFromCurrent)
    origin = SEEK_CUR;
  else if (whence == kSeekFromEnd)
    origin = SEEK_END;
  return std::fseek(_stream, offset, origin) == 0;
}

int32_t KivoFile::tell() {
  if (!_stream)
    return 0;
  const long position = std::ftell(_stream);
  if (position < 0 || position > std::numeric_limits<int32_t>::max())
    return -1;
  return int32_t(position);
}

KivoFile::~KivoFile() {
  if (_stream)
    std::fclose(_stream);
}
