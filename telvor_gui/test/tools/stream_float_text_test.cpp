#include "tools/stream_float_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTextStream>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string streamText(float value) {
  QString text;
  QTextStream stream(&text);
  stream << value;
  stream.flush();
  return text.toStdString();
}

std::string madeText(float value) {
  std::string text = "x";
  appendStreamFloat(text, value);
  return text.substr(1);
}

// The text of every float is the text stream's, including halves (rounded
// away from zero, where printf's %g rounds them to even), zeros of either
// sign and the ends of the range.
TEST(StreamFloatText, WritesEveryFloatAsATextStreamDoes) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.0f, "1"},
      {0.5f, "0.5"},
      {1.0f / 3.0f, "0.333333"},
      {123456.5f, "123457"},
      {-2678.125f, "-2678.13"},
      {999999.5f, "1e+06"},
      {1234567.0f, "1.23457e+06"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},
      {3.4028235e38f, "3.40282e+38"},
      {1e-45f, "1.4013e-45"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      {-std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(madeText(c.value), c.text);
    EXPECT_EQ(streamText(c.value), c.text);
  }

  // Every bit pattern's range, distances and intensities as a lidar gives
  // them, and halves at every scale around six digits.
  std::mt19937 random(29);
  int differing = 0;
  const auto check = [&differing](float value) {
    if (madeText(value) != streamText(value) && ++differing <= 5) {
      ADD_FAILURE() << std::hexfloat << value << ": " << madeText(value) << " against "
                    << streamText(value);
    }
  };
  for (int i = 0; i < 100000; ++i) {
    const uint32_t bits = random();
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    check(value);
    check(std::uniform_real_distribution<float>(0.0f, 30.0f)(random));
  }
  for (int i = 0; i < 256; ++i) {
    check(float(i) / 255.0f);
  }
  for (int k = 100000; k < 100400; ++k) {
    for (int shift = -12; shift <= 12; ++shift) {
      check(std::ldexp(float(k) + 0.5f, shift));
      check(-std::ldexp(float(k) + 0.5f, shift));
    }
  }
  EXPECT_EQ(differing, 0);
}

// Where the first digit's place changes, where six digits round up into a
// seventh, and where the trailing zeros fall: the floats on either side of
// every power of ten, of every number of six digits rounded up to one, and
// numbers ending in zeros at each place, of either sign, as the text stream
// writes them; then the smallest and the subnormal floats.
TEST(StreamFloatText, WritesTheEdgesOfEveryDecadeAsATextStreamDoes) {
  int differing = 0;
  const auto check = [&differing](float value) {
    for (const float each : {value, -value}) {
      if (madeText(each) != streamText(each) && ++differing <= 5) {
        ADD_FAILURE() << std::hexfloat << each << ": " << madeText(each) << " against "
                      << streamText(each);
      }
    }
  };
  const auto around = [&check](float value) {
    float below = value;
    float above = value;
    for (int step = 0; step < 4; ++step) {
      check(below);
      check(above);
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, std::numeric_limits<float>::infinity());
    }
  };
  for (int decade = -46; decade <= 39; ++decade) {
    SCOPED_TRACE(decade);
    const double ten = std::pow(10.0, decade);
    around(float(ten));
    // 9.999995 x 10^decade, which rounds up to the next power of ten.
    around(float(9.999995 * ten));
    around(float(9.999994 * ten));
    for (const double digits : {1.5, 1.25, 1.125, 1.0625, 1.03125, 1.2345, 1.23456, 9.87654}) {
      around(float(digits * ten));
    }
  }
  for (const float value :
       {std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), 1e-40f,
        1.17549e-38f, std::numeric_limits<float>::max()}) {
    around(value);
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
