/*
 * Builds reference-counted strings in two layouts: text placed right behind the object in a single
 * allocation, or a separate malloc block that the destructor frees. The copying and formatting
 * factories go through _makeInline, while the joining ones start from an empty string and fill it
 * in before anyone else can see it. Lengths are held as int32_t, so each path checks a larger size
 * before narrowing it. A string can also point at no data or at the shared empty text, and neither
 * is freed.
 */
#include "string/kivo_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "string/string_slice.h"

// One block holds the object, then length bytes, then room for a NUL. The bytes are left unset, so
// the caller must write the text and its terminator before the string is read. Passing false for
// ownership keeps the destructor from freeing memory that belongs to the object's own block.
// Returns null when the length exceeds int32_t.
sp<KivoString> KivoString::_makeInline(size_t length, char** writable) {
  if (length > size_t(std::numeric_limits<int32_t>::max()))
    return sp<KivoString>();
  void* place = KivoObject::allocate(sizeof(KivoString) + length + 1, false);
  char* bytes = static_cast<char*>(place) + sizeof(KivoString);
  auto* string = new (place) KivoString(bytes, int32_t(length), false);
  if (writable)
    *writable = bytes;
  return sp<KivoString>::adopt(string);
}

sp<KivoString> KivoString::makeEmpty() {
  return sp<KivoString>::adopt(new (KivoObject::allocate(sizeof(KivoString), false))
                                   KivoString(nullptr, 0, false));
}

sp<KivoString> KivoString::makeWithBytes(const void* bytes, size_t length) {
  char* target = nullptr;
  sp<KivoString> string = _makeInline(length, &target);
  if (!string)
    return string;
  if (length)
    std::memcpy(target, bytes, length);
  target[length] = '\0';
  return string;
}

sp<KivoString> KivoString::makeWithCapacity(size_t length, char** writable) {
  return _makeInline(length, writable);
}

sp<KivoString> KivoString::makeWithStringSlice(const StringSlice& slice) {
  // A slice as long as its owner must cover the whole of it, so sharing the owner saves a copy; a
  // shorter slice or one without an owner is copied.
  KivoString* owner = slice.owner();
  if (owner && owner->length() == slice.length())
    return sp<KivoString>::share(owner);
  return makeWithBytes(slice.data(), size_t(slice.length()));
}

sp<KivoString> KivoString::makeWithFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sp<KivoString> string = makeWithFormatV(format, args);
  va_end(args);
  return string;
}

sp<KivoString> KivoString::makeWithFormatV(const char* format, va_list args) {
  va_list measure;
  // The first vsnprintf consumes its argument list, so measuring works on a copy and leaves args
  // intact for the second pass that writes the text.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0)
    return sp<KivoString>();
  char* target = nullptr;
  sp<KivoString> string = _makeInline(size_t(length), &target);
  if (string)
    std::vsnprintf(target, size_t(length) + 1, format, args);
  return string;
}

sp<KivoString> KivoString::makeByAdopting(char* heapText, size_t length) {
  // Ownership passes to this call even when it fails: a text that is too long is freed here, so
  // the caller must not free it again.
  if (length > size_t(std::numeric_limits<int32_t>::max())) {
    std::free(heapText);
    return sp<KivoString>();
  }
  return sp<KivoString>::adopt(new (KivoObject::allocate(sizeof(KivoString), false))
                                   KivoString(heapText, int32_t(length), true));
}

sp<KivoString> KivoString::makeByJoining(const std::vector<StringSlice>& items,
                                         const StringSlice& separator) {
  return makeByJoining(items.data(), items.size(), separator);
}

sp<KivoString> KivoString::makeByJoining(const StringSlice* items, size_t count,
                                         const StringSlice& separator) {
  sp<KivoString> string = makeEmpty();
  string->_initByJoining(items, count, separator);
  return string;
}

sp<KivoString> KivoString::makeByJoiningStrings(const std::vector<sp<KivoString>>& items,
                                                const StringSlice& separator) {
  sp<KivoString> string = makeEmpty();
  string->_initByJoiningStrings(items, separator);
  return string;
}

// Expects a string fresh from makeEmpty, since the old _data is overwritten without being freed.
// No items, or a total beyond int32_t, leave it as the shared empty text with _ownsData still
// false.
void KivoString::_initByJoining(const StringSlice* items, size_t count,
                                const StringSlice& separator) {
  if (count == 0) {
    _data = const_cast<char*>(kivo::kEmptyText);
    return;
  }
  // Separators stand only between items: "a" and "bc" joined by ", " need 2 * 1 + 3 = 5 bytes,
  // plus one for the NUL. With a count of 0 the subtraction would wrap, hence the early return
  // above.
  size_t total = size_t(separator.length()) * (count - 1);
  for (size_t i = 0; i < count; ++i)
    total += size_t(items[i].length());
  if (total > size_t(std::numeric_limits<int32_t>::max())) {
    _data = const_cast<char*>(kivo::kEmptyText);
    return;
  }
  char* block = static_cast<char*>(std::malloc(total + 1));
  if (!block)
    std::abort();
  char* cursor = block;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && separator.length()) {
      std::memcpy(cursor, separator.data(), size_t(separator.length()));
      cursor += separator.length();
    }
    // Empty slices may carry a null data pointer, which memcpy must not be given.
    if (items[i].length()) {
      std::memcpy(cursor, items[i].data(), size_t(items[i].length()));
      cursor += items[i].length();
    }
  }
  *cursor = '\0';
  _data = block;
  _length = int32_t(total);
  _ownsData = true;
}

void KivoString::_initByJoiningStrings(const std::vector<sp<KivoString>>& items,
                                       const StringSlice& separator) {
  std::vector<StringSlice> slices;
  slices.reserve(items.size());
  // Each slice retains its string until the join is done. Entries must not be null, because the
  // slice constructor reads the string at once.
  for (const sp<KivoString>& item : items)
    slices.emplace_back(item.get());
  _initByJoining(slices.data(), slices.size(), separator);
}

StringSlice KivoString::describe() const {
  return StringSlice(const_cast<KivoString*>(this));
}

bool KivoString::isEqual(const KivoObject* other) const {
  if (other == this)
    return true;
  // A null other also yields null here, so the typeid below never dereferences it. The typeid test
  // then demands exactly KivoString, which makes an object of a derived class unequal even with
  // the same bytes.
  auto* string = dynamic_cast<const KivoString*>(other);
  if (!string || typeid(*other) != typeid(KivoString))
    return false;
  if (string->_length != _length)
    return false;
  return _length == 0 || std::memcmp(string->_data, _data, size_t(_length)) == 0;
}

KivoString::~KivoString() {
  if (_ownsData)
    std::free(_data);
}
