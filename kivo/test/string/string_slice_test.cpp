/*
 * Checks a slice type that views a range of bytes, usually holds a strong reference to the string
 * that owns them, and remembers whether a NUL follows its last byte. Text from outside is copied
 * into a new string, while substrings and trimming share the owner and only move the bounds.
 * Operations that need new text, such as replacing, joining or c_str() on an unterminated slice,
 * make a new owner. Positions and lengths are in bytes, also in the UTF-8 functions.
 */
#include "string/string_slice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string text(const StringSlice& slice) {
  return slice.toStdString();
}

TEST(StringSlice, OutsideTextIsCopiedIntoAnOwnedString) {
  char buffer[] = "hello";
  StringSlice slice(buffer);
  // The slice must not see this change, since it took a copy of the buffer when it was made.
  buffer[0] = 'j';
  EXPECT_EQ(text(slice), "hello");
  ASSERT_NE(slice.owner(), nullptr);
  EXPECT_EQ(slice.owner()->strongCount(), 1);
  EXPECT_TRUE(slice.nulTerminated());
  EXPECT_NE(slice.data(), buffer);

  // The std::string form uses the string's own size, so the embedded NUL does not end the text.
  const std::string bytes("a\0b", 3);
  StringSlice fromStd(bytes);
  EXPECT_EQ(fromStd.length(), 3);
  EXPECT_EQ(text(fromStd), bytes);
  StringSlice fromRange("abcdef", 2);
  EXPECT_EQ(text(fromRange), "ab");
  EXPECT_EQ(fromRange.data()[2], '\0');
}

TEST(StringSlice, DefaultSliceIsEmptyWithoutOwner) {
  StringSlice slice;
  EXPECT_EQ(slice.data(), nullptr);
  EXPECT_EQ(slice.length(), 0);
  EXPECT_FALSE(slice.nulTerminated());
  EXPECT_EQ(slice.owner(), nullptr);
  // Data is null here, so c_str() has to supply an empty text instead of passing the pointer on.
  EXPECT_STREQ(slice.c_str(), "");
}

TEST(StringSlice, SlicesOfAStringRetainItAndSubSlicesShareIt) {
  sp<KivoString> string = KivoString::makeWithBytes("abcdef", 6);
  {
    StringSlice whole(string);
    EXPECT_EQ(string->strongCount(), 2);
    EXPECT_EQ(whole.data(), string->data());
    EXPECT_TRUE(whole.nulTerminated());
    // The substring holds its own reference to the owner, so it stays valid even if the slice it
    // came from goes away.
    StringSlice piece = whole.substring(1, 3);
    EXPECT_EQ(piece.owner(), string.get());
    EXPECT_EQ(piece.data(), string->data() + 1);
    EXPECT_EQ(string->strongCount(), 3);
    StringSlice copy;
    copy = piece;
    EXPECT_EQ(string->strongCount(), 4);
    // Assignment drops the reference to the old owner, from 4 to 3, and takes one to a new string
    // made from the std::string.
    copy = std::string("other");
    EXPECT_EQ(string->strongCount(), 3);
    EXPECT_EQ(text(copy), "other");
  }
  EXPECT_EQ(string->strongCount(), 1);
}

TEST(StringSlice, SubstringsKeepTheTerminatorOnlyAtTheEnd) {
  StringSlice slice("abcdef");
  // Byte 3 is 'd' and not a NUL, so this piece loses the terminator; the piece below reaches the
  // end of the owner and keeps it.
  EXPECT_FALSE(slice.substring(0, 3).nulTerminated());
  EXPECT_TRUE(slice.substring(3, 3).nulTerminated());
  EXPECT_EQ(text(slice.substring(kivo::Range{2, 2})), "cd");

  // A negative start counts from the end: -3 in six bytes means position 3.
  StringSlice tail = slice.substringFrom(-3);
  EXPECT_EQ(text(tail), "def");
  EXPECT_TRUE(tail.nulTerminated());
  EXPECT_EQ(text(slice.substringFrom(4)), "ef");
  // The piece runs to the end of its parent, but the parent is unterminated itself, so the flag
  // must be inherited and not derived from the position alone.
  EXPECT_FALSE(slice.substring(0, 3).substringFrom(1).nulTerminated());
}

