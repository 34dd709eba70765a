#pragma once
// Duration texts such as "1d2h3m4.5s", "90s" or "1.5h".

#include <cstdint>

namespace kivo {

// Nanoseconds of a duration written as optional days, hours, minutes and
// seconds in that order, each a decimal number followed by its unit letter
// ("d", "h", "m", "s"). Only a duration at the very start of the text
// counts: "x5s" gives 0, as do a null or empty text. Values beyond the
// int64 range saturate.
int64_t parseDuration(const char* text);

}  // namespace kivo
