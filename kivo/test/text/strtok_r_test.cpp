/*
 * Checks a tokenizer that cuts a string in place and keeps its position in a cursor owned by the
 * caller. The first call passes the text, later calls pass null with the same cursor.
 */
#include "text/strtok_r.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes the input by value because the tokenizer writes into it. For an empty string &input[0] is
// still valid and refers to the NUL.
std::vector<std::string> tokens(std::string input, const char* delimiters) {
  std::vector<std::string> result;
  char* cursor = nullptr;
  for (char* token = kivo::strtok_r(&input[0], delimiters, &cursor); token;
       token = kivo::strtok_r(nullptr, delimiters, &cursor))
    result.push_back(token);
  return result;
}

TEST(StrtokR, SkipsDelimiterRunsAndEndsWithNull) {
  struct Case {
    const char* input;
    const char* delimiters;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {",,a,b", ",", {"a", "b"}},
      {"a,,b,", ",", {"a", "b"}},
      {"x y\tz", " \t", {"x", "y", "z"}},
      {",,,", ",", {}},
      {"", ",", {}},
      {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(tokens(c.input, c.delimiters), c.expected);
  }
}

TEST(StrtokR, WritesNulAndLeavesTheCursorBehindIt) {
  char text[] = "ab,cd";
  char* cursor = nullptr;
  char* first = kivo::strtok_r(text, ",", &cursor);
  EXPECT_EQ(first, text);
  EXPECT_EQ(text[2], '\0');
  EXPECT_EQ(cursor, text + 3);
  EXPECT_EQ(kivo::strtok_r(nullptr, ",", &cursor), text + 3);
  // The last token ends at the string's own NUL, and the cursor stays on it instead of stepping
  // past the array.
  EXPECT_EQ(cursor, text + 5);
  EXPECT_EQ(kivo::strtok_r(nullptr, ",", &cursor), nullptr);
  EXPECT_EQ(cursor, text + 5);

  // With neither a text nor a saved position the call must give null.
  char* none = nullptr;
  EXPECT_EQ(kivo::strtok_r(nullptr, ",", &none), nullptr);
}

}  // namespace
