#pragma once
// quor::FileReader: a file opened for reading by position only (pread), so
// that readers on several threads, or several readers of one file, each
// keep their own without sharing a file offset. Opening does not wait for
// the writer of a pipe; what is read is the caller's to check.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/bag_chunk_records.h"

namespace quor {

class FileReader {
 public:
  FileReader() = default;
  ~FileReader() {
    if (_fd >= 0) {
      ::close(_fd);
    }
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool open(const std::string& path) {
    _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return _fd >= 0;
  }
  int descriptor() const { return _fd; }

  bool readAt(uint64_t position, void* out, size_t size) const {
    return readFileAt(_fd, position, out, size);
  }

 private:
  int _fd = -1;
};

}  // namespace quor
