#include "map_info/feature_prefix.h"

#include <jansson.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "map_info/jansson_lexer.h"

namespace quor {
namespace {

using Token = JanssonLexer::Token;

// What a value is to the map-info reader.
enum class Role {
  other,
  document,  // the top-level object
  overlays,  // the value of the document's member "overlays"
  features,  // the value of the overlays' member "features"
  feature,   // an element of a features array
};

// An object or array being walked.
struct Frame {
  bool object = false;
  Role role = Role::other;
  bool justOpened = true;
  // The role of the value being walked inside this frame.
  Role valueRole = Role::other;
  // Features arrays: elements begun, where the first left-out one began,
  // where the last one begun began, and where the kept ones end.
  size_t count = 0;
  size_t leftOutBegin = 0;
  size_t lastBegin = 0;
  size_t keptEnd = 0;
};

class Walk {
 public:
  Walk(const char* text, size_t size, size_t maxFeatures, kivo::WorkProgress* progress,
       bool withSpans)
      : _lexer(text, size, progress), _maxFeatures(maxFeatures), _withSpans(withSpans) {}

  MapFeaturePrefix run() {
    MapFeaturePrefix result;
    if (_document()) {
      result.sound = true;
      result.features = _features;
      result.kept = std::min(_features, _maxFeatures);
      result.overlays = _overlays;
      result.overlaysIsContainer = _overlaysIsContainer;
      result.featureSpans = std::move(_featureSpans);
    } else if (_lexer.cancelled()) {
      result.cancelled = true;
      return result;
    } else {
      _leaveOutFeaturesBeforeFault();
    }
    result.leftOut = std::move(_leftOut);
    return result;
  }

 private:
  // The document: an object or an array, then the end of the text.
  bool _document() {
    const Token first = _lexer.next();
    if (first != Token::objectOpen && first != Token::arrayOpen) {
      return false;
    }
    if (!_beginValue(first, Role::document)) {
      return false;
    }
    while (!_frames.empty()) {
      Frame& frame = _frames.back();
      const Token closing = frame.object ? Token::objectClose : Token::arrayClose;
      Token token = _lexer.next();
      if (frame.justOpened) {
        frame.justOpened = false;
        if (token == closing) {
          _endContainer();
          continue;
        }
      } else if (token == Token::comma) {
        token = _lexer.next();
      } else if (token == closing) {
        _endContainer();
        continue;
      } else {
        return false;
      }
      if (!(frame.object ? _member(token) : _element(token))) {
        return false;
      }
    }
    return _lexer.next() == Token::end;
  }

  // A member of the innermost object, from its name on.
  bool _member(Token token) {
    if (token != Token::string) {
      return false;
    }
    Frame& frame = _frames.back();
    Role role = Role::other;
    if (frame.role == Role::document && _lexer.stringIs("overlays")) {
      role = Role::overlays;
    } else if (frame.role == Role::overlays && _lexer.stringIs("features")) {
      role = Role::features;
    }
    if (_lexer.next() != Token::colon) {
      return false;
    }
    frame.valueRole = role;
    return _beginValue(_lexer.next(), role);
  }

  // An element of the innermost array.
  bool _element(Token token) {
    if (token == Token::end) {
      return false;
    }
    Frame& frame = _frames.back();
    if (frame.role == Role::features) {
      if (frame.count == _keptBeforeFault()) {
        frame.leftOutBegin = _lexer.tokenBegin();
      }
      frame.lastBegin = _lexer.tokenBegin();
      ++frame.count;
      if (_withSpans) {
        _openSpans.push_back(TextSpan{_lexer.tokenBegin(), _lexer.tokenBegin()});
      }
      frame.valueRole = Role::feature;
    }
    return _beginValue(token, frame.valueRole);
  }

  // The value whose first token is `token`, in the role its place gives.
  // Containers become frames; other values end here.
  bool _beginValue(Token token, Role role) {
    if (_frames.size() >= JSON_PARSER_MAX_DEPTH) {
      return false;
    }
    if (role == Role::overlays || role == Role::features) {
      _featureSpans.clear();
      _openSpans.clear();
    }
    if (role == Role::overlays) {
      // The last "overlays" counts, whatever its value.
      _features = 0;
      _overlays = TextSpan{_lexer.tokenBegin(), _lexer.tokenBegin()};
      _overlaysIsContainer = token == Token::objectOpen || token == Token::arrayOpen;
    } else if (role == Role::features) {
      _features = 0;
    }
    switch (token) {
      case Token::string:
      case Token::scalar:
        _endValue(_lexer.tokenEnd());
        return true;
      case Token::objectOpen:
      case Token::arrayOpen: {
        Frame frame;
        frame.object = token == Token::objectOpen;
        const bool kept = (role == Role::document && frame.object) ||
                          (role == Role::overlays && frame.object) ||
                          (role == Role::features && !frame.object);
        if (!kept) {
          if (!_lexer.skipContainer(frame.object, _frames.size() + 1)) {
            return false;
          }
          _endValue(_lexer.position());
          return true;
        }
        frame.role = role;
        frame.keptEnd = _lexer.position();
        _frames.push_back(frame);
        return true;
      }
      default:
        return false;
    }
  }

  void _endContainer() {
    const Frame frame = _frames.back();
    _frames.pop_back();
    if (frame.role == Role::features) {
      _features = frame.count;
      _featureSpans = std::move(_openSpans);
      _openSpans.clear();
      if (frame.count > _maxFeatures) {
        _leftOut.push_back(TextSpan{frame.keptEnd, _lexer.tokenBegin()});
      }
    }
    _endValue(_lexer.position());
  }

