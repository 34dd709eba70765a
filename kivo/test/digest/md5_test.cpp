/*
 * Checks MD5 digests against published vectors, both in one call and through the stepwise
 * interface. Stepwise use has a fixed order: update any number of times, then finalize, then read
 * the digest as bytes or text. init() drops what was fed before and starts a new message.
 */
#include "digest/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string hexOf(const std::string& text) {
  // 32 hex digits for the 16 digest bytes, plus the terminator that the conversion to std::string
  // needs.
  char hex[33];
  Md5::hexDigestOf(text.data(), text.size(), hex);
  return hex;
}

// The test suite of RFC 1321, in this library's upper-case text.
struct Vector {
  const char* input;
  const char* digest;
};
const Vector kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5, Rfc1321Vectors) {
  for (const Vector& v : kRfc1321) {
    SCOPED_TRACE(v.input);
    EXPECT_EQ(hexOf(v.input), v.digest);
  }
}

TEST(Md5, NoBytesAtAllIsTheEmptyDigest) {
  char hex[33];
  Md5::hexDigestOf(nullptr, 0, hex);
  EXPECT_STREQ(hex, "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5, PiecewiseUpdatesGiveTheSameDigest) {
  // The 80-digit input is longer than one 64-byte block, so the splits fall before, on and after a
  // block boundary. The first and last splits also make one of the two updates empty.
  const Vector& v = kRfc1321[6];
  const size_t length = std::strlen(v.input);
  for (size_t split = 0; split <= length; ++split) {
    SCOPED_TRACE(split);
    Md5 md5;
    md5.update(v.input, uint32_t(split));
    md5.update(v.input + split, uint32_t(length - split));
    md5.finalize();
    char hex[33];
    md5.hexDigest(hex);
    EXPECT_STREQ(hex, v.digest);
  }
}

TEST(Md5, PadBoundariesAndLongInput) {
  // 55, 56 and 64 bytes put the bit count in the same, the next and a fresh
  // block.
  EXPECT_EQ(hexOf(std::string(55, 'a')), "EF1772B6DFF9A122358552954AD0DF65");
  // Padding needs one marker byte and eight count bytes: 55 + 9 = 64 just fits a block, 56 + 9 =
  // 65 does not.
  EXPECT_EQ(hexOf(std::string(56, 'a')), "3B0C8AC703F828B04C6C197006D17218");
  EXPECT_EQ(hexOf(std::string(64, 'a')), "014842D480B571495A4A0363793F7367");
  EXPECT_EQ(hexOf(std::string(1000000, 'a')), "7707D6AE4E027C70EEA2A935C2296F21");
}

TEST(Md5, InitStartsOverAndDigestBytesMatchTheText) {
  Md5 md5;
  md5.update("junk", 4);
  md5.init();
  md5.update("abc", 3);
  md5.finalize();
  EXPECT_EQ(md5.digest()[0], 0x90);
  EXPECT_EQ(md5.digest()[15], 0x72);
  char hex[33];
  md5.hexDigest(hex);
  EXPECT_STREQ(hex, "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
