#include "tools/rosbag_internals.h"

#include <rosbag/bag.h>
#include <rosbag/buffer.h>
#include <rosbag/chunked_file.h>

namespace quor {
namespace {

// The members are private. Names in an explicit instantiation are not
// checked for access, so a pointer to each member can be taken there and
// handed out by a friend function.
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
struct ChunkBufferMember {
  using Type = rosbag::Buffer rosbag::Bag::*;
  friend Type memberOf(ChunkBufferMember);
};
template struct Exposed<BagFileMember, &rosbag::Bag::file_>;
template struct Exposed<StreamMember, &rosbag::ChunkedFile::file_>;
template struct Exposed<ChunkBufferMember, &rosbag::Bag::outgoing_chunk_buffer_>;

}  // namespace

FILE*& rosbagFileStream(rosbag::Bag& bag) {
  return (bag.*memberOf(BagFileMember{})).*memberOf(StreamMember{});
}

rosbag::Buffer& rosbagChunkBuffer(rosbag::Bag& bag) {
  return bag.*memberOf(ChunkBufferMember{});
}

}  // namespace quor
