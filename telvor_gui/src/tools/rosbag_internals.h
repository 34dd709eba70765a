#pragma once
// What rosbag keeps to itself of a bag, reached here only:
//  - rosbagFileStream: the stdio stream through which it reads and writes
//    the bag's file, to cut a call short (bag_file_cutoff.h) and to have a
//    bag written through a stream of the program's own
//    (bag_output_stream.h); null while the bag has no file open;
//  - rosbagChunkBuffer: the buffer into which it copies every record it
//    writes, beside writing it to the file, for the chunk under way; for a
//    record of hundreds of megabytes rosbag grows it in one go, and the
//    first touch of that much fresh memory takes a while that nothing stops
//    (bag_output_stream.h makes it ready beforehand, a span at a time).

#include <cstdio>

namespace rosbag {
class Bag;
class Buffer;
}  // namespace rosbag

namespace quor {

FILE*& rosbagFileStream(rosbag::Bag& bag);
rosbag::Buffer& rosbagChunkBuffer(rosbag::Bag& bag);

}  // namespace quor
