#include "map_info/feature_prefix.h"

#include <cstring>
#include <utility>
#include <vector>

namespace quor {
namespace {

// A stretch of the text left out of the prefix: [begin, end).
struct Cut {
  size_t begin;
  size_t end;
};

// Walks a JSON text by its structure alone. Every step returns false at
// the first thing that is not JSON; the position is then meaningless.
class Walker {
 public:
  Walker(const char* text, size_t size) : _text(text), _size(size) {}

  size_t position() const { return _at; }
  bool atEnd() {
    skipSpace();
    return _at == _size;
  }

  void skipSpace() {
    while (_at < _size &&
           (_text[_at] == ' ' || _text[_at] == '\t' || _text[_at] == '\n' || _text[_at] == '\r')) {
      ++_at;
    }
  }

  // At `c` after white space: steps over it.
  bool take(char c) {
    skipSpace();
    if (_at < _size && _text[_at] == c) {
      ++_at;
      return true;
    }
    return false;
  }

  bool peek(char c) {
    skipSpace();
    return _at < _size && _text[_at] == c;
  }

  // A string, its text (escapes as written) in [*begin, *end).
  bool string(size_t* begin, size_t* end) {
    if (!take('"')) {
      return false;
    }
    *begin = _at;
    while (_at < _size) {
      const char c = _text[_at];
      if (c == '"') {
        *end = _at++;
        return true;
      }
      _at += c == '\\' ? 2 : 1;
    }
    return false;
  }

  // Any value, nested ones walked with a count of open brackets (a deep
  // nesting must not take the stack).
  bool skipValue() {
    skipSpace();
    if (_at >= _size) {
      return false;
    }
    const char first = _text[_at];
    if (first == '"') {
      size_t begin = 0;
      size_t end = 0;
      return string(&begin, &end);
    }
    if (first != '{' && first != '[') {
      // A number, true, false or null: up to the next delimiter.
      const size_t start = _at;
      while (_at < _size && std::strchr(",]} \t\n\r", _text[_at]) == nullptr) {
        ++_at;
      }
      return _at > start;
    }
    std::vector<char>& open = _open;
    open.clear();
    while (_at < _size) {
      const char c = _text[_at];
      if (c == '"') {
        size_t begin = 0;
        size_t end = 0;
        if (!string(&begin, &end)) {
          return false;
        }
        continue;
      }
      ++_at;
      if (c == '{' || c == '[') {
        open.push_back(c);
      } else if (c == '}' || c == ']') {
        if (open.empty() || open.back() != (c == '}' ? '{' : '[')) {
          return false;
        }
        open.pop_back();
        if (open.empty()) {
          return true;
        }
      }
    }
    return false;
  }

  bool nameIs(size_t begin, size_t end, const char* name) const {
    const size_t length = std::strlen(name);
    return end - begin == length && std::memcmp(_text + begin, name, length) == 0;
  }

 private:
  const char* _text;
  size_t _size;
  size_t _at = 0;
  std::vector<char> _open;  // the brackets open in skipValue
};

// The members of the object the walker is at; `member` walks each value
// (given the name's bounds) and returns false on an error.
template <class Member>
bool walkObject(Walker& walker, Member member) {
  if (!walker.take('{')) {
    return false;
  }
  if (walker.take('}')) {
    return true;
  }
  do {
    size_t begin = 0;
    size_t end = 0;
    if (!walker.string(&begin, &end) || !walker.take(':') || !member(begin, end)) {
      return false;
    }
  } while (walker.take(','));
  return walker.take('}');
}

// The "features" array: counts its elements and notes the stretch after
// the first `maxFeatures` of them.
bool walkFeatures(Walker& walker, size_t maxFeatures, size_t* count, std::vector<Cut>* cuts) {
  if (!walker.take('[')) {
    return false;
  }
  *count = 0;
  size_t keptEnd = walker.position();
  if (!walker.peek(']')) {
    do {
      if (!walker.skipValue()) {
        return false;
      }
      if (++*count == maxFeatures) {
        keptEnd = walker.position();
      }
    } while (walker.take(','));
  }
  if (!walker.peek(']')) {
    return false;
  }
  if (*count > maxFeatures) {
    cuts->push_back(Cut{keptEnd, walker.position()});
  }
  return walker.take(']');
}

}  // namespace

MapFeaturePrefix mapFeaturePrefix(const char* text, size_t size, size_t maxFeatures) {
  MapFeaturePrefix prefix;
  Walker walker(text, size);
  std::vector<Cut> cuts;
  size_t features = 0;
  const auto overlaysMember = [&](size_t begin, size_t end) {
    if (walker.nameIs(begin, end, "features") && walker.peek('[')) {
      return walkFeatures(walker, maxFeatures, &features, &cuts);
    }
    return walker.skipValue();
  };
  const auto documentMember = [&](size_t begin, size_t end) {
    if (walker.nameIs(begin, end, "overlays") && walker.peek('{')) {
      features = 0;
      return walkObject(walker, overlaysMember);
    }
    return walker.skipValue();
  };
  if (!walkObject(walker, documentMember) || !walker.atEnd()) {
    return prefix;
  }
  prefix.scanned = true;
  prefix.features = features;
  prefix.kept = features < maxFeatures ? features : maxFeatures;
  if (cuts.empty()) {
    return prefix;
  }
  size_t from = 0;
  for (const Cut& cut : cuts) {
    prefix.text.append(text + from, cut.begin - from);
    from = cut.end;
  }
  prefix.text.append(text + from, size - from);
  return prefix;
}

}  // namespace quor
