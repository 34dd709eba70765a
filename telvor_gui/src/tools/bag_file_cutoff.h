#pragma once
// quor::cutOffBagFile: ends at once what rosbag is doing with a bag's file,
// from another thread. Two of rosbag's calls take seconds and cannot be
// told to stop: the open of a bag of millions of messages (it reads the
// whole index in one call) and the write of a record of hundreds of
// megabytes. A Cancel or a close waits for neither, and leaves neither
// working unseen.
//
// The file rosbag has open is swapped, under rosbag, for the null device:
// from then on its reads find the end of the file, so the call fails at its
// next read with rosbag's own exception for a file cut short, and its
// writes go nowhere, so a write, and the close after it, end at once. The
// file itself is not touched: a bag being read stays as it is, and an
// output bag so cut off holds only what was written before (a temporary
// file, which the writer removes). The bag can afterwards only be closed.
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

// For a bag being written that no call uses any more and that is to be
// thrown away: cuts it off as above and forgets a write the disk refused
// before (a full disk), which rosbag's close would otherwise meet again
// and fail on. rosbag then closes it, also from its destructor, without
// writing or failing anything.
void abandonBagFile(rosbag::Bag& bag);

}  // namespace quor
