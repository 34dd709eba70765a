// Main of every test program without one of its own: gtest with each test
// isolated in a fresh working folder (see test_isolation.h).

#include <gtest/gtest.h>

#include "test_isolation.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  telvor_test::installTestIsolation();
  return RUN_ALL_TESTS();
}
