#pragma once
// JanssonLexer: the tokens of a JSON text as the program's parser reads
// them (jansson, through JsonNode, with no flags), for walks that must
// judge a text as that parser would without building its values.
//
// jansson's tokens: white space of four characters; the six punctuation
// characters; strings of well-formed UTF-8 (no overlong form, no encoded
// surrogate, nothing past U+10FFFF, no control character) whose escapes
// are JSON's, without \u0000 (refused without JSON_ALLOW_NUL) and without a
// surrogate that is not half of a pair; numbers of JSON's form whose
// integers fit json_int_t and whose reals strtod does not overflow (a real
// that underflows is taken); true, false and null, a word of letters being
// read whole. Anything else is invalid. jansson reads one byte past a
// number or a literal and puts it back; a NUL byte put back is lost, so
// the lexer skips one NUL byte right after such a token, as jansson does.
//
// Offsets are bytes of the text, which the lexer does not own. Any
// thread.

#include <cstddef>
#include <string>

namespace kivo {
class WorkProgress;
}  // namespace kivo

namespace quor {

class JanssonLexer {
 public:
  enum class Token {
    invalid,
    end,
    objectOpen,
    objectClose,
    arrayOpen,
    arrayClose,
    colon,
    comma,
    string,
    scalar,
  };

  // With a progress, the lexer reports how far it read now and then, and
  // when asked to stop it does, as at an invalid token; cancelled() then
  // says so.
  JanssonLexer(const char* text, size_t size, kivo::WorkProgress* progress = nullptr)
      : _text(text), _size(size), _progress(progress) {}

  // The next token after white space; end at the end of the text. After
  // an invalid token the position is of no use.
  Token next();
  // The rest of the object or array whose opening bracket was the last
  // token, a value `depth` values deep (1 for the document): true past its
  // closing bracket, false at what the parser would refuse (a value deeper
  // than it goes among them).
  bool skipContainer(bool object, size_t depth);
  bool cancelled() const { return _cancelled; }
  // The string at the position, which holds a quote: string or invalid.
  Token string();
  // The number or literal at the position, which holds a digit, a minus or
  // a letter: scalar or invalid.
  Token scalar();

  size_t position() const { return _at; }
  bool atEnd() const { return _at >= _size; }
  // The byte at the position; not at the end.
  char current() const { return _text[_at]; }
  // Past the byte at the position, white space or punctuation.
  void step() { ++_at; }

  // Where the last token began and ended (a NUL byte skipped after it is
  // not part of it).
  size_t tokenBegin() const { return _tokenBegin; }
  size_t tokenEnd() const { return _tokenEnd; }
  // Whether the last token, a string, reads `name` (ASCII) once its
  // escapes are decoded.
  bool stringIs(const char* name) const;

 private:
  bool _goesOn();

  const char* _text;
  size_t _size;
  kivo::WorkProgress* _progress;
  size_t _nextReport = 0;
  bool _cancelled = false;
  std::string _closers;  // of skipContainer
  size_t _at = 0;
  size_t _tokenBegin = 0;
  size_t _tokenEnd = 0;
  // The last string's content, and whether it holds escapes.
  size_t _contentBegin = 0;
  size_t _contentEnd = 0;
  bool _escaped = false;
};

}  // namespace quor
