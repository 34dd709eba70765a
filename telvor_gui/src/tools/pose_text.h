#pragma once
// Pose texts that the user types, copies and pastes: "(x,y,heading)" with x
// and y in metres and the heading in degrees, where heading 0 points along
// +y (heading = yaw - 90°). "(x,y)" is a position without a heading (yaw
// NaN) and "()" an absent pose. A pair of poses is written as the two texts
// with nothing between them, e.g. "(1.0,2.0,0.0)()".
//
// Numbers are read and written with the C library's "%f", so the process
// must run with LC_NUMERIC "C" (the program sets it at start).

#include "geometry/pose2.h"
#include "object/some.h"
#include "string/string_slice.h"

namespace quor {

// Reads the first "(...)" of the text into `pose`: three numbers give a pose
// (yaw in [0, 2π)), two a position with a NaN yaw, anything else an absent
// pose. Returns the number of characters up to and including the ")", or 0
// (pose untouched) when the text holds no "(" followed by a ")".
int parsePoseText(const char* text, Some<kivo::Pose2>& pose);

// Two pose texts one after the other; true when both were found (either may
// be "()").
bool parsePosePairText(const char* text, Some<kivo::Pose2>& first, Some<kivo::Pose2>& second);

// "(%f,%f,%f)" per pose with the heading in [0, 360), or "()" when absent.
StringSlice formatPoseText(const Some<kivo::Pose2>& first, const Some<kivo::Pose2>& second);

}  // namespace quor
