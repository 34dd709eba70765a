#pragma once
// KivoData: an immutable byte blob. A copied blob keeps its bytes inline in
// its own block, right behind the object; an adopted blob owns a separate
// malloc block and frees it when destroyed.

#include <cstddef>
#include <cstdint>

#include "object/kivo_object.h"
#include "string/string_slice.h"

class KivoData : public KivoObject {
 public:
  // An inline copy of the bytes.
  static sp<KivoData> makeWithBytes(const void* bytes, size_t length);
  // Takes ownership of a malloc block of `length` bytes.
  static sp<KivoData> makeWithBytesNoCopy(void* heapBytes, size_t length);
  // The whole file; an empty file gives an empty blob. Null when the file
  // cannot be opened, its size cannot be measured (2 GiB or more) or it
  // cannot be read completely; nothing is logged.
  static sp<KivoData> makeWithContentsOfFile(StringSlice path);

  int64_t length() const { return _length; }
  const uint8_t* bytes() const { return _bytes; }

  ~KivoData() override;

 private:
  KivoData(uint8_t* bytes, int64_t length, bool ownsBytes)
      : _length(length), _bytes(bytes), _ownsBytes(ownsBytes) {}

  int64_t _length;
  uint8_t* _bytes;
  bool _ownsBytes;
};
