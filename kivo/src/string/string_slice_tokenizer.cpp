/*
 * Finds a token with two scans of one cursor, first over delimiters, then over the token's bytes;
 * the next call resumes at the delimiter that ended it.
 */
#include "string/string_slice_tokenizer.h"

#include <cstring>

StringSliceTokenizer::StringSliceTokenizer(const StringSlice& text, const StringSlice& delimiters)
    : _text(text),
      _delimiters(delimiters),
      _begin(text.data()),
      _end(text.data() + text.length()),
      _cursor(text.data()) {}

bool StringSliceTokenizer::_isDelimiter(char byte) const {
  // The length test keeps an empty set, whose data may be null, away from memchr; with such a set
  // a non-empty text is one token.
  return _delimiters.length() > 0 &&
         std::memchr(_delimiters.data(), byte, size_t(_delimiters.length())) != nullptr;
}

bool StringSliceTokenizer::next(StringSlice* token, kivo::Range* where) {
  while (_cursor < _end && _isDelimiter(*_cursor))
    ++_cursor;
  if (_cursor == _end)
    return false;
  const char* start = _cursor;
  while (_cursor < _end && !_isDelimiter(*_cursor))
    ++_cursor;
  const auto location = int32_t(start - _begin);
  const auto length = int32_t(_cursor - start);
  if (token)
    *token = _text._piece(location, length);
  if (where)
    *where = kivo::Range{location, length};
  return true;
}
