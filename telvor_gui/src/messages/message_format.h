#pragma once
// MessageFormat: which layout the last message of a versioned family had.
// Per family: 0 no message yet, 1 the last record matched no known layout
// (the message pointer is then null), 2, 3, ... the older layouts from the
// oldest up ("old v1" is 2), the family's highest value its current layout
// ("latest"). Values are family-specific.
//
// Labels are StringSlices over static NUL-terminated literals without owner.
// Field-availability predicates are fixed tests on the value; none is true
// for 0 or 1, since a converter leaves a field the layout lacked at zero and
// only the value tells such a zero from one the robot sent.

#include <cstdint>

#include "string/string_slice.h"

namespace telvor_gui {

using MessageFormat = int32_t;

constexpr MessageFormat kMessageFormatNone = 0;
constexpr MessageFormat kMessageFormatIncompatible = 1;
constexpr MessageFormat kMessageFormatOldV1 = 2;

// What a family reader reports: it stored a message, or no layout matched.
constexpr int kFamilyReadStored = 1;
constexpr int kFamilyReadUnmatched = 2;

// The label of a family numbered plainly: "none", "incompatible", "old v1"
// ... for 2 up to latest - 1, "latest" for `latest`, "[unknown]" otherwise.
// `latest` is at most 16.
StringSlice messageFormatText(MessageFormat format, MessageFormat latest);

// The label of a family whose older layouts are not numbered plainly:
// `olderLabels[i]` names the value 2 + i (static literals), the value after
// them is "latest".
StringSlice messageFormatText(MessageFormat format, const char* const* olderLabels,
                              int32_t olderCount);

// A field that appeared with the layout after `bound` and stayed.
constexpr bool formatAbove(MessageFormat format, MessageFormat bound) {
  return format > bound && format > kMessageFormatIncompatible;
}

// A field that the layouts `first` to `last` (inclusive) carried.
constexpr bool formatWithin(MessageFormat format, MessageFormat first, MessageFormat last) {
  return format >= first && format <= last && format > kMessageFormatIncompatible;
}

}  // namespace telvor_gui
