#pragma once
// The first features of a map-info document, for a view that shows a
// bounded number of them. The document ({"name", "uid", "overlays":
// {"features": [...]}}, as quor::MapInfo reads it) may be as long as the
// message that carries it, hundreds of megabytes; parsed whole it takes
// about ten times its size in JSON values before a single feature is read.
// mapFeaturePrefix walks the text once without building any value, counts
// the elements of the "features" array of "overlays" and, when there are
// more than asked for, gives the same document with the later elements left
// out, to be parsed instead of the whole.
//
// Only the structure is followed (strings with their escapes, nesting);
// member names are compared as written. Where an object names a member twice,
// every "overlays" and "features" found is cut, and the count is that of the
// last, as the parser keeps the last. No state; any thread.

#include <cstddef>
#include <string>

namespace quor {

struct MapFeaturePrefix {
  // False when the text is not a JSON object the walk could follow to its
  // end; the caller then uses the text as it is (the parser says what is
  // wrong with it).
  bool scanned = false;
  // Elements of the "features" array (0 without one), and how many of the
  // first of them `text` keeps.
  size_t features = 0;
  size_t kept = 0;
  // The document with the elements after the first `kept` left out; empty
  // when nothing was left out (the original text is the one to parse).
  std::string text;
};

MapFeaturePrefix mapFeaturePrefix(const char* text, size_t size, size_t maxFeatures);

}  // namespace quor
