/*
 * A slice is a pointer and length into text, plus a flag telling whether a NUL follows and an
 * optional owner on which it holds one reference. Constructing from raw bytes or std::string
 * copies them into a new KivoString, whereas substrings, trims and copies share the existing owner
 * and only move the bounds. Slices from makeUnowned hold no reference, so their bytes must outlive
 * them and everything cut from them. The flag decides whether c_str() can hand out the pointer
 * directly or must first copy. Searches report positions as byte offsets, not code points.
 */
#include "string/string_slice.h"

#include <cstdio>
#include <cstring>

#include "string/find_bytes.h"
#include "string/string_slice_splitter.h"
#include "string/string_slice_tokenizer.h"
#include "string/utf8.h"

namespace kivo {
// The common target for empty text; it is never written to or freed, even where a const_cast lets
// a string point at it.
const char kEmptyText[1] = {'\0'};
}

StringSlice::StringSlice(const char* text) {
  _adoptCopy(text, std::strlen(text));
}

StringSlice::StringSlice(const char* bytes, size_t length) {
  _adoptCopy(bytes, length);
}

StringSlice::StringSlice(const std::string& text) {
  _adoptCopy(text.data(), text.size());
}

// Takes a reference of its own, so the caller keeps the one it had. The string must be non-null
// and already terminated, as the flag is set without looking at the bytes.
StringSlice::StringSlice(KivoString* string)
    : _data(string->data()), _length(string->length()), _nulTerminated(true), _owner(string) {
  _owner->retain();
}

StringSlice::StringSlice(const StringSlice& other)
    : _data(other._data),
      _length(other._length),
      _nulTerminated(other._nulTerminated),
      _owner(other._owner) {
  if (_owner)
    _owner->retain();
}

StringSlice::StringSlice(StringSlice&& other) noexcept
    : _data(other._data),
      _length(other._length),
      _nulTerminated(other._nulTerminated),
      _owner(other._owner) {
  // The reference moved over without a retain, so the source must forget its owner or its
  // destructor would release it a second time.
  other._data = nullptr;
  other._length = 0;
  other._nulTerminated = false;
  other._owner = nullptr;
}

StringSlice::~StringSlice() {
  if (_owner)
    _owner->release();
}

StringSlice& StringSlice::operator=(const StringSlice& other) {
  // Retaining before the release keeps self-assignment sound: when both sides share the last
  // reference, releasing first would destroy the text still being assigned.
  if (other._owner)
    other._owner->retain();
  KivoString* old = _owner;
  _data = other._data;
  _length = other._length;
  _nulTerminated = other._nulTerminated;
  _owner = other._owner;
  if (old)
    old->release();
  return *this;
}

StringSlice& StringSlice::operator=(StringSlice&& other) noexcept {
  // Without this check, a self-move would clear the slice's own fields and then release its text.
  if (this == &other)
    return *this;
  KivoString* old = _owner;
  _data = other._data;
  _length = other._length;
  _nulTerminated = other._nulTerminated;
  _owner = other._owner;
  other._data = nullptr;
  other._length = 0;
  other._nulTerminated = false;
  other._owner = nullptr;
  if (old)
    old->release();
  return *this;
}

StringSlice& StringSlice::operator=(const std::string& text) {
  return *this = StringSlice(text);
}

void StringSlice::_adoptCopy(const char* bytes, size_t length) {
  sp<KivoString> copy = KivoString::makeWithBytes(bytes, length);
  if (!copy)
    return;  // longer than a slice can describe: stays empty
  // detach() hands over the reference held by the smart pointer, so no retain is needed; the
  // destructor gives it back.
  _owner = copy.detach();
  _data = _owner->data();
  _length = _owner->length();
  _nulTerminated = true;
}

// Neither copies nor retains. The caller vouches for the lifetime of the bytes and for
// nulTerminated, which c_str() relies on.
StringSlice StringSlice::makeUnowned(const char* bytes, int32_t length, bool nulTerminated) {
  StringSlice slice;
  slice._data = bytes;
  slice._length = length;
  slice._nulTerminated = nulTerminated;
  return slice;
}

StringSlice StringSlice::makeWithFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringSlice slice = makeWithFormatV(format, args);
  va_end(args);
  return slice;
}

StringSlice StringSlice::makeWithFormatV(const char* format, va_list args) {
  sp<KivoString> string = KivoString::makeWithFormatV(format, args);
  return string ? StringSlice(string) : StringSlice();
}

