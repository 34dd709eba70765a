/*
 * Tests the texts for format numbers and the range predicates on them. Format 0 means none and 1
 * incompatible, so real layouts start at 2 and the highest valid number is the latest.
 */
#include "messages/message_format.h"

#include <gtest/gtest.h>

namespace telvor_gui {
namespace {

TEST(MessageFormatText, PlainNumberingUpToOldV14) {
  const std::pair<MessageFormat, const char*> cases[] = {
      {0, "none"},    {1, "incompatible"}, {2, "old v1"},    {15, "old v14"},
      {16, "latest"}, {17, "[unknown]"},   {-3, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(messageFormatText(format, 16).toStdString(), text);
  }
  // With 18 as the latest format the plain numbering no longer applies, even to format 2.
  EXPECT_EQ(messageFormatText(2, 18).toStdString(), "[unknown]");
}

TEST(MessageFormatText, OwnLabelsForOlderLayouts) {
  // Format 2 takes the first label, so format 5 shows index 3, "old v3.1", and five labels make 7
  // the latest.
  static const char* const kOlder[] = {"old v1", "old v2", "old v3", "old v3.1", "old v4"};
  const std::pair<MessageFormat, const char*> cases[] = {{1, "incompatible"}, {4, "old v3"},
                                                         {5, "old v3.1"},     {6, "old v4"},
                                                         {7, "latest"},       {8, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(messageFormatText(format, kOlder, 5).toStdString(), text);
  }
}

TEST(MessageFormatPredicates, NeverTrueForNoneOrIncompatible) {
  struct Case {
    MessageFormat format;
    bool above3;
    bool within2to3;
  };
  const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, true},
                        {3, false, true},  {4, true, false},  {5, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(formatAbove(c.format, 3), c.above3);
    EXPECT_EQ(formatWithin(c.format, 2, 3), c.within2to3);
  }
  // Lower limits of 0 would let 1 through by number alone, so the predicates must exclude it
  // themselves.
  EXPECT_FALSE(formatAbove(1, 0));
  EXPECT_FALSE(formatWithin(1, 0, 5));
}

}  // namespace
}  // namespace telvor_gui
