#pragma once
// The heading dial of the pose dialog: how a heading in degrees (0 along +x,
// counter-clockwise, the map's convention) maps onto the value of a wrapping
// QDial with range 0 to 359 (0 at the bottom, growing clockwise), so that
// the needle points along the heading on a map drawn with y up.
//
//   dial = 270 - degrees   for degrees in [0, 270]
//   dial = 630 - degrees   for degrees in [271, 359]
//
// Headings are brought into [0, 360) before they are mapped: a wrapping
// QDial folds values outside its range by 359, not 360 (it shows 360 as 1
// and -1 as 358), so an unnormalised heading would put the needle one
// degree off for every turn.
//
// No Qt here; these are the rules the dialog's widgets follow.

namespace pose_dial {

// The heading rounded to whole degrees (halves away from zero) and brought
// into [0, 360): 359.5 gives 0, -0.1 gives 0, -45 gives 315, 400 gives 40.
// A heading that is not a finite number gives 0.
int wholeDegrees(double degrees);

// The dial value (0 to 359) of a heading in degrees (any finite value).
int dialValueFromDegrees(double degrees);

// The heading in whole degrees, in [0, 360), shown by a dial value; values
// outside 0 to 359 are first folded into it the way a full turn would.
int degreesFromDialValue(int value);

}  // namespace pose_dial
