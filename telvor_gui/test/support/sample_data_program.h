#pragma once
// The sample data program (make_sample_data) run by a test, as a user runs
// it from a shell. Header only; the program lies beside the test programs.

#include <cstdlib>
#include <string>

#include "support/built_file.h"

namespace telvor_test {

// Runs the program with `arguments` in the current folder, its output and
// errors written to `log` there; returns what std::system returns (0 when
// the program succeeded).
inline int runMakeSampleData(const std::string& arguments, const std::string& log = "out.txt") {
  const std::string command =
      "'" + builtFile("make_sample_data") + "' " + arguments + " > " + log + " 2>&1";
  return std::system(command.c_str());
}

}  // namespace telvor_test
