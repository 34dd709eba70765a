#pragma once
// What this test process has running and open, read from /proc: its
// threads, and the files rosbag opened. rosbag opens a bag with stdio, whose
// descriptors stay open across exec; the program opens every file it reads
// itself with O_CLOEXEC, so the two are told apart.

#include <cstddef>
#include <string>

namespace telvor_test {

size_t threadCount();

// Whether a descriptor left open across exec names a file whose path ends
// in "/" + `fileName`: rosbag has that bag open.
bool openedByRosbag(const std::string& fileName);

}  // namespace telvor_test
