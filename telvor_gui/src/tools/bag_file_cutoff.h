#pragma once
// quor::cutOffBagFile: ends at once what rosbag is doing with a bag's file,
// from another thread. rosbag's open of a bag of millions of messages reads
// the whole index in one call of seconds that cannot be told to stop; a
// Cancel or a close does not wait for it, and leaves nothing of it working
// unseen. (A bag written through a stream of the program's own is stopped
// by that stream, bag_output_stream.h: one write of hundreds of megabytes
// is not cut short by a swap of its file.)
//
// The file rosbag has open is swapped, under rosbag, for the null device:
// from then on its reads find the end of the file, so the call fails at its
// next read with rosbag's own exception for a file cut short (a write would
// go nowhere). The file itself is not touched. The bag can afterwards only
// be closed.
//
// Called by the thread that waits for rosbag's call (polled_call.h), while
// the call runs: nothing else closes the bag meanwhile.

namespace rosbag {
class Bag;
}  // namespace rosbag

namespace quor {

// False when the bag has no file open (yet): the call has not reached its
// open.
bool cutOffBagFile(rosbag::Bag& bag);

}  // namespace quor