TEST(StringSlice, CStrCopiesOnceWhenTheSliceIsNotTerminated) {
  StringSlice slice("abcdef");
  StringSlice middle = slice.substring(1, 3);
  // c_str() copies "bcd" into a new string and makes the slice point at it. The slice changes its
  // owner and gives up the old one, and pointers from an earlier data() call no longer belong to
  // it.
  const char* first = middle.c_str();
  EXPECT_STREQ(first, "bcd");
  EXPECT_TRUE(middle.nulTerminated());
  EXPECT_NE(middle.owner(), slice.owner());
  EXPECT_EQ(slice.owner()->strongCount(), 1);
  EXPECT_EQ(middle.c_str(), first);  // no second copy

  StringSlice end = slice.substring(3, 3);
  // A slice that already ends at the NUL needs no copy and returns its own position in the owner.
  EXPECT_EQ(end.c_str(), slice.data() + 3);
}

TEST(StringSlice, CStrOfAStringMadeEmptyIsTheEmptyText) {
  sp<KivoString> empty = KivoString::makeEmpty();
  StringSlice slice(empty);
  ASSERT_NE(slice.c_str(), nullptr);
  EXPECT_STREQ(slice.c_str(), "");
}

TEST(StringSlice, CompareOrdersBytesThenLength) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // The common bytes decide first and the length only on a tie, so "b" sorts after "abc". Bytes
  // compare as unsigned: 0xff is above 'a', though as a signed char it would be -1.
  const Case cases[] = {
      {"ab", "abc", -1}, {"abc", "ab", 1}, {"abc", "abc", 0}, {"", "", 0},
      {"", "a", -1},     {"b", "abc", 1},  {"\xff", "a", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(StringSlice(c.a).compare(StringSlice(c.b)), c.expected);
  }
  // A slice with null data compares equal to one that points at empty text.
  EXPECT_EQ(StringSlice().compare(StringSlice("")), 0);
}