const char* StringSlice::c_str() {
  // A slice over a string made empty and never filled has no data yet is
  // marked terminated; it still reads as the empty text.
  if (!_data)
    return kivo::kEmptyText;
  if (_nulTerminated)
    return _data;
  *this = StringSlice(_data, size_t(_length));
  return _data;
}

// Orders by unsigned byte value, and a prefix sorts before the longer text: "ab" against "abc"
// gives -1. The result is normalised to -1, 0 or 1.
int StringSlice::compare(const StringSlice& other) const {
  const int32_t common = _length < other._length ? _length : other._length;
  if (common > 0) {
    const int order = std::memcmp(_data, other._data, size_t(common));
    if (order != 0)
      return order < 0 ? -1 : 1;
  }
  if (_length == other._length)
    return 0;
  return _length < other._length ? -1 : 1;
}

// Does no range checks: start and length must lie within the slice. The piece shares the owner,
// and it stays marked as terminated only when it ends where this slice ends; "hel" cut from
// "hello" is followed by 'l', not a NUL.
StringSlice StringSlice::substring(int start, int length) const {
  StringSlice piece(*this);
  piece._data = _data + start;
  piece._length = length;
  piece._nulTerminated = _nulTerminated && start + length == _length;
  return piece;
}

StringSlice StringSlice::substringFrom(int start) const {
  // A negative start counts from the end: -2 on a slice of 5 becomes 3 and leaves 2 bytes. It must
  // not reach back past the beginning.
  if (start < 0)
    start = _length + start;
  // The copied termination flag stays right because a suffix keeps the same end.
  StringSlice piece(*this);
  piece._data = _data + start;
  piece._length = _length - start;
  return piece;
}

StringSlice StringSlice::_piece(int start, int length) const {
  StringSlice piece = substring(start, length);
  // Cleared even when the piece reaches the end of a terminated slice, so c_str() on a piece with
  // data makes a copy.
  piece._nulTerminated = false;
  return piece;
}

namespace {

// Only A to Z change; bytes of multi-byte UTF-8 sequences pass through, so accented letters match
// only when their bytes are identical.
char asciiLower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte;
}

bool isBlank(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

}  // namespace

bool StringSlice::equalsIgnoringCase(const StringSlice& other) const {
  if (_length != other._length)
    return false;
  for (int32_t i = 0; i < _length; ++i) {
    if (asciiLower(_data[i]) != asciiLower(other._data[i]))
      return false;
  }
  return true;
}

int StringSlice::count(const StringSlice& needle) const {
  if (needle._length > _length)
    return 0;
  // An empty needle fits before each byte and at the end, so a text of 3 bytes counts 4.
  if (needle._length == 0)
    return _length + 1;
  int found = 0;
  const int32_t lastStart = _length - needle._length;
  // Advances one byte even after a match, so overlapping occurrences count: "aa" is found twice in
  // "aaa".
  for (int32_t i = 0; i <= lastStart; ++i) {
    if (_data[i] == needle._data[0] &&
        std::memcmp(_data + i, needle._data, size_t(needle._length)) == 0)
      ++found;
  }
  return found;
}

kivo::Range StringSlice::find(int start, const StringSlice& needle) const {
  if (start < 0)
    start = 0;
  if (start >= _length)
    return kivo::Range{};
  const char* end = _data + _length;
  // The end pointer doubles as the "not found" answer. Unlike count(), which compares all bytes
  // with memcmp, this search follows the NUL rule of findBytes.
  const char* match = kivo::findBytes(_data + start, end, needle._data, size_t(needle._length));
  if (match == end)
    return kivo::Range{};
  return kivo::Range{int32_t(match - _data), needle._length};
}

kivo::Range StringSlice::findCodePoint(int start, uint32_t codePoint) const {
  if (start < 0)
    start = 0;
  const char* end = _data + _length;
  // A start beyond the text is clamped to its end, so the loop does not run and the empty range is
  // returned.
  for (const char* cursor = _data + (start < _length ? start : _length); cursor < end;) {
    uint32_t value = 0;
    const char* after = kivo::utf8Next(cursor, size_t(end - cursor), &value);
    if (!after) {
      ++cursor;  // not a code point: step over the byte and resynchronise
      continue;
    }
    if (value == codePoint)
      return kivo::Range{int32_t(cursor - _data), int32_t(after - cursor)};
    cursor = after;
  }
  return kivo::Range{};
}