  // A value of the innermost frame ended at `end`.
  void _endValue(size_t end) {
    if (_frames.empty()) {
      return;
    }
    Frame& frame = _frames.back();
    if (frame.valueRole == Role::overlays) {
      _overlays.end = end;
      return;
    }
    if (frame.valueRole != Role::feature) {
      return;
    }
    if (frame.count == _maxFeatures) {
      frame.keptEnd = end;
    }
    if (_withSpans) {
      _openSpans.back().end = end;
    }
  }

  // Features kept before a fault in an open features array: at least one,
  // so that what follows the stretch left out follows a comma, as it did.
  size_t _keptBeforeFault() const { return std::max<size_t>(_maxFeatures, 1); }

  // The text the parser refuses, so that it meets the fault past the
  // features already kept: the features begun after them, but the last
  // (the fault is in it or after it), are left out of an open features
  // array.
  void _leaveOutFeaturesBeforeFault() {
    for (const Frame& frame : _frames) {
      if (frame.role == Role::features && frame.count > _keptBeforeFault() + 1) {
        _leftOut.push_back(TextSpan{frame.leftOutBegin, frame.lastBegin});
      }
    }
  }

  JanssonLexer _lexer;
  size_t _maxFeatures;
  bool _withSpans;
  std::vector<Frame> _frames;
  size_t _features = 0;
  TextSpan _overlays;
  bool _overlaysIsContainer = false;
  std::vector<TextSpan> _leftOut;
  // The elements of the open features array (only one can be open) and of
  // the last one closed.
  std::vector<TextSpan> _openSpans;
  std::vector<TextSpan> _featureSpans;
};

// Characters of [begin, end) after its last line break, as jansson counts
// columns: every byte but UTF-8 continuation bytes, and no NUL byte (the
// only ones in a text the parser read past are those it skipped).
size_t tailColumns(const char* text, size_t begin, size_t end, bool* lineBreak) {
  const void* found = memrchr(text + begin, '\n', end - begin);
  *lineBreak = found != nullptr;
  if (found != nullptr) {
    begin = size_t(static_cast<const char*>(found) - text) + 1;
  }
  size_t columns = 0;
  for (size_t at = begin; at < end; ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    columns += size_t(c != 0) & size_t((c & 0xC0) != 0x80);
  }
  return columns;
}

// Line breaks and NUL bytes of [begin, end), in one pass.
struct ByteCounts {
  size_t lineBreaks = 0;
  size_t nuls = 0;
};
ByteCounts countLineBreaksAndNuls(const char* text, size_t begin, size_t end) {
  ByteCounts counts;
  for (size_t at = begin; at < end; ++at) {
    counts.lineBreaks += size_t(text[at] == '\n');
    counts.nuls += size_t(text[at] == '\0');
  }
  return counts;
}

}  // namespace

MapFeaturePrefix mapFeaturePrefix(const char* text, size_t size, size_t maxFeatures,
                                  kivo::WorkProgress* progress) {
  return Walk(text, size, maxFeatures, progress, false).run();
}

MapFeaturePrefix mapFeatureSpans(const char* text, size_t size, size_t maxFeatures) {
  return Walk(text, size, maxFeatures, nullptr, true).run();
}

std::string textWithout(const char* text, size_t size, const std::vector<TextSpan>& leftOut) {
  size_t kept = size;
  for (const TextSpan& span : leftOut) {
    kept -= span.end - span.begin;
  }
  std::string result;
  result.reserve(kept);
  size_t from = 0;
  for (const TextSpan& span : leftOut) {
    result.append(text + from, span.begin - from);
    from = span.end;
  }
  result.append(text + from, size - from);
  return result;
}

JsonPlace placeInWhole(const char* text, const std::vector<TextSpan>& leftOut, JsonPlace inCut) {
  if (leftOut.empty()) {
    return inCut;
  }
  // Lines and positions add up; a removed stretch holds whole values only,
  // so its NUL bytes are all ones the parser skipped.
  JsonPlace place = inCut;
  int linesBeforeLastCut = 0;
  size_t from = 0;
  for (const TextSpan& span : leftOut) {
    const ByteCounts removed = countLineBreaksAndNuls(text, span.begin, span.end);
    place.line += int(removed.lineBreaks);
    place.position += span.end - span.begin - removed.nuls;
    linesBeforeLastCut += int(std::count(text + from, text + span.begin, '\n'));
    from = span.end;
  }
  // The fault's line began before the last cut: its column counts what the
  // cut text held of that line before the cut, and the whole text holds
  // what ends at the last stretch's end instead.
  if (inCut.line > 1 + linesBeforeLastCut) {
    return place;
  }
  size_t cutColumns = 0;
  bool lineBreak = false;
  for (size_t i = leftOut.size(); i-- > 0 && !lineBreak;) {
    const size_t pieceBegin = i == 0 ? 0 : leftOut[i - 1].end;
    cutColumns += tailColumns(text, pieceBegin, leftOut[i].begin, &lineBreak);
  }
  const size_t wholeColumns = tailColumns(text, 0, leftOut.back().end, &lineBreak);
  place.column = int(size_t(inCut.column) - cutColumns + wholeColumns);
  return place;
}

}  // namespace quor
