#include "tools/bag_file_cutoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "tools/rosbag_internals.h"

namespace quor {

bool cutOffBagFile(rosbag::Bag& bag) {
  FILE* const stream = rosbagFileStream(bag);
  if (stream == nullptr || ::fileno(stream) < 0) {
    return false;
  }
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) {
    return false;
  }
  // The descriptor rosbag reads and writes through now names the null
  // device; the stream's buffer, a few kilobytes at most, is used up first.
  const bool swapped = ::dup2(nothing, ::fileno(stream)) >= 0;
  ::close(nothing);
  return swapped;
}

}  // namespace quor
