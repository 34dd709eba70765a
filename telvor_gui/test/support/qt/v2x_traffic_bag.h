#pragma once
// A bag of V2X traffic, written with TestBagWriter, for the tests of the
// nearby robots: a "/tracked_pose" at 1 s, then robot-trend payloads on
// "/v2x/inbound" from robot a1b2 at (12.5, -3.25) heading a quarter turn
// (2 s), robot c3d4 at (1, 2) heading 0 with two trend points (3 s), a1b2
// moved on to (13, -3.25) (4 s) and c3d4 withdrawn (5 s), and a last
// "/tracked_pose" at 20 s, when a1b2 has not been heard of for more than
// 10 s. Every record after the first completes a navigation frame, so the
// frames 0 to 4 hear {a1b2}, {a1b2, c3d4}, {a1b2 moved, c3d4}, {a1b2 moved}
// and nobody. Every trend has radius 0.4 m and a 3-point path.

#include <string>

namespace telvor_test {

void writeV2xTrafficBag(const std::string& path);

}  // namespace telvor_test