TEST(StringSlice, EqualsIgnoringCaseFoldsAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  // '@' and '`', '[' and '{', and the last bytes of the two accented letters each differ only by
  // 0x20, like upper and lower case ASCII letters. Folding by that bit without a letter check
  // would wrongly call them equal.
  const Case cases[] = {
      {"Map.JSON", "map.json", true},
      {"abc", "abcd", false},
      {"", "", true},
      {"@", "`", false},
      {"[", "{", false},
      {"\xc3\xa9", "\xc3\x89", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(StringSlice(c.a).equalsIgnoringCase(StringSlice(c.b)), c.expected);
  }
}

TEST(StringSlice, CountIncludesOverlappingOccurrences) {
  struct Case {
    const char* haystack;
    const char* needle;
    int expected;
  };
  // The search moves on by one byte after a match, so "aa" is found in "aaaa" at 0, 1 and 2. An
  // empty needle matches at each position including the end, which gives length + 1.
  const Case cases[] = {
      {"aaaa", "aa", 3}, {"abcabc", "abc", 2}, {"abc", "abcd", 0},
      {"abc", "", 4},    {"", "", 1},          {"abc", "x", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
    EXPECT_EQ(StringSlice(c.haystack).count(StringSlice(c.needle)), c.expected);
  }
}

TEST(StringSlice, FindReportsRangeOrMinusOneAndZero) {
  struct Case {
    const char* why;
    // std::string lets the cases carry embedded NULs, which a const char* would cut off.
    std::string haystack;
    int start;
    std::string needle;
    kivo::Range expected;
  };
  // The comparison stops as strncmp does once both sides have a NUL, so "a\0c" matches "a\0b" and
  // still reports all 3 bytes. An empty needle matches at the start position unless that is the
  // length of the text.
  const Case cases[] = {
      {"first occurrence", "abcabc", 0, "bc", {1, 2}},
      {"at or after start", "abcabc", 2, "bc", {4, 2}},
      {"absent", "abcabc", 0, "x", {-1, 0}},
      {"needle past the end", "abcabc", 5, "cd", {-1, 0}},
      {"start at the length", "abc", 3, "c", {-1, 0}},
      {"empty needle at the length", "abc", 3, "", {-1, 0}},
      {"empty needle elsewhere", "abc", 1, "", {1, 0}},
      {"negative start searches from 0", "abc", -5, "a", {0, 1}},
      {"shared NUL ends the comparison",
       std::string("xa\0b", 4),
       0,
       std::string("a\0c", 3),
       {1, 3}},
      {"differing byte before the NUL",
       std::string("xab\0", 4),
       0,
       std::string("ac\0", 3),
       {-1, 0}},
      {"needle longer than what is left", "abc", 0, "abcd", {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const kivo::Range found = StringSlice(c.haystack).find(c.start, StringSlice(c.needle));
    EXPECT_EQ(found.location, c.expected.location);
    EXPECT_EQ(found.length, c.expected.length);
  }
}

TEST(StringSlice, FindCodePointLocatesUtf8Sequences) {
  // "aé€😀" then an invalid byte and "é" again.
  StringSlice slice("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\xc3\xa9");
  struct Case {
    const char* why;
    int start;
    uint32_t codePoint;
    kivo::Range expected;
  };
  // The sequences start at bytes 0, 1, 3, 6 and 11, with the invalid byte at 10 and a length of
  // 13. A start of 2 falls inside the first two-byte letter, so the search has to step over the
  // stray continuation byte and finds the second one at 11.
  const Case cases[] = {
      {"ascii", 0, 'a', {0, 1}},
      {"two bytes", 0, 0xE9, {1, 2}},
      {"three bytes", 0, 0x20AC, {3, 3}},
      {"four bytes", 0, 0x1F600, {6, 4}},
      {"after start, past an invalid byte", 2, 0xE9, {11, 2}},
      {"absent", 0, 'z', {-1, 0}},
      {"start at the end", 13, 0xE9, {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const kivo::Range found = slice.findCodePoint(c.start, c.codePoint);
    EXPECT_EQ(found.location, c.expected.location);
    EXPECT_EQ(found.length, c.expected.length);
  }
  StringSlice cutShort("ab\xe2\x82");
  // Only two of the three bytes are there, so the sequence must not be completed from beyond the
  // end of the slice.
  EXPECT_FALSE(cutShort.findCodePoint(0, 0x20AC).found());
}

TEST(StringSlice, NextCodePointConsumesFromTheFront) {
  StringSlice slice("a\xc3\xa9\xe2\x82\xac");
  std::vector<uint32_t> codePoints;
  std::vector<int> lengths;
  uint32_t codePoint = 0;
  int byteLength = 0;
  // Each successful call moves the front of the slice past the decoded bytes, so the loop ends
  // when the slice is empty.
  while (slice.nextCodePoint(&codePoint, &byteLength)) {
    codePoints.push_back(codePoint);
    lengths.push_back(byteLength);
  }
  EXPECT_EQ(codePoints, (std::vector<uint32_t>{'a', 0xE9, 0x20AC}));
  EXPECT_EQ(lengths, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(slice.length(), 0);
}

TEST(StringSlice, NextCodePointLeavesInvalidTextUnchanged) {
  // The cases are a byte that cannot start a sequence, a truncated sequence, an overlong form of
  // '/', and an encoded surrogate. The first literal is split because the hex escape would
  // otherwise take in the 'a'.
  const char* const texts[] = {
      "\xff"
      "a",
      "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80"};
  for (const char* bytes : texts) {
    SCOPED_TRACE(bytes);
    StringSlice slice(bytes);
    const char* data = slice.data();
    uint32_t codePoint = 7;
    // A false result means either the end or invalid text, and the slice does not move, so a
    // caller tells the two apart by the remaining length and must skip a bad byte itself.
    EXPECT_FALSE(slice.nextCodePoint(&codePoint));
    EXPECT_EQ(slice.data(), data);
    EXPECT_EQ(slice.length(), int(std::strlen(bytes)));
    EXPECT_EQ(codePoint, 7u);
  }
}

TEST(StringSlice, LastIndexOfAndWhere) {
  StringSlice path("dir/sub/file.png");
  EXPECT_EQ(path.lastIndexOf('/'), 7);
  EXPECT_EQ(path.lastIndexOf('#'), -1);
  EXPECT_EQ(StringSlice().lastIndexOf('/'), -1);
  // The last '/' is at 7 and the '.' at 12, and the later match wins.
  EXPECT_EQ(path.lastIndexWhere([](char c) { return c == '.' || c == '/'; }), 12);
  // The NUL after the text is not part of the slice, so the predicate is not given it.
  EXPECT_EQ(path.lastIndexWhere([](char c) { return c == '\0'; }), -1);
}

TEST(StringSlice, TrimmingRemovesBlankBytesOnly) {
  struct Case {
    const char* why;
    const char* input;
    const char* both;
    const char* left;
    const char* right;
  };
  // Only space, tab, CR and LF count as blank; vertical tab and form feed stay, which isspace
  // would also remove.
  const Case cases[] = {
      {"blanks around", " a b ", "a b", "a b ", " a b"},
      {"all four blank bytes", "\t \r\n", "", "", ""},
      {"empty", "", "", "", ""},
      {"nothing to trim", "ab", "ab", "ab", "ab"},
      {"other control bytes stay", "\v\fa\f", "\v\fa\f", "\v\fa\f", "\v\fa\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    StringSlice slice(c.input);
    EXPECT_EQ(text(slice.trimmed()), c.both);
    EXPECT_EQ(text(slice.trimmedLeft()), c.left);
    EXPECT_EQ(text(slice.trimmedRight()), c.right);
  }
}

TEST(StringSlice, TrimmingKeepsOwnerAndTerminatorAsDocumented) {
  StringSlice slice(" ab ");
  StringSlice both = slice.trimmed();
  EXPECT_EQ(both.owner(), slice.owner());
  // Trimming the right end leaves a blank after the slice instead of the NUL, so the flag has to
  // go. Left trimming does not touch the end and keeps it.
  EXPECT_FALSE(both.nulTerminated());
  EXPECT_TRUE(slice.trimmedLeft().nulTerminated());
  EXPECT_FALSE(slice.trimmedRight().nulTerminated());
  EXPECT_TRUE(StringSlice(" ab").trimmedRight().nulTerminated());

  // When nothing remains, the result points at the static empty text without an owner, so it does
  // not keep the original string alive.
  StringSlice blank = StringSlice(" \t").trimmed();
  EXPECT_EQ(blank.owner(), nullptr);
  EXPECT_TRUE(blank.nulTerminated());
  EXPECT_EQ(blank.data(), kivo::kEmptyText);
  EXPECT_EQ(StringSlice().trimmed().data(), kivo::kEmptyText);
}

TEST(StringSlice, ReplacedBuildsANewTerminatedString) {
  struct Case {
    const char* why;
    const char* input;
    kivo::Range range;
    const char* replacement;
    const char* expected;
  };
  // The range is fitted to the text first: {2, 10} in three bytes becomes {2, 1} and gives "abZ",
  // while location 9 moves to 3 with nothing left to remove, so the text is appended.
  const Case cases[] = {
      {"middle", "abcdef", {2, 2}, "XYZ", "abXYZef"},
      {"front", "abcdef", {0, 1}, "", "bcdef"},
      {"insert at the end", "abc", {3, 0}, "!", "abc!"},
      {"whole", "abc", {0, 3}, "x", "x"},
      {"range past the end is cut", "abc", {2, 10}, "Z", "abZ"},
      {"location past the end appends", "abc", {9, 1}, "Z", "abcZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    StringSlice source(c.input);
    StringSlice result = source.substring(0, source.length()).replaced(c.range, c.replacement);
    EXPECT_EQ(text(result), c.expected);
    EXPECT_TRUE(result.nulTerminated());
    EXPECT_NE(result.owner(), source.owner());
    EXPECT_EQ(result.data()[result.length()], '\0');
  }
}

TEST(StringSlice, ReplacedWithNegativeLocationCopiesTheSlice) {
  StringSlice source("abcdef");
  StringSlice piece = source.substring(1, 2);
  // A default range has a negative location, like the result of a failed find(), so such a result
  // can be passed on and leaves the text as it was. The slice comes back sharing its owner, still
  // without a terminator.
  StringSlice same = piece.replaced(kivo::Range{}, "zzz");
  EXPECT_EQ(same.data(), piece.data());
  EXPECT_EQ(same.owner(), source.owner());
  EXPECT_EQ(same.nulTerminated(), piece.nulTerminated());
}

TEST(StringSlice, JoinUsesTheSliceAsSeparator) {
  const std::vector<StringSlice> items = {"a", "bc", "", "d"};
  // The empty third item still has separators on both sides, hence ", , " in the result.
  StringSlice joined = StringSlice(", ").join(items);
  EXPECT_EQ(text(joined), "a, bc, , d");
  EXPECT_TRUE(joined.nulTerminated());
  // With a count of 1 only the first item is read and no separator is written.
  EXPECT_EQ(text(StringSlice("-").join(items.data(), 1)), "a");
  StringSlice none = StringSlice("-").join(std::vector<StringSlice>{});
  EXPECT_EQ(none.length(), 0);
  EXPECT_STREQ(none.c_str(), "");
}

TEST(StringSlice, MakeWithFormatFormatsLikePrintf) {
  StringSlice slice = StringSlice::makeWithFormat("%s(%d) %.2f", "x", 42, 1.5);
  EXPECT_EQ(text(slice), "x(42) 1.50");
  EXPECT_TRUE(slice.nulTerminated());
  // Long output must come out whole, not cut to the size of some fixed buffer.
  const std::string longText(5000, 'q');
  EXPECT_EQ(text(StringSlice::makeWithFormat("%s", longText.c_str())), longText);
}

}  // namespace
