#include "map_info/jansson_lexer.h"

#include <jansson.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "progress/work_progress.h"
#include "string/utf8.h"

namespace quor {
namespace {

using Token = JanssonLexer::Token;

// The lexer reports its progress after about this many bytes.
constexpr size_t kReportBytes = size_t(8) << 20;

// What the scanners below return at anything the parser refuses; otherwise
// they return the position just past what they read.
constexpr size_t kRefused = SIZE_MAX;

// Eight bytes of a text as one word, the first in the low byte.
inline uint64_t loadWord(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// The high bit of each byte of `word` below `limit` (at most 128), and
// possibly of bytes after the first such byte: only the lowest flag is
// sure, and no flag means there is none.
inline uint64_t bytesBelow(uint64_t word, uint8_t limit) {
  return (word - kOnes * limit) & ~word & kHighs;
}

// Flags the bytes of a string's content that need a look of their own:
// the quote, the backslash, control characters and bytes of multi-byte
// UTF-8 characters.
inline uint64_t specialStringBytes(uint64_t word) {
  return (word & kHighs) | bytesBelow(word, 0x20) | bytesBelow(word ^ (kOnes * '"'), 1) |
         bytesBelow(word ^ (kOnes * '\\'), 1);
}

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The value of four hex digits, or -1.
int32_t hexValue(const char* at) {
  int32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = at[i];
    value <<= 4;
    if (isDigit(c)) {
      value += c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value += c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value += c - 'A' + 10;
    } else {
      return -1;
    }
  }
  return value;
}

// An escape at `at` (a backslash). \u0000 is refused (the program parses
// without JSON_ALLOW_NUL), and so is a surrogate that is not half of a
// pair.
size_t escapeEnd(const char* text, size_t at, size_t size) {
  if (at + 1 >= size) {
    return kRefused;
  }
  const char kind = text[at + 1];
  if (kind != '\0' && std::strchr("\"\\/bfnrt", kind) != nullptr) {
    return at + 2;
  }
  if (kind != 'u' || at + 6 > size) {
    return kRefused;
  }
  const int32_t value = hexValue(text + at + 2);
  if (value <= 0 || (value >= 0xDC00 && value <= 0xDFFF)) {
    return kRefused;
  }
  if (value < 0xD800 || value > 0xDBFF) {
    return at + 6;
  }
  if (at + 12 > size || text[at + 6] != '\\' || text[at + 7] != 'u') {
    return kRefused;
  }
  const int32_t low = hexValue(text + at + 8);
  return low >= 0xDC00 && low <= 0xDFFF ? at + 12 : kRefused;
}

// A multi-byte character at `at`, well-formed UTF-8 as jansson takes it:
// no overlong form, no surrogate, at most U+10FFFF.
size_t utf8CharacterEnd(const char* text, size_t at, size_t size) {
  const auto length = size_t(kivo::utf8SequenceLength(static_cast<uint8_t>(text[at])));
  if (length < 2 || at + length > size || !kivo::utf8DecodeSequence(text + at, length, nullptr)) {
    return kRefused;
  }
  return at + length;
}

// The closing quote of a string whose content begins at `at`; *escaped
// when the content holds an escape.
inline size_t stringContentEnd(const char* text, size_t at, size_t size, bool* escaped) {
  for (;;) {
    while (at + 8 <= size) {
      const uint64_t special = specialStringBytes(loadWord(text + at));
      if (special != 0) {
        at += size_t(__builtin_ctzll(special)) / 8;
        break;
      }
      at += 8;
    }
    if (at >= size) {
      return kRefused;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"') {
      return at;
    }
    if (c == '\\') {
      *escaped = true;
      at = escapeEnd(text, at, size);
    } else if (c < 0x20) {
      return kRefused;
    } else if (c < 0x80) {
      ++at;
    } else {
      at = utf8CharacterEnd(text, at, size);
    }
    if (at == kRefused) {
      return kRefused;
    }
  }
}

inline size_t digitsEnd(const char* text, size_t at, size_t size) {
  while (at < size && isDigit(text[at])) {
    ++at;
  }
  return at;
}

// True when jansson's json_int_t holds the integer whose digits (without
// a sign, without leading zeros) are [begin, end); otherwise jansson says
// "too big integer".
bool integerFits(const char* text, size_t begin, size_t end, bool negative) {
  static const std::string positive = std::to_string(std::numeric_limits<json_int_t>::max());
  static const std::string negativeDigits =
      std::to_string(std::numeric_limits<json_int_t>::min()).substr(1);
  const std::string& largest = negative ? negativeDigits : positive;
  const size_t digits = end - begin;
  if (digits != largest.size()) {
    return digits < largest.size();
  }
  return std::memcmp(text + begin, largest.data(), digits) <= 0;
}

// True unless strtod overflows on the real number [begin, end) (jansson's
// "real number overflow"; an underflow is taken). A real overflows when it
// is at least about 1.8e308: a first significant digit at 10^309 or above
// always does, one at 10^307 or below never does, and one at 10^308 is
// left to strtod. jansson calls strtod in the program's locale with the
// decimal point changed to the locale's, which reads as the "C" locale does.
bool realFits(const char* text, size_t begin, size_t end, size_t integerBegin, size_t integerEnd,
              size_t fractionBegin, size_t fractionEnd, int64_t exponent) {
  int64_t lead = 0;
  if (text[integerBegin] != '0') {
    lead = int64_t(integerEnd - integerBegin) - 1;
  } else {
    size_t at = fractionBegin;
    while (at < fractionEnd && text[at] == '0') {
      ++at;
    }
    if (at == fractionEnd) {
      return true;  // zero
    }
    lead = -int64_t(at - fractionBegin) - 1;
  }
  const int64_t magnitude = lead + exponent;
  if (magnitude != 308) {
    return magnitude < 308;
  }
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const std::string number(text + begin, end - begin);
  errno = 0;
  const double value = strtod_l(number.c_str(), nullptr, cLocale);
  return !((value == HUGE_VAL || value == -HUGE_VAL) && errno == ERANGE);
}

// A number at `at` (a digit or a minus).
inline size_t numberEnd(const char* text, size_t at, size_t size) {
  const size_t begin = at;
  const bool negative = text[at] == '-';
  if (negative) {
    ++at;
  }
  const size_t integerBegin = at;
  if (at >= size || !isDigit(text[at])) {
    return kRefused;
  }
  if (text[at] == '0') {
    ++at;
    if (at < size && isDigit(text[at])) {
      return kRefused;
    }
  } else {
    at = digitsEnd(text, at, size);
  }
  const size_t integerEnd = at;
  // Short integers and plain decimals, what maps are made of, always fit.
  constexpr size_t kDigitsAlwaysFitting = 18;
  if (at >= size || (text[at] != '.' && text[at] != 'e' && text[at] != 'E')) {
    return integerEnd - integerBegin <= kDigitsAlwaysFitting ||
                   integerFits(text, integerBegin, integerEnd, negative)
               ? at
               : kRefused;
  }
  size_t fractionBegin = at;
  size_t fractionEnd = at;
  if (text[at] == '.') {
    fractionBegin = at + 1;
    if (fractionBegin >= size || !isDigit(text[fractionBegin])) {
      return kRefused;
    }
    at = fractionEnd = digitsEnd(text, fractionBegin, size);
  }
  if ((at >= size || (text[at] != 'e' && text[at] != 'E')) &&
      integerEnd - integerBegin <= kDigitsAlwaysFitting) {
    return at;
  }
  int64_t exponent = 0;
  if (at < size && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool exponentNegative = at < size && text[at] == '-';
    if (at < size && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    if (at >= size || !isDigit(text[at])) {
      return kRefused;
    }
    // Saturated: beyond a billion either way only the sign matters.
    for (; at < size && isDigit(text[at]); ++at) {
      exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), 1000000000);
    }
    if (exponentNegative) {
      exponent = -exponent;
    }
  }
  return realFits(text, begin, at, integerBegin, integerEnd, fractionBegin, fractionEnd, exponent)
             ? at
             : kRefused;
}

// true, false or null at `at` (a letter); a longer word is refused whole.
size_t literalEnd(const char* text, size_t at, size_t size) {
  const size_t begin = at;
  while (at < size && isLetter(text[at])) {
    ++at;
  }
  const size_t length = at - begin;
  const char* word = text + begin;
  const bool known =
      (length == 4 && (std::memcmp(word, "true", 4) == 0 || std::memcmp(word, "null", 4) == 0)) ||
      (length == 5 && std::memcmp(word, "false", 5) == 0);
  return known ? at : kRefused;
}

// A number or literal at `at`, and one NUL byte after it: jansson reads one
// character past such a token and puts it back; a NUL byte put back is
// lost, so the byte after it comes next. *tokenEnd is where the token
// itself ends.
inline size_t scalarEnd(const char* text, size_t at, size_t size, size_t* tokenEnd) {
  const char c = text[at];
  if (isDigit(c) || c == '-') {
    at = numberEnd(text, at, size);
  } else if (isLetter(c)) {
    at = literalEnd(text, at, size);
  } else {
    return kRefused;
  }
  *tokenEnd = at;
  if (at != kRefused && at < size && text[at] == '\0') {
    ++at;
  }
  return at;
}

}  // namespace

