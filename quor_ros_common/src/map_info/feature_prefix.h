#pragma once
// The first features of a map-info document, for a view that shows a
// bounded number of them. The document ({"name", "uid", "overlays":
// {"features": [...]}}, as quor::MapInfo reads it) may be as long as the
// message that carries it, hundreds of megabytes; parsed whole it takes
// about ten times its size in JSON values before a single feature is read.
// mapFeaturePrefix walks the text once without building any value, counts
// the elements of the "features" array of "overlays" and notes the later
// elements to leave out, so that the parser reads the first ones only.
//
// The walk reads the text as the program's parser does (jansson, through
// JsonNode, with no flags): the same tokens, escapes and UTF-8, the same
// integer range and real overflow, the same nesting limit, a NUL byte
// skipped where jansson skips it (right after a number or a literal), and
// member names compared after their escapes are decoded. Where an object
// names a member twice the parser keeps the last value, and so does the
// count; every "features" array of every "overlays" is cut all the same,
// so that none is parsed whole. A text the parser would refuse anywhere,
// also past the features kept, is never called sound.
//
// Offsets are bytes of the text. No state; any thread.

#include <cstddef>
#include <string>
#include <vector>

namespace kivo {
class WorkProgress;
}  // namespace kivo

namespace quor {

// A stretch [begin, end) of a text, in bytes.
struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
};

struct MapFeaturePrefix {
  // True when the parser takes the whole text.
  bool sound = false;
  // True when the progress asked the walk to stop; nothing else is set.
  bool cancelled = false;
  // Sound texts only: the elements of the "features" array the parser
  // keeps under the "overlays" it keeps (0 without one), and how many of
  // the first of them the text without `leftOut` holds.
  size_t features = 0;
  size_t kept = 0;
  // The stretches to leave out, in order. For a sound text: the features
  // after the first `maxFeatures` of each array, so that what is left is
  // the same document cut. For a text the parser refuses: whole features
  // before the fault, so that the parser meets the same fault, in the same
  // words, without building every feature before it (placeInWhole says
  // where it lies in the whole text).
  std::vector<TextSpan> leftOut;
  // Sound texts only: the value of the "overlays" member the parser keeps
  // (empty when there is none), and whether it is an object or an array.
  TextSpan overlays;
  bool overlaysIsContainer = false;
  // Sound texts walked by mapFeatureSpans: where each element of the
  // "features" array the parser keeps lies, in order (`features` of them).
  std::vector<TextSpan> featureSpans;
};

// Walks the `size` bytes at `text`. With a progress, reports bytes walked
// now and then and stops when it is asked to.
MapFeaturePrefix mapFeaturePrefix(const char* text, size_t size, size_t maxFeatures,
                                  kivo::WorkProgress* progress = nullptr);
// The same walk, noting also where each kept feature lies, so that a reader
// can parse the features one by one beside the document cut of them all.
MapFeaturePrefix mapFeatureSpans(const char* text, size_t size, size_t maxFeatures);

// The text without the stretches `leftOut` (ordered, not overlapping).
std::string textWithout(const char* text, size_t size, const std::vector<TextSpan>& leftOut);

// Where the parser stopped, as jansson counts: line from 1, column in
// characters of that line, position in bytes read (a NUL byte it skipped
// is not counted).
struct JsonPlace {
  int line = 0;
  int column = 0;
  size_t position = 0;
};

// The place in the whole text of a fault the parser met at `inCut` in the
// text without `leftOut` (a walk's stretches, all before the fault).
JsonPlace placeInWhole(const char* text, const std::vector<TextSpan>& leftOut, JsonPlace inCut);

}  // namespace quor
