#pragma once
// Number texts of the map-info document, read the way the C library's atoi
// and atof read them.

#include <cstdint>

namespace quor {

// Optional leading white space and sign, then the leading decimal digits;
// 0 when there are none. Values beyond the int32 range saturate at
// INT32_MIN or INT32_MAX instead of overflowing. A null text gives 0.
int32_t decimalTextToInt(const char* text);

// The leading decimal number as atof reads it (strtod in the "C" numeric
// locale the program sets); 0 for no number or a null text.
double decimalTextToDouble(const char* text);

}  // namespace quor
