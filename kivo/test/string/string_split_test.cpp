/*
 * Checks how text is searched and cut up: a byte search, splitting at a whole separator, and
 * tokenizing at a set of single delimiter characters. Splitting keeps the empty pieces around
 * separators, while tokenizing drops them. The table tests run the calls that return a whole list
 * and compare it as copied strings. The other tests step through a splitter or tokenizer one piece
 * at a time, or look at the slices themselves, to check positions, the shared owner and the
 * missing terminator.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "string/find_bytes.h"
#include "string/string_slice.h"
#include "string/string_slice_splitter.h"
#include "string/string_slice_tokenizer.h"

namespace {

// Copies the slices into strings, so that lists are compared by content and not by where the
// pieces lie.
std::vector<std::string> texts(const std::vector<StringSlice>& slices) {
  std::vector<std::string> result;
  for (const StringSlice& slice : slices)
    result.push_back(slice.toStdString());
  return result;
}

TEST(FindBytes, FindsNeedleOrReturnsEnd) {
  struct Case {
    const char* why;
    std::string haystack;
    std::string needle;
    long expected;  // offset from begin; -1 means end
  };
  const Case cases[] = {
      {"first of two", "xxabab", "ab", 2},
      {"false start", "aab", "ab", 1},
      {"absent", "abc", "d", -1},
      {"cut short by the end", "abcab", "abc", 0},
      {"only partial at the end", "xxab", "abc", -1},
      {"empty needle at begin", "abc", "", 0},
      {"empty haystack", "", "a", -1},
      {"shared NUL matches", std::string("a\0x", 3), std::string("a\0y", 3), 0},
      {"NUL as first byte", std::string("ab\0", 3), std::string("\0", 1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const char* begin = c.haystack.data();
    const char* end = begin + c.haystack.size();
    const char* found = kivo::findBytes(begin, end, c.needle.data(), c.needle.size());
    // The end pointer is tested first, so it counts as absent even where it equals begin, as in
    // the empty haystack. A match in "xxabab" at begin + 2 gives 2.
    EXPECT_EQ(found == end ? -1 : found - begin, c.expected);
  }
}

TEST(StringSliceSplit, KeepsEmptyPieces) {
  struct Case {
    const char* why;
    const char* input;
    const char* separator;
    std::vector<std::string> expected;
  };
  // With a separator that is not empty, n separators give n + 1 pieces: "a,b," has two and gives
  // three, the last one empty. Empty text is the exception and gives no piece at all, not one
  // empty piece.
  const Case cases[] = {
      {"trailing separator", "a,b,", ",", {"a", "b", ""}},
      {"leading separator", ",a", ",", {"", "a"}},
      {"adjacent separators", "a,,b", ",", {"a", "", "b"}},
      {"only a separator", ",", ",", {"", ""}},
      {"no separator", "abc", ",", {"abc"}},
      {"empty text", "", ",", {}},
      {"long separator", "a::b::", "::", {"a", "b", ""}},
      {"separator longer than text", "a", "::", {"a"}},
      {"empty separator gives the whole text", "a,b", "", {"a,b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(texts(StringSlice(c.input).split(c.separator)), c.expected);
  }
}

TEST(StringSliceSplit, PiecesShareTheOwnerAndAreNotTerminated) {
  StringSlice line("x;y");
  const std::vector<StringSlice> pieces = line.split(";");
  // An assertion that ends the test, as pieces[1] is read below.
  ASSERT_EQ(pieces.size(), 2u);
  for (const StringSlice& piece : pieces) {
    EXPECT_EQ(piece.owner(), line.owner());
    // This holds for the last piece too, although it ends where the line ends.
    EXPECT_FALSE(piece.nulTerminated());
  }
  // 'x' is at 0 and ';' at 1, so the second piece must point at offset 2 of the line's own bytes,
  // which a copy would not.
  EXPECT_EQ(pieces[1].data(), line.data() + 2);
}

TEST(StringSliceSplit, SplitIntoStopsAtMaxCount) {
  StringSlice line("1,2,3,4");
  StringSlice out[3];
  EXPECT_EQ(line.splitInto(",", out, 3), 3);
  // The rest is left out and not folded into the last slot: the third piece is "3", not "3,4".
  EXPECT_EQ(out[2].toStdString(), "3");
  EXPECT_EQ(line.splitInto(",", out, 0), 0);
  EXPECT_EQ(line.splitInto(",", out, -1), 0);
  // Fewer pieces than slots: the count covers "a" and the empty piece after the comma.
  EXPECT_EQ(StringSlice("a,").splitInto(",", out, 3), 2);
  EXPECT_EQ(StringSlice("").splitInto(",", out, 3), 0);
}

TEST(StringSliceSplitter, ReportsWhereEachPieceLies) {
  StringSlice text("ab, c, ");
  StringSliceSplitter splitter(text, ", ");
  std::vector<std::string> pieces;
  std::vector<std::pair<int, int>> where;
  StringSlice piece;
  kivo::Range range;
  while (splitter.next(&piece, &range)) {
    pieces.push_back(piece.toStdString());
    where.emplace_back(range.location, range.length);
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "c", ""}));
  // "ab" fills 0 and 1, the separator 2 and 3, "c" 4, and the second separator 5 and 6. The empty
  // last piece therefore lies at 7, the length of the text.
  EXPECT_EQ(where, (std::vector<std::pair<int, int>>{{0, 2}, {4, 1}, {7, 0}}));
  // A finished splitter keeps returning false, and the range argument may be left out.
  EXPECT_FALSE(splitter.next(&piece));
}

TEST(StringSliceSplitter, KeepsATemporarySeparatorAlive) {
  StringSlice text("a|b");
  // Both arguments are temporaries that are gone after this statement, yet the calls to next below
  // still need the text and the separator's bytes.
  StringSliceSplitter splitter(text.substring(0, 3), StringSlice(std::string("|")));
  StringSlice piece;
  ASSERT_TRUE(splitter.next(&piece));
  EXPECT_EQ(piece.toStdString(), "a");
  ASSERT_TRUE(splitter.next(&piece));
  EXPECT_EQ(piece.toStdString(), "b");
}

TEST(StringSliceTokenize, SkipsRunsOfDelimiters) {
  struct Case {
    const char* why;
    const char* input;
    const char* delimiters;
    std::vector<std::string> expected;
  };
  // Each character of the set delimits on its own, so a space and a tab both cut "x y\tz". An
  // empty set cuts nowhere and gives the whole text.
  const Case cases[] = {
      {"runs at both ends", ",,a,,b,,", ",", {"a", "b"}},
      {"several delimiters", "x y\tz", " \t", {"x", "y", "z"}},
      {"only delimiters", ",,,", ",", {}},
      {"empty text", "", ",", {}},
      {"empty set", "a b", "", {"a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(texts(StringSlice(c.input).tokenize(c.delimiters)), c.expected);
  }
}

TEST(StringSliceTokenizer, ReportsWhereEachTokenLies) {
  StringSlice text("  12 345 ");
  StringSliceTokenizer tokenizer(text, " ");
  StringSlice token;
  kivo::Range range;
  ASSERT_TRUE(tokenizer.next(&token, &range));
  EXPECT_EQ(token.toStdString(), "12");
  EXPECT_EQ(range, (kivo::Range{2, 2}));
  EXPECT_FALSE(token.nulTerminated());
  EXPECT_EQ(token.owner(), text.owner());
  ASSERT_TRUE(tokenizer.next(&token, &range));
  // The space at 4 is skipped, so "345" starts at 5.
  EXPECT_EQ(range, (kivo::Range{5, 3}));
  // The space left at the end gives no empty token, where a splitter would give an empty piece.
  EXPECT_FALSE(tokenizer.next(&token, &range));
}

}  // namespace