Token JanssonLexer::next() {
  if (_at >= _nextReport && !_goesOn()) {
    return Token::invalid;
  }
  while (_at < _size && isSpace(_text[_at])) {
    ++_at;
  }
  _tokenBegin = _at;
  if (_at == _size) {
    return Token::end;
  }
  switch (_text[_at]) {
    case '{':
      ++_at;
      return Token::objectOpen;
    case '}':
      ++_at;
      return Token::objectClose;
    case '[':
      ++_at;
      return Token::arrayOpen;
    case ']':
      ++_at;
      return Token::arrayClose;
    case ':':
      ++_at;
      return Token::colon;
    case ',':
      ++_at;
      return Token::comma;
    case '"':
      return string();
    default:
      return scalar();
  }
}

Token JanssonLexer::string() {
  _tokenBegin = _at;
  _contentBegin = _at + 1;
  _escaped = false;
  const size_t end = stringContentEnd(_text, _contentBegin, _size, &_escaped);
  if (end == kRefused) {
    return Token::invalid;
  }
  _contentEnd = end;
  _at = _tokenEnd = end + 1;
  return Token::string;
}

Token JanssonLexer::scalar() {
  _tokenBegin = _at;
  const size_t end = scalarEnd(_text, _at, _size, &_tokenEnd);
  if (end == kRefused) {
    return Token::invalid;
  }
  _at = end;
  return Token::scalar;
}

