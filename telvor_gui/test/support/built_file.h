#pragma once
// A file the build puts beside the test programs (its bin folder): the
// planner library, its stand-ins, the sample data program. Found beside the
// running program, so that no build folder's path is compiled into a test
// and the tests of one clone build as those of another.

#include <string>

namespace telvor_test {

// The absolute path of `name` in the folder of the running program.
std::string builtFile(const std::string& name);

}  // namespace telvor_test
