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

#include <cstdint>
#include <string>
#include <vector>

namespace telvor_test {

void writeV2xTrafficBag(const std::string& path);

// The "/v2x/inbound" payloads (the robot-trend bytes) of robots "cut",
// "long" and "short": "long" announces a path of 32,767 points, the most a
// payload holds; "short" one of 300; "cut" one of 300 whose payload ends in
// the middle of its path (which then holds no point).
std::vector<std::vector<uint8_t>> v2xPathPayloads();
// A bag of those payloads, received at 1 s, 2 s and 3 s: its last frame
// hears all three.
void writeV2xPathsBag(const std::string& path);

}  // namespace telvor_test
