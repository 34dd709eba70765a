#pragma once
// KivoFile: the owner of one stdio stream. The destructor closes a stream
// that is still open. Sizes and positions pass through 32-bit values, so
// files of 2 GiB or more cannot be measured (size reports -1). Failures are
// reported by the results only; nothing is logged.

#include <cstdint>
#include <cstdio>

#include "object/kivo_object.h"
#include "string/string_slice.h"

class KivoFile : public KivoObject {
 public:
  // Open flags, combined with |.
  enum : unsigned {
    kRead = 1,
    kWrite = 2,
    kMustExist = 4,
    // Create the file or cut it to zero length.
    kTruncate = 8,
    // With write: positioned at the end after opening.
    kAppend = 16,
  };
  // Seek origins: any value other than these two seeks from the start.
  enum : int {
    kSeekFromStart = 0,
    kSeekFromCurrent = 1,
    kSeekFromEnd = 3,
  };

  // Opens with the stdio mode the flags select:
  //   must exist + truncate           -> refused
  //   must exist, write               -> "r+b"
  //   must exist, read only           -> "rb"
  //   truncate, read                  -> "w+b"
  //   truncate, write only            -> "wb"
  //   neither, write                  -> "r+b"  (never creates the file)
  //   neither, no write               -> "rb"
  // Must exist or truncate without read or write is refused. Null when the
  // flags are refused or fopen fails.
  static sp<KivoFile> open(StringSlice path, unsigned flags);

  // Closes the stream; later operations see a closed file. False when the
  // stream was already closed or buffered bytes could not be written.
  bool close();
  bool isOpen() const { return _stream != nullptr; }

  // Length in bytes, the position left unchanged; 0 when closed, -1 when it
  // cannot be measured or does not fit in 32 bits.
  int32_t size();
  // Bytes read or written; 0 when closed or length is not positive.
  int read(void* buffer, int length);
  int write(const void* bytes, int length);
  // whence kSeekFromCurrent or kSeekFromEnd, anything else from the start.
  // False when closed or the seek fails.
  bool seek(int whence, int offset);
  // The current position; 0 when closed, -1 when it does not fit in 32 bits.
  int32_t tell();

  ~KivoFile() override;

 private:
  explicit KivoFile(FILE* stream) : _stream(stream) {}

  FILE* _stream;
};
