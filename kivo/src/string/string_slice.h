#pragma once
// StringSlice: a view of bytes with an optional owning reference to the
// KivoString that holds them. Slices made from outside text copy it;
// sub-slices (substring, split pieces, tokens, trimmed forms) share the
// owner and never copy. Lengths and positions are byte counts.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "object/some.h"
#include "string/kivo_string.h"

namespace kivo {

// Location and length of a match; {-1, 0} when nothing was found.
struct Range {
  int32_t location = -1;
  int32_t length = 0;
  bool found() const { return location >= 0; }
};
inline bool operator==(const Range& a, const Range& b) {
  return a.location == b.location && a.length == b.length;
}

// The static empty text: a NUL in static storage.
extern const char kEmptyText[1];

}  // namespace kivo

class StringSlice {
 public:
  StringSlice() = default;
  StringSlice(const char* text);  // copies strlen(text) bytes; text not null
  StringSlice(const char* bytes, size_t length);
  StringSlice(const std::string& text);
  StringSlice(KivoString* string);  // the whole string; not null
  StringSlice(const sp<KivoString>& string) : StringSlice(string.get()) {}
  StringSlice(const StringSlice& other);
  StringSlice(StringSlice&& other) noexcept;
  ~StringSlice();
  StringSlice& operator=(const StringSlice& other);
  StringSlice& operator=(StringSlice&& other) noexcept;
  StringSlice& operator=(const std::string& text);

  // Wraps caller text without copying or owning it, for immediate use.
  static StringSlice makeUnowned(const char* bytes, int32_t length, bool nulTerminated);
  static StringSlice makeWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static StringSlice makeWithFormatV(const char* format, va_list args);
  // A slice over a new NUL-terminated copy of the whole file; absent when
  // the file cannot be read.
  static Some<StringSlice> makeWithContentsOfFile(StringSlice path);

  const char* data() const { return _data; }
  int32_t length() const { return _length; }
  bool isEmpty() const { return _length == 0; }
  bool nulTerminated() const { return _nulTerminated; }
  KivoString* owner() const { return _owner; }

  // A NUL-terminated text; copies at most once, the copy then replaces the slice.
  const char* c_str();
  std::string toStdString() const { return std::string(_data ? _data : "", size_t(_length)); }

  // memcmp order; on a common prefix the shorter slice sorts first.
  int compare(const StringSlice& other) const;
  bool equals(const StringSlice& other) const { return compare(other) == 0; }

  // ASCII letters compare without case; every other byte exactly.
  bool equalsIgnoringCase(const StringSlice& other) const;

  // Start positions of the needle's bytes, overlapping ones included; an
  // empty needle counts length + 1.
  int count(const StringSlice& needle) const;
  // First occurrence at or after byte start (a negative start searches from
  // 0); {-1, 0} when absent, also when start is at or past the end. An empty
  // needle is found at start with length 0. A NUL byte that the needle and
  // the text share at the same position ends the comparison as a match.
  kivo::Range find(int start, const StringSlice& needle) const;
  // Byte range (length 1 to 4) of the first UTF-8 sequence at or after start
  // that decodes to codePoint; {-1, 0} when absent. Invalid or cut-short
  // sequences are skipped one byte at a time and never match.
  kivo::Range findCodePoint(int start, uint32_t codePoint) const;
  // Consumes one code point from the front (data and length move) and gives
  // its byte length when byteLength is not null. False, with the slice
  // unchanged, when it is empty or starts with an invalid or cut-short
  // sequence.
  bool nextCodePoint(uint32_t* codePoint, int* byteLength = nullptr);
  // Last index holding the byte, or -1.
  int lastIndexOf(char byte) const;
  // Last index whose byte satisfies the predicate, or -1.
  int lastIndexWhere(bool (*predicate)(char)) const;

  // No bounds checks: start and length must lie inside the slice.
  StringSlice substring(int start, int length) const;
  StringSlice substring(kivo::Range range) const { return substring(range.location, range.length); }
  // A negative start takes the last -start bytes.
  StringSlice substringFrom(int start) const;
  // Blank bytes are tab, line feed, carriage return and space. trimmed()
  // drops them at both ends; an empty or all-blank slice gives the static
  // empty text (no owner, NUL-terminated). trimmedLeft() keeps the
  // NUL-terminated flag; trimmedRight() keeps it only when nothing was cut.
  StringSlice trimmed() const;
  StringSlice trimmedLeft() const;
  StringSlice trimmedRight() const;

  // The pieces between occurrences of the separator (see
  // StringSliceSplitter): "a,b," gives "a", "b", ""; an empty slice gives
  // none; an empty separator gives the whole slice as one piece.
  std::vector<StringSlice> split(const StringSlice& separator) const;
  // The first pieces of split(), at most maxCount, written to out; returns
  // how many (0 when maxCount <= 0).
  int splitInto(const StringSlice& separator, StringSlice* out, int maxCount) const;
  // The non-empty runs of bytes outside the delimiter set (see
  // StringSliceTokenizer).
  std::vector<StringSlice> tokenize(const StringSlice& delimiters) const;
  // A new NUL-terminated string with range replaced; a range with a negative
  // location gives a copy of this slice. A range reaching past the end is
  // cut at the end.
  StringSlice replaced(kivo::Range range, const StringSlice& replacement) const;
  // This slice is the separator.
  StringSlice join(const std::vector<StringSlice>& items) const;
  StringSlice join(const StringSlice* items, size_t count) const;

 private:
  friend class StringSliceSplitter;
  friend class StringSliceTokenizer;

  void _adoptCopy(const char* bytes, size_t length);
  // A sub-slice sharing the owner that is never marked NUL-terminated (split
  // pieces and tokens).
  StringSlice _piece(int start, int length) const;

  const char* _data = nullptr;
  int32_t _length = 0;
  bool _nulTerminated = false;
  KivoString* _owner = nullptr;
};

inline bool operator==(const StringSlice& a, const StringSlice& b) {
  return a.compare(b) == 0;
}
inline bool operator!=(const StringSlice& a, const StringSlice& b) {
  return a.compare(b) != 0;
}
inline bool operator<(const StringSlice& a, const StringSlice& b) {
  return a.compare(b) < 0;
}
