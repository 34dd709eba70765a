#pragma once
// KivoString: an immutable byte string object. Copies keep the bytes inline
// in the object's own block, NUL-terminated; joined and adopted strings own
// a separate heap block. Share it as sp<KivoString> or through StringSlice.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "object/kivo_object.h"

class StringSlice;

class KivoString : public KivoObject {
 public:
  static sp<KivoString> makeEmpty();
  static sp<KivoString> makeWithBytes(const void* bytes, size_t length);
  // An inline area of length + 1 bytes for the caller to fill and terminate.
  static sp<KivoString> makeWithCapacity(size_t length, char** writable);
  // The slice's own owner when the slice covers all of it, otherwise a copy.
  static sp<KivoString> makeWithStringSlice(const StringSlice& slice);
  // printf-style; null when the format is rejected by vsnprintf.
  static sp<KivoString> makeWithFormat(const char* format, ...)
      __attribute__((format(printf, 1, 2)));
  static sp<KivoString> makeWithFormatV(const char* format, va_list args);
  static sp<KivoString> makeByJoining(const std::vector<StringSlice>& items,
                                      const StringSlice& separator);
  static sp<KivoString> makeByJoining(const StringSlice* items, size_t count,
                                      const StringSlice& separator);
  static sp<KivoString> makeByJoiningStrings(const std::vector<sp<KivoString>>& items,
                                             const StringSlice& separator);

  // Takes ownership of a malloc'ed, NUL-terminated text of the given length.
  static sp<KivoString> makeByAdopting(char* heapText, size_t length);

  // The base64 text of the bytes, exactly base64EncodedLength characters.
  static sp<KivoString> makeWithBase64Encoding(const void* bytes, size_t length);
  // The decoded bytes, NUL-terminated; an empty string when the text does
  // not decode (callers test the length).
  static sp<KivoString> makeWithBase64Decoding(const char* text, size_t length);
  static size_t base64EncodedLength(size_t n);
  static size_t base64DecodedLength(const char* text, size_t length);

  const char* data() const { return _data; }
  int32_t length() const { return _length; }

  StringSlice describe() const override;
  bool isEqual(const KivoObject* other) const override;
  ~KivoString() override;

 private:
  KivoString(char* data, int32_t length, bool ownsData)
      : _data(data), _length(length), _ownsData(ownsData) {}
  static sp<KivoString> _makeInline(size_t length, char** writable);
  void _initByJoining(const StringSlice* items, size_t count, const StringSlice& separator);
  void _initByJoiningStrings(const std::vector<sp<KivoString>>& items,
                             const StringSlice& separator);

  char* _data;
  int32_t _length;
  bool _ownsData;
};
