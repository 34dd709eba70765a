/*
 * Builds blobs whose bytes sit either right behind the object or in an adopted malloc block; one
 * flag tells the destructor which.
 */
#include "data/kivo_data.h"

#include <cstdlib>
#include <cstring>

sp<KivoData> KivoData::makeWithBytes(const void* bytes, size_t length) {
  void* place = KivoObject::allocate(sizeof(KivoData) + length, false);
  uint8_t* inline_bytes = static_cast<uint8_t*>(place) + sizeof(KivoData);
  // Skipped for zero length, so bytes may then be null, which memcpy does not allow.
  if (length)
    std::memcpy(inline_bytes, bytes, length);
  return sp<KivoData>::adopt(new (place) KivoData(inline_bytes, int64_t(length), false));
}

sp<KivoData> KivoData::makeWithBytesNoCopy(void* heapBytes, size_t length) {
  return sp<KivoData>::adopt(new (KivoObject::allocate(sizeof(KivoData), false))
                                 KivoData(static_cast<uint8_t*>(heapBytes), int64_t(length), true));
}

KivoData::~KivoData() {
  if (_ownsBytes)
    std::free(_bytes);
}
