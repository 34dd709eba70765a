#pragma once
// Each test of a program in a state of its own, however the program is run:
// whole, filtered or shuffled. Before a test a fresh empty temporary folder
// becomes the working folder, with ROS_HOME inside it; after the test the
// previous folder is current again, the folder goes with everything in it,
// and the environment variables and the foundation logger's threshold and
// sink are as they were before the test.
//
// The folder is current from before the fixture is made until after it is
// destroyed, so what a fixture writes or reads on either side lands in it.

namespace telvor_test {

// Adds the per-test isolation to gtest's listeners; call once, after
// testing::InitGoogleTest. The shared test mains do.
void installTestIsolation();

}  // namespace telvor_test
