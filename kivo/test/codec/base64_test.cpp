/*
 * Checks base64 encoding and both decoders against known pairs, round trips and malformed text,
 * first on raw buffers and then through the KivoString makers. The helpers size the buffers, run a
 * codec function and return its output as a string, so the cases compare plain text. The strict
 * decoder wants complete groups of four, while the lenient one also takes an unpadded tail; both
 * signal bad text by writing no bytes.
 */
#include "codec/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "string/kivo_string.h"

namespace {

std::string encode(const std::string& bytes) {
  std::string out(kivo::base64EncodedLength(bytes.size()), '?');
  // The buffer has no room for a terminator, and the returned count must match the predicted
  // length exactly. EXPECT is used because gtest's ASSERT macros only work in functions returning
  // void.
  EXPECT_EQ(kivo::base64Encode(bytes.data(), bytes.size(), &out[0]), out.size());
  return out;
}

// Decodes into a guarded buffer of the documented capacity and checks
// nothing is written past it.
std::string decodeWith(size_t (*decoder)(const char*, size_t, void*), const std::string& text) {
  // Rounds a partial group up: 7 characters count as 2 groups and allow 6 bytes.
  const size_t capacity = (text.size() + 3) / 4 * 3;
  std::vector<char> out(capacity + 8, '#');
  const size_t written = decoder(text.data(), text.size(), out.data());
  EXPECT_LE(written, capacity);
  for (size_t i = capacity; i < out.size(); ++i) {
    if (out[i] != '#') {
      ADD_FAILURE() << "byte " << i << " written past the capacity";
      break;
    }
  }
  return std::string(out.data(), written);
}

std::string decode(const std::string& text) {
  return decodeWith(kivo::base64Decode, text);
}

std::string decodeLenient(const std::string& text) {
  return decodeWith(kivo::base64DecodeLenient, text);
}

TEST(Base64, Rfc4648VectorsEncodeAndDecode) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.first);
    EXPECT_EQ(encode(v.first), v.second);
    EXPECT_EQ(decode(v.second), v.first);
    EXPECT_EQ(decodeLenient(v.second), v.first);
    EXPECT_EQ(kivo::base64DecodedLength(v.second, std::strlen(v.second)), std::strlen(v.first));
  }
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
  // Lengths around the 24-byte blocks of the encoder and all tail sizes.
  std::string bytes;
  // 7 is odd, so i * 7 + 3 runs through all 256 byte values once before it repeats.
  for (int i = 0; i < 256; ++i)
    bytes.push_back(char(i * 7 + 3));
  for (size_t length : {1, 2, 3, 23, 24, 25, 26, 47, 48, 49, 256}) {
    SCOPED_TRACE(length);
    const std::string part = bytes.substr(0, length);
    const std::string text = encode(part);
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(decode(text), part);
  }
  // These 24 bits split into 62, 63, 62, 63, which are the last two characters of the alphabet.
  // The explicit length 3 keeps the string exact.
  EXPECT_EQ(encode(std::string("\xFB\xFF\xBF", 3)), "+/+/");
  EXPECT_EQ(decode("+/+/"), std::string("\xFB\xFF\xBF", 3));
}

TEST(Base64, DecodedLengthFollowsThePadCharacters) {
  struct Case {
    const char* text;
    size_t length;
  };
  // Each group of four stands for 3 bytes less its pads, so "QUJDQQ==" gives 2 * 3 - 2 = 4. A
  // length that is no multiple of four gives 0, as do three or four pads alone.
  const Case cases[] = {
      {"", 0},    {"QQ==", 1}, {"QUI=", 2},     {"QUJD", 3}, {"QUJDRA", 0},
      {"QUJ", 0}, {"A===", 0}, {"QUJDQQ==", 4}, {"====", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kivo::base64DecodedLength(c.text, std::strlen(c.text)), c.length);
  }
  EXPECT_EQ(kivo::base64EncodedLength(0), 0u);
  EXPECT_EQ(kivo::base64EncodedLength(4), 8u);
  EXPECT_EQ(KivoString::base64EncodedLength(5), 8u);
  EXPECT_EQ(KivoString::base64DecodedLength("QUI=", 4), 2u);
}

TEST(Base64, InvalidTextDecodesToNothing) {
  // One bad character or group voids the whole text: "Zm==Zm9v" yields nothing, although its last
  // group is valid.
  const char* invalid[] = {
      "Zm9",          // not a multiple of four
      "Zm9vY",        // ditto
      "Zm9v\nYmFy",   // line break
      "Zm-v",         // URL-safe alphabet
      "Zm9_",         // ditto
      "Zm==Zm9v",     // pad before the last group
      "Z=9v",         // pad inside the last group
      "=m9v",         // ditto
      "====",         // nothing but pad
      "Zm9v\x80Zm9",  // high byte
  };
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decode(text), "");
  }
  // One character and three pads is well-formed but carries no byte.
  EXPECT_EQ(decode("A==="), "");
  // The empty last group does not spoil the ones before it, unlike invalid text.
  EXPECT_EQ(decode("Zm9vA==="), "foo");
}

TEST(Base64, LenientDecodingAcceptsAnUnpaddedTail) {
  EXPECT_EQ(decodeLenient("Zg"), "f");
  EXPECT_EQ(decodeLenient("Zm8"), "fo");
  EXPECT_EQ(decodeLenient("Zm9vYmE"), "fooba");
  EXPECT_EQ(decodeLenient("Zm9vYg"), "foob");
  // A lone last character keeps its six bits in the high bits of a byte.
  EXPECT_EQ(decodeLenient("Zm9v/"), std::string("foo\xFC", 4));
  EXPECT_EQ(decodeLenient(""), "");
  EXPECT_EQ(decodeLenient("Zm-v"), "");
  // Leniency covers missing pads only. A character outside the alphabet still discards the valid
  // group in front of it.
  EXPECT_EQ(decodeLenient("Zm9v*"), "");
  EXPECT_EQ(decodeLenient("Z=9"), "");
}

TEST(Base64, StringMakersHoldTerminatedText) {
  sp<KivoString> text = KivoString::makeWithBase64Encoding("fooba", 5);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->length(), 8);
  EXPECT_STREQ(text->data(), "Zm9vYmE=");

  sp<KivoString> bytes = KivoString::makeWithBase64Decoding("Zm9vYmE=", 8);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->length(), 5);
  EXPECT_STREQ(bytes->data(), "fooba");

  for (const char* bad : {"Zm9", "Zm-v", "A==="}) {
    SCOPED_TRACE(bad);
    // Bad text gives an empty string, not null, so a caller cannot tell it from valid empty input
    // by testing the pointer.
    sp<KivoString> empty = KivoString::makeWithBase64Decoding(bad, std::strlen(bad));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0);
    EXPECT_STREQ(empty->data(), "");
  }
  sp<KivoString> none = KivoString::makeWithBase64Encoding(nullptr, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->length(), 0);
}

}  // namespace