// The closing brackets awaited alone and the position in a local: most of
// a long text is read here. Each round reads one value, then the commas
// and closing brackets after it, so that the punctuation JSON requires
// between values is checked where it must stand.
bool JanssonLexer::skipContainer(bool object, size_t depth) {
  std::string& closers = _closers;
  closers.assign(1, object ? '}' : ']');
  const char* const text = _text;
  const size_t size = _size;
  size_t at = _at;
  const auto skipSpace = [text, size, &at] {
    while (at < size && isSpace(text[at])) {
      ++at;
    }
  };
  // A member's name and its colon.
  bool escaped = false;
  const auto name = [&] {
    skipSpace();
    if (at >= size || text[at] != '"') {
      return false;
    }
    at = stringContentEnd(text, at + 1, size, &escaped);
    if (at == kRefused) {
      return false;
    }
    ++at;
    skipSpace();
    if (at >= size || text[at] != ':') {
      return false;
    }
    ++at;
    return true;
  };
  const auto refuse = [this, &at] {
    _at = at;
    return false;
  };
  skipSpace();
  if (at < size && text[at] == closers.back()) {
    _at = at + 1;
    return true;
  }
  if (object && !name()) {
    return refuse();
  }
  size_t tokenEnd = 0;
  for (;;) {
    // A value, as deep as the parser goes.
    skipSpace();
    if (at >= size || depth + closers.size() > JSON_PARSER_MAX_DEPTH) {
      return refuse();
    }
    const char c = text[at];
    if (c == '"') {
      at = stringContentEnd(text, at + 1, size, &escaped);
      if (at == kRefused) {
        return false;
      }
      ++at;
    } else if (c == '{' || c == '[') {
      closers.push_back(c == '{' ? '}' : ']');
      ++at;
      skipSpace();
      if (at >= size || text[at] != closers.back()) {
        if (c == '{' && !name()) {
          return refuse();
        }
        continue;
      }
      ++at;
      closers.pop_back();
    } else {
      at = scalarEnd(text, at, size, &tokenEnd);
      if (at == kRefused) {
        return false;
      }
    }
    // Commas and closing brackets up to the next value.
    for (;;) {
      skipSpace();
      if (at >= size) {
        return refuse();
      }
      if (text[at] == ',') {
        ++at;
        if (at >= _nextReport) {
          _at = at;
          if (!_goesOn()) {
            return false;
          }
        }
        if (closers.back() == '}' && !name()) {
          return refuse();
        }
        break;
      }
      if (text[at] != closers.back()) {
        return refuse();
      }
      ++at;
      closers.pop_back();
      if (closers.empty()) {
        _at = at;
        return true;
      }
    }
  }
}

bool JanssonLexer::_goesOn() {
  _nextReport = _at + kReportBytes;
  if (!kivo::reportProgress(_progress, _at, _size)) {
    _cancelled = true;
  }
  return !_cancelled;
}

bool JanssonLexer::stringIs(const char* name) const {
  const size_t length = std::strlen(name);
  if (!_escaped) {
    return _contentEnd - _contentBegin == length &&
           std::memcmp(_text + _contentBegin, name, length) == 0;
  }
  size_t decoded = 0;
  for (size_t at = _contentBegin; at < _contentEnd;) {
    uint32_t c = static_cast<unsigned char>(_text[at]);
    size_t step = 1;
    if (c == '\\') {
      step = 2;
      const char kind = _text[at + 1];
      c = static_cast<unsigned char>(kind);
      if (kind == 'u') {
        // Member names that matter are ASCII; any other character
        // differs whatever it encodes to.
        c = uint32_t(hexValue(_text + at + 2));
        step = 6;
      } else if (kind != '"' && kind != '\\' && kind != '/') {
        c = 0x100;  // \b, \f, \n, \r or \t: a control character
      }
    }
    if (decoded >= length || c != static_cast<unsigned char>(name[decoded])) {
      return false;
    }
    ++decoded;
    at += step;
  }
  return decoded == length;
}

}  // namespace quor
