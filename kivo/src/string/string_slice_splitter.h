#pragma once
// StringSliceSplitter: walks the pieces of a slice between occurrences of a
// separator, one piece per call to next(), without copying bytes. Pieces
// share the text's owner (kept alive by the splitter) and are never marked
// NUL-terminated.
//
// "a,b," at "," gives "a", "b" and an empty piece; ",a" gives an empty piece
// and "a"; adjacent separators give empty pieces; an empty text gives none.
// An empty separator gives the whole text as one piece.

#include <cstdint>

#include "string/string_slice.h"

class StringSliceSplitter {
 public:
  // The splitter keeps a reference to the text's and the separator's owners.
  // A separator without owner (caller text wrapped by makeUnowned) must
  // outlive the splitter.
  StringSliceSplitter(const StringSlice& text, const StringSlice& separator);

  // The next piece and, when where is not null, its location and length
  // counted from the text's first byte. False once every piece was given.
  bool next(StringSlice* piece, kivo::Range* where = nullptr);

 private:
  StringSlice _text;
  StringSlice _separator;
  const char* _begin;
  const char* _end;
  const char* _cursor;
  bool _pendingEmptyTail = false;
};
