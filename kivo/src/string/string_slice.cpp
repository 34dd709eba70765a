#include "string/string_slice.h"

#include <cstdio>
#include <cstring>

namespace kivo {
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
  _owner = copy.detach();
  _data = _owner->data();
  _length = _owner->length();
  _nulTerminated = true;
}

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
  if (_nulTerminated)
    return _data;
  if (!_data)
    return kivo::kEmptyText;
  *this = StringSlice(_data, size_t(_length));
  return _data;
}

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

StringSlice StringSlice::substring(int start, int length) const {
  StringSlice piece(*this);
  piece._data = _data + start;
  piece._length = length;
  piece._nulTerminated = _nulTerminated && start + length == _length;
  return piece;
}

StringSlice StringSlice::substringFrom(int start) const {
  if (start < 0)
    start = _length + start;
  StringSlice piece(*this);
  piece._data = _data + start;
  piece._length = _length - start;
  return piece;
}
