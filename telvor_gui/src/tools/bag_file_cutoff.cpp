#include "tools/bag_file_cutoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <rosbag/bag.h>
#include <rosbag/chunked_file.h>

namespace quor {
namespace {

// rosbag keeps the file it reads and writes to itself: the bag's ChunkedFile
// and, in it, its stdio stream. Names in an explicit instantiation are not
// checked for access, so a pointer to each of the two members can be taken
// here, and only here (the friend function returns it).
template <class Tag, typename Tag::Type Member>
struct Exposed {
  friend typename Tag::Type memberOf(Tag) { return Member; }
};
struct BagFileMember {
  using Type = rosbag::ChunkedFile rosbag::Bag::*;
  friend Type memberOf(BagFileMember);
};
struct StreamMember {
  using Type = FILE* rosbag::ChunkedFile::*;
  friend Type memberOf(StreamMember);
};
template struct Exposed<BagFileMember, &rosbag::Bag::file_>;
template struct Exposed<StreamMember, &rosbag::ChunkedFile::file_>;

FILE* streamOf(rosbag::Bag& bag) {
  return (bag.*memberOf(BagFileMember{})).*memberOf(StreamMember{});
}

}  // namespace

bool cutOffBagFile(rosbag::Bag& bag) {
  FILE* const stream = streamOf(bag);
  if (stream == nullptr) {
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

void abandonBagFile(rosbag::Bag& bag) {
  if (cutOffBagFile(bag)) {
    // No other thread uses the stream now: its lock is free.
    ::clearerr(streamOf(bag));
  }
}

}  // namespace quor
