/*
 * Pins the results of the text and integer hashes to fixed values, so that a change to their
 * arithmetic shows up.
 */
#include "string/hash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Hash, Djb2OverTextAndBytes) {
  struct Case {
    const char* text;
    uint32_t expected;
  };
  // h = 5381; h = h * 33 + byte, modulo 2^32.
  const Case cases[] = {{"", 5381u},
                        {"a", 5381u * 33u + 'a'},
                        {"ab", (5381u * 33u + 'a') * 33u + 'b'},
                        {"hello", 261238937u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // For "a" this is 5381 * 33 + 97 = 177670, and for "ab" 177670 * 33 + 98 = 5863208.
    EXPECT_EQ(kivo::hashCString(c.text), c.expected);
    EXPECT_EQ(kivo::hashBytes(c.text, std::strlen(c.text)), c.expected);
  }
  // High bytes count as unsigned values.
  EXPECT_EQ(kivo::hashCString("\xff"), 5381u * 33u + 255u);
  // The byte form reads past a NUL.
  EXPECT_NE(kivo::hashBytes("a\0b", 3), kivo::hashCString("a"));
}

TEST(Hash, IntegerMixers) {
  // Zero maps to zero in both mixers, so a zero hash does not mean that no key was given.
  EXPECT_EQ(kivo::hashUInt64(0), 0u);
  EXPECT_EQ(kivo::hashUInt32(0), 0u);
  EXPECT_EQ(kivo::hashUInt64(1), 0x5692161d100b05e5ull);
  EXPECT_EQ(kivo::hashUInt32(1), 0x31251ba7u);
  EXPECT_NE(kivo::hashUInt32(2), kivo::hashUInt32(1));
}

}  // namespace