// Consumes the code point by moving the front of this slice forward; the end stays put, so the
// termination flag still holds. On empty or undecodable text it returns false and leaves the slice
// and both outputs untouched, so a caller that wants to go on must skip the byte itself. Either
// output may be null.
bool StringSlice::nextCodePoint(uint32_t* codePoint, int* byteLength) {
  if (_length == 0)
    return false;
  uint32_t value = 0;
  const char* after = kivo::utf8Next(_data, size_t(_length), &value);
  if (!after)
    return false;
  const auto consumed = int32_t(after - _data);
  _data = after;
  _length -= consumed;
  if (codePoint)
    *codePoint = value;
  if (byteLength)
    *byteLength = consumed;
  return true;
}

int StringSlice::lastIndexOf(char byte) const {
  for (int32_t i = _length - 1; i >= 0; --i) {
    if (_data[i] == byte)
      return i;
  }
  return -1;
}

int StringSlice::lastIndexWhere(bool (*predicate)(char)) const {
  for (int32_t i = _length - 1; i >= 0; --i) {
    if (predicate(_data[i]))
      return i;
  }
  return -1;
}

StringSlice StringSlice::trimmed() const {
  int32_t first = 0;
  while (first < _length && isBlank(_data[first]))
    ++first;
  if (first == _length)
    return makeUnowned(kivo::kEmptyText, 0, true);
  int32_t last = _length;
  // Needs no lower bound: the byte at first is known not to be blank, so the scan stops there at
  // the latest. For " a b " first is 1 and last ends at 4, giving the 3 bytes "a b".
  while (isBlank(_data[last - 1]))
    --last;
  return substring(first, last - first);
}

StringSlice StringSlice::trimmedLeft() const {
  int32_t first = 0;
  while (first < _length && isBlank(_data[first]))
    ++first;
  return substringFrom(first);
}

StringSlice StringSlice::trimmedRight() const {
  int32_t last = _length;
  while (last > 0 && isBlank(_data[last - 1]))
    --last;
  return substring(0, last);
}

std::vector<StringSlice> StringSlice::split(const StringSlice& separator) const {
  std::vector<StringSlice> pieces;
  StringSliceSplitter splitter(*this, separator);
  StringSlice piece;
  while (splitter.next(&piece))
    pieces.push_back(piece);
  return pieces;
}

int StringSlice::splitInto(const StringSlice& separator, StringSlice* out, int maxCount) const {
  if (maxCount <= 0)
    return 0;
  StringSliceSplitter splitter(*this, separator);
  int written = 0;
  // The limit is tested first, so next() never receives a slot past the end of out. Pieces beyond
  // maxCount are not reported.
  while (written < maxCount && splitter.next(&out[written]))
    ++written;
  return written;
}

std::vector<StringSlice> StringSlice::tokenize(const StringSlice& delimiters) const {
  std::vector<StringSlice> tokens;
  StringSliceTokenizer tokenizer(*this, delimiters);
  StringSlice token;
  while (tokenizer.next(&token))
    tokens.push_back(token);
  return tokens;
}

// Builds a new string from the head, the replacement and the tail. Replacing {1, 3} in "hello"
// with "XY" needs 5 - 3 + 2 = 4 bytes, copies a tail of 1 and gives "hXYo". A negative location
// returns the slice unchanged, and one past the end appends.
StringSlice StringSlice::replaced(kivo::Range range, const StringSlice& replacement) const {
  if (range.location < 0)
    return *this;
  // Kept inside the slice so that a careless range never reads past it.
  const int32_t location = range.location < _length ? range.location : _length;
  int32_t removed = range.length < 0 ? 0 : range.length;
  // Comparing with what remains, rather than adding location and length, avoids overflow for a
  // huge range length.
  if (removed > _length - location)
    removed = _length - location;
  const size_t total = size_t(_length - removed) + size_t(replacement._length);
  char* bytes = nullptr;
  sp<KivoString> string = KivoString::makeWithCapacity(total, &bytes);
  if (!string)
    return StringSlice();
  const int32_t tail = _length - location - removed;
  if (location > 0)
    std::memcpy(bytes, _data, size_t(location));
  if (replacement._length > 0)
    std::memcpy(bytes + location, replacement._data, size_t(replacement._length));
  if (tail > 0)
    std::memcpy(bytes + location + replacement._length, _data + location + removed, size_t(tail));
  bytes[total] = '\0';
  return StringSlice(string);
}

StringSlice StringSlice::join(const std::vector<StringSlice>& items) const {
  return join(items.data(), items.size());
}

// This slice is the separator, so ", " joining "a" and "bc" gives "a, bc". A total too long for
// int32_t comes back as empty text.
StringSlice StringSlice::join(const StringSlice* items, size_t count) const {
  return StringSlice(KivoString::makeByJoining(items, count, *this));
}
