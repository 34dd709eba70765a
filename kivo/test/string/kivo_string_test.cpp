/*
 * Checks the ways to make an immutable, counted string: copying bytes, filling a reserved buffer,
 * formatting, joining, reusing the owner of a slice, and adopting heap text. Copied text lives in
 * the same block as the object, while adopted text keeps its own allocation and is freed by the
 * string. Lengths count bytes and exclude the terminating NUL, so text may contain NULs itself.
 * The tests read contents through a helper that goes by length.
 */
#include "string/kivo_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "string/string_slice.h"

namespace {

std::string text(const sp<KivoString>& string) {
  // Uses the stored length, not strlen, so bytes after an embedded NUL are compared too.
  return std::string(string->data(), size_t(string->length()));
}

TEST(KivoString, CopyMakersKeepBytesInlineAndTerminated) {
  sp<KivoString> bytes = KivoString::makeWithBytes("ab\0cd", 5);
  EXPECT_EQ(bytes->length(), 5);
  EXPECT_EQ(text(bytes), std::string("ab\0cd", 5));
  EXPECT_EQ(bytes->data()[5], '\0');
  // Inline: the text follows the object inside its own block.
  EXPECT_EQ(bytes->data(), reinterpret_cast<const char*>(bytes.get()) + sizeof(KivoString));
  EXPECT_EQ(bytes->strongCount(), 1);

  char* writable = nullptr;
  sp<KivoString> filled = KivoString::makeWithCapacity(3, &writable);
  // The capacity of 3 does not include the terminator, yet there is room for it: the fourth byte
  // copied here is the NUL.
  std::memcpy(writable, "xyz", 4);
  EXPECT_EQ(text(filled), "xyz");

  EXPECT_EQ(text(KivoString::makeWithBytes(nullptr, 0)), "");
}

TEST(KivoString, MakeEmptyHasNoData) {
  sp<KivoString> empty = KivoString::makeEmpty();
  // This empty string has a null data pointer, unlike the empty result of a join, which points at
  // the static empty text. Code that needs a C string must not use data() unchecked.
  EXPECT_EQ(empty->data(), nullptr);
  EXPECT_EQ(empty->length(), 0);
}

TEST(KivoString, MakeWithStringSliceReusesAWholeOwner) {
  sp<KivoString> source = KivoString::makeWithBytes("abcdef", 6);
  StringSlice whole(source);
  sp<KivoString> same = KivoString::makeWithStringSlice(whole);
  EXPECT_EQ(same.get(), source.get());
  // The three references are source, the slice and the returned string, so nothing was copied.
  EXPECT_EQ(source->strongCount(), 3);

  // A part of the owner cannot be represented by the owner itself, so its bytes go into a new
  // string.
  sp<KivoString> part = KivoString::makeWithStringSlice(whole.substring(1, 2));
  EXPECT_NE(part.get(), source.get());
  EXPECT_EQ(text(part), "bc");
  // An unowned slice has no string to hand back, so a whole-text slice is copied here too.
  sp<KivoString> unowned = KivoString::makeWithStringSlice(StringSlice::makeUnowned("xy", 2, true));
  EXPECT_EQ(text(unowned), "xy");
}

TEST(KivoString, MakeWithFormatSizesExactly) {
  sp<KivoString> string = KivoString::makeWithFormat("%05d|%s", 42, "abc");
  EXPECT_EQ(text(string), "00042|abc");
  EXPECT_EQ(string->data()[string->length()], '\0');
  EXPECT_EQ(text(KivoString::makeWithFormat("%s", "")), "");
}

TEST(KivoString, RejectedFormatGivesNull) {
  // In the C locale a wide character outside ASCII cannot be converted, so
  // vsnprintf reports an error.
  const wchar_t wide[] = {wchar_t(0x4E2D), 0};
  EXPECT_FALSE(KivoString::makeWithFormat("%ls", wide));
  // The slice form has no null to return and reports the same failure as an empty slice, which
  // looks just like a format that produced nothing.
  EXPECT_EQ(StringSlice::makeWithFormat("%ls", wide).length(), 0);
}

TEST(KivoString, JoinersPutTheSeparatorBetweenItems) {
  struct Case {
    const char* why;
    std::vector<std::string> items;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {"three items", {"a", "b", "c"}, ", ", "a, b, c"},
      {"one item", {"only"}, "--", "only"},
      {"empty items", {"", ""}, "|", "|"},
      {"empty separator", {"ab", "cd"}, "", "abcd"},
  };
  // Separators go between items even when these are empty: two empty items give one "|", and a
  // single item gives none. Both joiners must agree on each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<StringSlice> slices(c.items.begin(), c.items.end());
    sp<KivoString> joined = KivoString::makeByJoining(slices, c.separator);
    EXPECT_EQ(text(joined), c.expected);
    EXPECT_EQ(joined->data()[joined->length()], '\0');

    std::vector<sp<KivoString>> strings;
    for (const std::string& item : c.items)
      strings.push_back(KivoString::makeWithBytes(item.data(), item.size()));
    EXPECT_EQ(text(KivoString::makeByJoiningStrings(strings, c.separator)), c.expected);
  }
}

TEST(KivoString, JoiningNothingGivesTheStaticEmptyText) {
  // A null item pointer is allowed when the count is 0.
  sp<KivoString> joined = KivoString::makeByJoining(nullptr, 0, ",");
  EXPECT_EQ(joined->data(), kivo::kEmptyText);
  EXPECT_EQ(joined->length(), 0);
}

TEST(KivoString, IsEqualComparesTypeAndBytes) {
  class Other : public KivoObject {};
  sp<KivoString> a = KivoString::makeWithBytes("abc", 3);
  sp<KivoString> b = KivoString::makeWithFormat("%s", "abc");
  sp<KivoString> c = KivoString::makeWithBytes("abd", 3);
  sp<KivoString> shorter = KivoString::makeWithBytes("ab", 2);
  // An object of another KivoObject type must be refused before its bytes are read as a string;
  // null is refused as well.
  sp<Other> other = kivo::makeObject<Other>();
  EXPECT_TRUE(a->isEqual(a.get()));
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_FALSE(a->isEqual(c.get()));
  EXPECT_FALSE(a->isEqual(shorter.get()));
  EXPECT_FALSE(a->isEqual(other.get()));
  EXPECT_FALSE(a->isEqual(nullptr));
}

TEST(KivoString, DescribeIsTheWholeText) {
  sp<KivoString> string = KivoString::makeWithBytes("map.json", 8);
  StringSlice description = string->describe();
  // The description shares the string itself as its owner, so describing a string copies no text.
  EXPECT_EQ(description.owner(), string.get());
  EXPECT_TRUE(description.nulTerminated());
  EXPECT_EQ(description.toStdString(), "map.json");
}

TEST(KivoString, AdoptedTextIsFreedWithTheString) {
  // Four bytes hold the three characters and the NUL. Ownership passes to the string below, so the
  // test must not free the buffer itself.
  char* heap = static_cast<char*>(std::malloc(4));
  std::memcpy(heap, "abc", 4);
  sp<KivoString> string = KivoString::makeByAdopting(heap, 3);
  EXPECT_EQ(string->data(), heap);
  EXPECT_EQ(text(string), "abc");
  // ASan reports a leak if the destructor does not free the text.
}

}  // namespace
