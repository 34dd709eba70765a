/*
 * Turns a family's format value into its display label; the plainly numbered overload checks its
 * range and then hands the shared label table to the general one.
 */
#include "messages/message_format.h"

#include <cstring>

namespace telvor_gui {
namespace {

StringSlice staticText(const char* text) {
  // The slice borrows the characters, so the text must outlive it; string literals do.
  return StringSlice::makeUnowned(text, int32_t(std::strlen(text)), true);
}

// Plain numbering reaches "old v14" (the planning state family).
const char* const kOldLabels[] = {"old v1",  "old v2",  "old v3",  "old v4", "old v5",
                                  "old v6",  "old v7",  "old v8",  "old v9", "old v10",
                                  "old v11", "old v12", "old v13", "old v14"};
constexpr int32_t kOldLabelCount = int32_t(sizeof(kOldLabels) / sizeof(kOldLabels[0]));

}  // namespace

StringSlice messageFormatText(MessageFormat format, const char* const* olderLabels,
                              int32_t olderCount) {
  if (format == kMessageFormatNone) {
    return staticText("none");
  }
  if (format == kMessageFormatIncompatible) {
    return staticText("incompatible");
  }
  // With two older labels, 2 and 3 index entries 0 and 1, 4 is "latest" and 5 is unknown.
  if (format >= kMessageFormatOldV1 && format < kMessageFormatOldV1 + olderCount) {
    return staticText(olderLabels[format - kMessageFormatOldV1]);
  }
  if (format == kMessageFormatOldV1 + olderCount) {
    return staticText("latest");
  }
  return staticText("[unknown]");
}

StringSlice messageFormatText(MessageFormat format, MessageFormat latest) {
  int32_t olderCount = latest - kMessageFormatOldV1;
  // A `latest` of 16 uses all 14 labels; 17 would index past the table.
  if (olderCount < 0 || olderCount > kOldLabelCount) {
    return staticText("[unknown]");
  }
  return messageFormatText(format, kOldLabels, olderCount);
}

}  // namespace telvor_gui
