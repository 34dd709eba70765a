/*
 * Converts number text to int32 or double: integers are accumulated digit by digit with
 * saturation, doubles are left to strtod.
 */
#include "map_info/decimal_text.h"

#include <cstdint>
#include <cstdlib>

namespace quor {

int32_t decimalTextToInt(const char* text) {
  if (!text)
    return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Accumulate as a negative number: its range reaches INT32_MIN.
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 - (*p - '0');
    // Pinned one below INT32_MIN, so further digits cannot overflow int64 and the value still
    // reads as out of range for either sign.
    if (value < INT32_MIN)
      value = int64_t(INT32_MIN) - 1;
  }
  if (negative)
    return value < INT32_MIN ? INT32_MIN : int32_t(value);
  if (value < -int64_t(INT32_MAX))
    return INT32_MAX;
  return int32_t(-value);
}

double decimalTextToDouble(const char* text) {
  return text ? std::strtod(text, nullptr) : 0.0;
}

}  // namespace quor
