/*
 * Checks the UTF-8 functions at the edges of what the encoding allows: the length told by a lead
 * byte, decoding one sequence, validating a range, encoding a code point and stepping to the next
 * one. The tables pair the last value of one class with the first of the next, and add overlong,
 * surrogate and cut short input. Encoding is the more lenient side, as it writes a surrogate that
 * decoding refuses.
 */
#include "string/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, SequenceLengthFromLeadByte) {
  struct Case {
    int lead;
    int expected;
  };
  // Zero marks a byte that cannot lead: 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could
  // only start overlong forms, and from 0xF5 on the result would pass 0x10FFFF.
  const Case cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0},
                        {0xC1, 0}, {0xC2, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
                        {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead);
    EXPECT_EQ(kivo::utf8SequenceLength(uint8_t(c.lead)), c.expected);
  }
}

TEST(Utf8, DecodeSequenceAcceptsOnlyShortestValidForms) {
  struct Case {
    const char* why;
    std::string bytes;
    bool valid;
    int32_t codePoint;
  };
  // For C3 A9 the payload bits are 3 and 0x29, and 3 * 64 + 0x29 is 0xE9. C0 AF would give 0x2F,
  // which fits in one byte, so it is overlong. A lone ASCII byte is refused as well, so a caller
  // has to handle ASCII before decoding.
  const Case cases[] = {
      {"two bytes", "\xc3\xa9", true, 0xE9},
      {"three bytes", "\xe2\x82\xac", true, 0x20AC},
      {"four bytes", "\xf0\x9f\x98\x80", true, 0x1F600},
      {"largest", "\xf4\x8f\xbf\xbf", true, 0x10FFFF},
      {"overlong two", "\xc0\xaf", false, 0},
      {"overlong three", "\xe0\x80\xaf", false, 0},
      {"overlong four", "\xf0\x8f\xbf\xbf", false, 0},
      {"surrogate", "\xed\xa0\x80", false, 0},
      {"above 0x10FFFF", "\xf4\x90\x80\x80", false, 0},
      {"bad continuation", "\xc3\x28", false, 0},
      {"single byte is not a sequence", "a", false, 0},
      {"five bytes", "\xf8\x88\x80\x80\x80", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // No case expects -1, so a decoder that reports success without storing a result fails the
    // comparison.
    int32_t codePoint = -1;
    EXPECT_EQ(kivo::utf8DecodeSequence(c.bytes.data(), c.bytes.size(), &codePoint), c.valid);
    if (c.valid) {
      EXPECT_EQ(codePoint, c.codePoint);
    }
  }
  EXPECT_TRUE(kivo::utf8DecodeSequence("\xc3\xa9", 2, nullptr));
}

TEST(Utf8, IsValidWalksTheWholeRange) {
  struct Case {
    const char* why;
    std::string bytes;
    bool valid;
  };
  // Lengths come from std::string, so the NUL inside "a\0b" is an ordinary byte and does not end
  // the range.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii with NUL", std::string("a\0b", 3), true},
      {"mixed", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
      {"overlong C0 AF", "\xc0\xaf", false},
      {"overlong E0 80 AF", "\xe0\x80\xaf", false},
      {"surrogate ED A0 80", "\xed\xa0\x80", false},
      {"cut short", "ab\xe2\x82", false},
      {"stray continuation", "a\x80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kivo::utf8IsValid(c.bytes.data(), c.bytes.size()), c.valid);
  }
}

TEST(Utf8, EncodeWritesOneToFourBytes) {
  struct Case {
    int32_t codePoint;
    std::string expected;
  };
  // 0x7FF is the last code point of two bytes and 0x800 the first of three; 0xFFFF and 0x10000 are
  // the same step from three to four.
  const Case cases[] = {{0, std::string(1, '\0')},     {0x41, "A"},
                        {0x7FF, "\xdf\xbf"},           {0x800, "\xe0\xa0\x80"},
                        {0xD800, "\xed\xa0\x80"},      {0xFFFF, "\xef\xbf\xbf"},
                        {0x10000, "\xf0\x90\x80\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePoint);
    char out[4];
    size_t length = 0;
    ASSERT_EQ(kivo::utf8Encode(c.codePoint, out, &length), 0);
    // Built with the length, so code point 0 compares as one NUL byte and not as an empty string.
    EXPECT_EQ(std::string(out, length), c.expected);
  }
  char out[4] = {'x', 'x', 'x', 'x'};
  // A marker like the 'x' bytes: a refused code point must leave both the length and the buffer as
  // they were.
  size_t length = 9;
  EXPECT_EQ(kivo::utf8Encode(-1, out, &length), -1);
  EXPECT_EQ(kivo::utf8Encode(0x110000, out, &length), -1);
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(out[0], 'x');
}

TEST(Utf8, NextStepsOverOneCodePoint) {
  // Two literals, because a hex escape takes every hex digit that follows: "\xaca" would be read
  // as one escape.
  const std::string bytes =
      "\xe2\x82\xac"
      "a";
  uint32_t codePoint = 0;
  const char* after = kivo::utf8Next(bytes.data(), bytes.size(), &codePoint);
  EXPECT_EQ(after, bytes.data() + 3);
  EXPECT_EQ(codePoint, 0x20ACu);
  // With nothing left the pointer comes back unmoved, which differs from the null that reports a
  // malformed sequence.
  EXPECT_EQ(kivo::utf8Next(bytes.data(), 0, &codePoint), bytes.data());
  EXPECT_EQ(kivo::utf8Next(bytes.data(), 2, &codePoint), nullptr);  // cut short
  EXPECT_EQ(kivo::utf8Next("\x80", 1, nullptr), nullptr);
  EXPECT_EQ(kivo::utf8Next("\xed\xa0\x80", 3, nullptr), nullptr);
}

}  // namespace
