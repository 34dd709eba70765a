#include "tools/stream_float_text.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the digits are gathered in a word, first digit in its low byte");

namespace {

using Wide = unsigned __int128;

constexpr int kDigits = 6;
constexpr uint64_t kLowest = 100000;   // the least six-digit number
constexpr uint64_t kBeyond = 1000000;  // the least seven-digit number

// Magnitudes worked out here in 128-bit integers; the rest (and only they
// need it) goes through Qt's own conversion.
constexpr float kLeast = 1e-4f;
constexpr float kBound = 1e15f;
// The powers of ten from 10^-4 to 10^15 as doubles.
constexpr int kLeastPower = -4;
constexpr double kPowersOfTen[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                                   1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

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

// floor(n log10(2)) for a small n (exact for |n| up to a thousand).
int floorLog10OfPowerOfTwo(int n) {
  // 78913 / 2^18 is log10(2) within 1e-6.
  const int product = n * 78913;
  return product >= 0 ? product >> 18 : -((-product + (1 << 18) - 1) >> 18);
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
// prints them, written at `at`; returns the end. Writes up to 16 bytes at
// `at` (kMostStreamFloatChars), past the end it returns.
char* writeSignificant(char* at, uint64_t digits, int exponent) {
  // The texts of 0 to 99, two digits each.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324"
      "25262728293031323334353637383940414243444546474849"
      "50515253545556575859606162636465666768697071727374"
      "75767778798081828384858687888990919293949596979899";
  const auto pair = [](uint64_t twoDigits) {
    uint16_t text = 0;
    std::memcpy(&text, kPairs + 2 * twoDigits, 2);
    return uint64_t(text);
  };
  // The six characters in the low bytes of a word, first digit first.
  const uint64_t word =
      pair(digits / 10000) | pair(digits / 100 % 100) << 16 | pair(digits % 100) << 32;
  // The six digits, then zero bytes: eight bytes can be copied from any of
  // the first eight places.
  char ascii[16] = {};
  std::memcpy(ascii, &word, 8);
  // The digits kept: the six less the trailing zeros, counted on the bytes
  // that are not '0' (the first never is).
  const uint64_t notZero = (word ^ 0x303030303030u) << 16;
  const int kept = kDigits - __builtin_clzll(notZero) / 8;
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
    return at;
  }
  if (exponent >= 0) {
    // The whole digits, then the point and the rest when any is kept.
    const int whole = exponent + 1;
    std::memcpy(at, ascii, 8);
    at += whole;
    *at = '.';
    std::memcpy(at + 1, ascii + whole, 8);
    return kept > whole ? at + 1 + (kept - whole) : at;
  }
  // "0.", the zeros after the point, then the digits.
  std::memcpy(at, "0.000000", 8);
  at += 1 - exponent;
  std::memcpy(at, ascii, 8);
  return at + kept;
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
  // The decimal exponent of the first digit: from the binary exponent, at
  // most one too low, then against the power of ten above it (each float
  // compares with the nearest double of a power of ten as with the power
  // itself).
  int decimalExponent = floorLog10OfPowerOfTwo(binaryExponent - 1);
  if (double(magnitude) >= kPowersOfTen[decimalExponent + 1 - kLeastPower]) {
    ++decimalExponent;
  }
  uint64_t digits = scaledRounded(mantissa, exponent, kDigits - 1 - decimalExponent);
  if (digits >= kBeyond) {
    // Rounded up to the next power of ten: 1 and five zeros.
    ++decimalExponent;
    digits = kLowest;
  }
  if (value < 0) {
    *out++ = '-';
  }
  return writeSignificant(out, digits, decimalExponent);
}
