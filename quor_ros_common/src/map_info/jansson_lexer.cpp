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

namespace quor {
namespace {

using Token = JanssonLexer::Token;

// The lexer reports its progress after about this many bytes.
constexpr size_t kReportBytes = size_t(8) << 20;

// Eight bytes of a text as one word, the first in the low byte.
uint64_t loadWord(const char* at) {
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
uint64_t bytesBelow(uint64_t word, uint8_t limit) {
  return (word - kOnes * limit) & ~word & kHighs;
}

// Flags the bytes of a string's content that need a look of their own:
// the quote, the backslash, control characters and bytes of multi-byte
// UTF-8 characters.
uint64_t specialStringBytes(uint64_t word) {
  return (word & kHighs) | bytesBelow(word, 0x20) | bytesBelow(word ^ (kOnes * '"'), 1) |
         bytesBelow(word ^ (kOnes * '\\'), 1);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpace(char c) {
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

// The decimal text of the largest integers jansson's json_int_t holds,
// without a sign: a longer integer, or a larger one of as many digits, is
// refused ("too big integer").
const std::string& largestIntegerDigits(bool negative) {
  static const std::string positive = std::to_string(std::numeric_limits<json_int_t>::max());
  static const std::string negativeDigits =
      std::to_string(std::numeric_limits<json_int_t>::min()).substr(1);
  return negative ? negativeDigits : positive;
}

// True when strtod overflows on the real number `text` (jansson's "real
// number overflow"). jansson calls strtod in the program's locale with the
// decimal point changed to the locale's, which reads as the "C" locale does.
bool realOverflows(const std::string& text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  errno = 0;
  const double value = strtod_l(text.c_str(), nullptr, cLocale);
  return (value == HUGE_VAL || value == -HUGE_VAL) && errno == ERANGE;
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
  const char c = _text[_at];
  switch (c) {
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
      break;
  }
  return scalar();
}

Token JanssonLexer::scalar() {
  _tokenBegin = _at;
  const char c = _text[_at];
  if (isDigit(c) || c == '-') {
    return _afterScalar(_number());
  }
  if (isLetter(c)) {
    return _afterScalar(_literal());
  }
  return Token::invalid;
}

// A byte at a time with the closing brackets awaited alone: most of a
// long text is read here.
bool JanssonLexer::skipContainer(bool object, size_t depth) {
  enum class Expect { valueOrClose, keyOrClose, key, colon, value, comma };
  std::string& closers = _closers;
  closers.assign(1, object ? '}' : ']');
  Expect expect = object ? Expect::keyOrClose : Expect::valueOrClose;
  // A value inside is as deep as the brackets open round it.
  const auto tooDeep = [depth, &closers] { return depth + closers.size() > JSON_PARSER_MAX_DEPTH; };
  const auto valueExpected = [&expect] {
    return expect == Expect::value || expect == Expect::valueOrClose;
  };
  for (;;) {
    if (_at >= _size) {
      return false;
    }
    const char c = _text[_at];
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        ++_at;
        continue;
      case ',':
        if (expect != Expect::comma) {
          return false;
        }
        expect = closers.back() == '}' ? Expect::key : Expect::value;
        ++_at;
        if (_at >= _nextReport && !_goesOn()) {
          return false;
        }
        continue;
      case ':':
        if (expect != Expect::colon) {
          return false;
        }
        expect = Expect::value;
        ++_at;
        continue;
      case '}':
      case ']':
        if (c != closers.back() ||
            !(expect == Expect::comma ||
              expect == (c == '}' ? Expect::keyOrClose : Expect::valueOrClose))) {
          return false;
        }
        ++_at;
        closers.pop_back();
        if (closers.empty()) {
          return true;
        }
        expect = Expect::comma;
        continue;
      case '{':
      case '[':
        if (!valueExpected() || tooDeep()) {
          return false;
        }
        closers.push_back(c == '{' ? '}' : ']');
        expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
        ++_at;
        continue;
      case '"':
        if (expect == Expect::key || expect == Expect::keyOrClose) {
          expect = Expect::colon;
        } else if (valueExpected() && !tooDeep()) {
          expect = Expect::comma;
        } else {
          return false;
        }
        if (string() != Token::string) {
          return false;
        }
        continue;
      default:
        if (!valueExpected() || tooDeep() || scalar() != Token::scalar) {
          return false;
        }
        expect = Expect::comma;
        continue;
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

// jansson reads one character past a number or a literal and puts it
// back; a NUL byte put back is lost, so the byte after it comes next.
Token JanssonLexer::_afterScalar(Token token) {
  if (token == Token::scalar) {
    _tokenEnd = _at;
    if (_at < _size && _text[_at] == '\0') {
      ++_at;
    }
  }
  return token;
}

Token JanssonLexer::string() {
  _tokenBegin = _at;
  ++_at;
  _contentBegin = _at;
  _escaped = false;
  for (;;) {
    while (_at + 8 <= _size) {
      const uint64_t special = specialStringBytes(loadWord(_text + _at));
      if (special != 0) {
        _at += size_t(__builtin_ctzll(special)) / 8;
        break;
      }
      _at += 8;
    }
    if (_at >= _size) {
      return Token::invalid;
    }
    const auto c = static_cast<unsigned char>(_text[_at]);
    if (c == '"') {
      _contentEnd = _at;
      ++_at;
      _tokenEnd = _at;
      return Token::string;
    }
    if (c == '\\') {
      _escaped = true;
      if (!_escape()) {
        return Token::invalid;
      }
    } else if (c < 0x20) {
      return Token::invalid;
    } else if (c < 0x80) {
      ++_at;
    } else if (!_utf8Character()) {
      return Token::invalid;
    }
  }
}

// At a backslash. \u0000 is refused (the program parses without
// JSON_ALLOW_NUL), and so is a surrogate that is not half of a pair.
bool JanssonLexer::_escape() {
  if (_at + 1 >= _size) {
    return false;
  }
  const char kind = _text[_at + 1];
  if (std::strchr("\"\\/bfnrt", kind) != nullptr && kind != '\0') {
    _at += 2;
    return true;
  }
  if (kind != 'u' || _at + 6 > _size) {
    return false;
  }
  const int32_t value = hexValue(_text + _at + 2);
  if (value <= 0 || (value >= 0xDC00 && value <= 0xDFFF)) {
    return false;
  }
  if (value < 0xD800 || value > 0xDBFF) {
    _at += 6;
    return true;
  }
  if (_at + 12 > _size || _text[_at + 6] != '\\' || _text[_at + 7] != 'u') {
    return false;
  }
  const int32_t low = hexValue(_text + _at + 8);
  if (low < 0xDC00 || low > 0xDFFF) {
    return false;
  }
  _at += 12;
  return true;
}

// At the first byte of a multi-byte character: steps over it when it is
// well-formed UTF-8 (no overlong form, no surrogate, at most U+10FFFF).
bool JanssonLexer::_utf8Character() {
  const auto first = static_cast<unsigned char>(_text[_at]);
  size_t length = 0;
  uint32_t value = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    value = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    value = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    value = first & 0x07;
  } else {
    return false;
  }
  if (_at + length > _size) {
    return false;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(_text[_at + i]);
    if (next < 0x80 || next > 0xBF) {
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  _at += length;
  return true;
}

size_t JanssonLexer::_digitsFrom(size_t at) const {
  while (at < _size && isDigit(_text[at])) {
    ++at;
  }
  return at;
}

Token JanssonLexer::_number() {
  size_t at = _at;
  const bool negative = _text[at] == '-';
  if (negative) {
    ++at;
  }
  const size_t integerBegin = at;
  if (at >= _size || !isDigit(_text[at])) {
    return Token::invalid;
  }
  if (_text[at] == '0') {
    ++at;
    if (at < _size && isDigit(_text[at])) {
      return Token::invalid;
    }
  } else {
    at = _digitsFrom(at);
  }
  const size_t integerEnd = at;
  if (at >= _size || (_text[at] != '.' && _text[at] != 'e' && _text[at] != 'E')) {
    _at = at;
    return _integerFits(integerBegin, integerEnd, negative) ? Token::scalar : Token::invalid;
  }
  size_t fractionBegin = at;
  size_t fractionEnd = at;
  if (_text[at] == '.') {
    fractionBegin = at + 1;
    if (fractionBegin >= _size || !isDigit(_text[fractionBegin])) {
      return Token::invalid;
    }
    at = fractionEnd = _digitsFrom(fractionBegin);
  }
  long long exponent = 0;
  if (at < _size && (_text[at] == 'e' || _text[at] == 'E')) {
    ++at;
    const bool exponentNegative = at < _size && _text[at] == '-';
    if (at < _size && (_text[at] == '+' || _text[at] == '-')) {
      ++at;
    }
    if (at >= _size || !isDigit(_text[at])) {
      return Token::invalid;
    }
    // Saturated: beyond a billion either way only the sign matters.
    for (; at < _size && isDigit(_text[at]); ++at) {
      exponent = std::min<long long>(exponent * 10 + (_text[at] - '0'), 1000000000);
    }
    if (exponentNegative) {
      exponent = -exponent;
    }
  }
  _at = at;
  return _realFits(integerBegin, integerEnd, fractionBegin, fractionEnd, exponent) ? Token::scalar
                                                                                   : Token::invalid;
}

bool JanssonLexer::_integerFits(size_t begin, size_t end, bool negative) const {
  const std::string& largest = largestIntegerDigits(negative);
  const size_t digits = end - begin;
  if (digits != largest.size()) {
    return digits < largest.size();
  }
  return std::memcmp(_text + begin, largest.data(), digits) <= 0;
}

// A real overflows when it is at least about 1.8e308: a first significant
// digit at 10^309 or above always does, one at 10^307 or below never
// does, and one at 10^308 is left to strtod.
bool JanssonLexer::_realFits(size_t integerBegin, size_t integerEnd, size_t fractionBegin,
                             size_t fractionEnd, long long exponent) const {
  int64_t lead = 0;
  if (_text[integerBegin] != '0') {
    lead = int64_t(integerEnd - integerBegin) - 1;
  } else {
    size_t at = fractionBegin;
    while (at < fractionEnd && _text[at] == '0') {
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
  return !realOverflows(std::string(_text + _tokenBegin, _at - _tokenBegin));
}

Token JanssonLexer::_literal() {
  size_t at = _at;
  while (at < _size && isLetter(_text[at])) {
    ++at;
  }
  const size_t length = at - _at;
  _at = at;
  const char* word = _text + _tokenBegin;
  const bool known =
      (length == 4 && (std::memcmp(word, "true", 4) == 0 || std::memcmp(word, "null", 4) == 0)) ||
      (length == 5 && std::memcmp(word, "false", 5) == 0);
  return known ? Token::scalar : Token::invalid;
}

// Whether the string token just read is the member name `name` once its
// escapes are decoded.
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
