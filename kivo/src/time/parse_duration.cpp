#include "time/parse_duration.h"

#include <cstddef>
#include <cstdlib>

namespace kivo {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of "<number><unit>" at the start of `text`, the number being
// digits with at most one '.' and at least one digit after it ("5", "1.5",
// ".25"); 0 when the text does not start so. This is the language of the
// duration grammar's "([0-9]*[.])?[0-9]+<unit>": a number ends at the first
// character that is neither a digit nor its one '.', so at most one match
// exists. Iterative, so a text of any length costs no stack.
size_t numberWithUnit(const char* text, char unit) {
  size_t i = 0;
  while (isDigit(text[i]))
    ++i;
  if (text[i] == '.') {
    const size_t fraction = ++i;
    while (isDigit(text[i]))
      ++i;
    if (i == fraction)
      return 0;
  } else if (i == 0) {
    return 0;
  }
  return text[i] == unit ? i + 1 : 0;
}

}  // namespace

int64_t parseDuration(const char* text) {
  if (!text)
    return 0;
  // Days, hours, minutes and seconds, each optional, in this order, from
  // the first character on: the first unit that does not follow stops the
  // reading, and a text that starts with anything else reads as 0.
  static const char kUnits[] = {'d', 'h', 'm', 's'};
  double values[4] = {0.0, 0.0, 0.0, 0.0};
  const char* at = text;
  for (int unit = 0; unit < 4; ++unit) {
    const size_t length = numberWithUnit(at, kUnits[unit]);
    if (length == 0)
      continue;
    // strtod stops at the unit letter.
    values[unit] = std::strtod(at, nullptr);
    at += length;
  }
  const double ns = ((values[0] * 24 + values[1]) * 3600 + values[2] * 60 + values[3]) * 1e9;
  // A double at or beyond 2^63 does not convert to int64.
  if (!(ns < 9223372036854775808.0))
    return INT64_MAX;
  return int64_t(ns);
}

}  // namespace kivo
