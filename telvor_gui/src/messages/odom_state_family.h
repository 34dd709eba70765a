#pragma once
// The odometry state family: converters of the older layouts into the
// stored form telvor_gui::OdomState, and the label of its MessageFormat
// values. The family has no predicate function: `collide_dir` and `pushed`
// are absent exactly at kOdomStateFormatV1, and the last two carried words
// are carried only at kOdomStateFormatLatest. The reader is OdomStateReader
// (odom_state_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kOdomStateFormatV1 = 2;
constexpr MessageFormat kOdomStateFormatV2 = 3;
constexpr MessageFormat kOdomStateFormatLatest = 4;

// Copies every V1 field; collide_dir (0, NONE), pushed and carried words 8
// and 9 stay zero.
void convertOdomStateV1(OdomState& out, const OdomStateV1& in);
// Copies every V2 field; carried words 8 and 9 stay zero.
void convertOdomStateV2(OdomState& out, const OdomStateV2& in);

// "none", "incompatible", "old v1", "old v2", "latest", else "[unknown]".
StringSlice odomStateFormatText(MessageFormat format);

}  // namespace telvor_gui
