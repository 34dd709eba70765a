/*
 * Cuts a text with one cursor: a piece runs from the cursor to the next separator, which the
 * cursor then jumps over.
 */
#include "string/string_slice_splitter.h"

#include "string/find_bytes.h"

StringSliceSplitter::StringSliceSplitter(const StringSlice& text, const StringSlice& separator)
    : _text(text),
      _separator(separator),
      _begin(text.data()),
      _end(text.data() + text.length()),
      _cursor(text.data()) {}

bool StringSliceSplitter::next(StringSlice* piece, kivo::Range* where) {
  if (_cursor == _end && !_pendingEmptyTail)
    return false;
  const char* match = _end;
  if (_separator.length() > 0)
    match = kivo::findBytes(_cursor, _end, _separator.data(), size_t(_separator.length()));
  const auto location = int32_t(_cursor - _begin);
  const auto length = int32_t(match - _cursor);
  if (match != _end) {
    _cursor = match + _separator.length();
    // A separator that ends the text leaves the cursor at the end, so this flag buys one more
    // call: "a," gives "a", then an empty piece at location 2.
    _pendingEmptyTail = true;
  } else {
    _cursor = _end;
    _pendingEmptyTail = false;
  }
  if (piece)
    *piece = _text._piece(location, length);
  if (where)
    *where = kivo::Range{location, length};
  return true;
}
