#include "tools/stream_float_text.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

using Wide = unsigned __int128;

constexpr int kDigits = 6;
constexpr uint64_t kLowest = 100000;   // the least six-digit number
constexpr uint64_t kBeyond = 1000000;  // the least seven-digit number

// Magnitudes worked out here in 128-bit integers; the rest (and only they
// need it) goes through Qt's own conversion.
constexpr float kLeast = 1e-4f;
constexpr float kBound = 1e15f;

Wide powerOfTen(int n) {
  static constexpr uint64_t kSmall[] = {1,         10,         100,         1000,
                                        10000,     100000,     1000000,     10000000,
                                        100000000, 1000000000, 10000000000, 100000000000};
  if (n < int(std::size(kSmall))) {
    return kSmall[n];
  }
  Wide value = kSmall[std::size(kSmall) - 1];
  for (n -= int(std::size(kSmall)) - 1; n > 0; --n) {
    value *= 10;
  }
  return value;
}

// mantissa x 2^exponent x 10^scale, halves rounded up.
uint64_t scaledRounded(uint32_t mantissa, int exponent, int scale) {
  if (scale >= 0 && scale <= 10 && exponent < 0 && exponent > -58) {
    // The usual case, a division by a power of two: a shift. The product
    // stays below 2^58.
    const uint64_t numerator = uint64_t(mantissa) * uint64_t(powerOfTen(scale));
    const int shift = -exponent;
    return (numerator + (uint64_t(1) << (shift - 1))) >> shift;
  }
  Wide numerator = mantissa;
  Wide denominator = 1;
  if (exponent >= 0) {
    numerator <<= exponent;
  } else {
    denominator <<= -exponent;
  }
  if (scale >= 0) {
    numerator *= powerOfTen(scale);
  } else {
    denominator *= powerOfTen(-scale);
  }
  return uint64_t((2 * numerator + denominator) / (2 * denominator));
}

// Six significant digits and the decimal exponent of the first, as %g
// prints them, written at `at`; returns the end.
char* writeSignificant(char* at, uint64_t digits, int exponent) {
  char ascii[kDigits];
  for (int i = kDigits - 1; i >= 0; --i) {
    ascii[i] = char('0' + digits % 10);
    digits /= 10;
  }
  int kept = kDigits;
  while (kept > 1 && ascii[kept - 1] == '0') {
    --kept;
  }
  // At most "0.0000" and six digits, or six digits, a point and "e+14".
  if (exponent < -4 || exponent >= kDigits) {
    *at++ = ascii[0];
    if (kept > 1) {
      *at++ = '.';
      for (int i = 1; i < kept; ++i) {
        *at++ = ascii[i];
      }
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    *at++ = char('0' + magnitude / 10);
    *at++ = char('0' + magnitude % 10);
  } else if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) {
      *at++ = ascii[i];
    }
    if (kept > exponent + 1) {
      *at++ = '.';
      for (int i = exponent + 1; i < kept; ++i) {
        *at++ = ascii[i];
      }
    }
  } else {
    *at++ = '0';
    *at++ = '.';
    for (int i = 0; i < -exponent - 1; ++i) {
      *at++ = '0';
    }
    for (int i = 0; i < kept; ++i) {
      *at++ = ascii[i];
    }
  }
  return at;
}

char* writeText(char* at, const char* text, size_t length) {
  std::memcpy(at, text, length);
  return at + length;
}

}  // namespace

void appendStreamFloat(std::string& text, float value) {
  char out[kMostStreamFloatChars];
  text.append(out, size_t(writeStreamFloat(out, value) - out));
}

char* writeStreamFloat(char* out, float value) {
  if (std::isnan(value)) {
    return writeText(out, "nan", 3);
  }
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0f) {
    *out = '0';
    return out + 1;
  }
  if (!(magnitude >= kLeast && magnitude < kBound)) {
    // Infinities and the far ends of the range, as Qt writes them: at most
    // a sign, six digits, a point and "e-45".
    const QByteArray text = QByteArray::number(double(value), 'g', kDigits);
    return writeText(out, text.constData(),
                     std::min(size_t(text.size()), size_t(kMostStreamFloatChars)));
  }
  // A normal float in this range: magnitude = mantissa x 2^exponent, the
  // mantissa of 24 bits with its leading one.
  uint32_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const uint32_t mantissa = (bits & 0x7fffffu) | 0x800000u;
  const int binaryExponent = int((bits >> 23) & 0xffu) - 126;
  const int exponent = binaryExponent - 24;
  // From the binary exponent: at most one too low, which the loop mends.
  constexpr double kLog10Of2 = 0.30102999566398120;
  int decimalExponent = int(std::floor(double(binaryExponent - 1) * kLog10Of2));
  uint64_t digits = 0;
  for (;;) {
    digits = scaledRounded(mantissa, exponent, kDigits - 1 - decimalExponent);
    if (digits >= kBeyond) {
      ++decimalExponent;
    } else if (digits < kLowest) {
      --decimalExponent;
    } else {
      break;
    }
  }
  if (value < 0) {
    *out++ = '-';
  }
  return writeSignificant(out, digits, decimalExponent);
}
