#pragma once
// StringSliceTokenizer: walks the tokens of a slice, the runs of bytes that
// are not in a delimiter set, one token per call to next(), without copying
// bytes. Runs of delimiters are skipped whole, so no token is ever empty:
// ",,a,,b,," with the set "," gives exactly "a" and "b". Tokens share the
// text's owner (kept alive by the tokenizer) and are never marked
// NUL-terminated. Every byte of the set is a delimiter, a NUL included.

#include <cstdint>

#include "string/string_slice.h"

class StringSliceTokenizer {
 public:
  // The tokenizer keeps a reference to the text's and the set's owners. A
  // set without owner (caller text wrapped by makeUnowned) must outlive it.
  StringSliceTokenizer(const StringSlice& text, const StringSlice& delimiters);

  // The next token and, when where is not null, its location and length
  // counted from the text's first byte. False when no token is left.
  bool next(StringSlice* token, kivo::Range* where = nullptr);

 private:
  bool _isDelimiter(char byte) const;

  StringSlice _text;
  StringSlice _delimiters;
  const char* _begin;
  const char* _end;
  const char* _cursor;
};
