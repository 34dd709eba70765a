#pragma once
// quor::BagSubsetExtractor: writes a snapshot bag, a new BZ2-compressed bag
// holding, for each selected topic, the messages received at the selected
// time (bag receive time), copied byte for byte with their connection
// headers (type, MD5, definition, caller id, latching). The bag page cuts
// the messages of the current navigation frame out of the open bag with
// it: the frame's topic-to-receive-time map, restricted to the topics the
// user picked, is the selection.
//
// A message of 8 MiB or more (a map or costmap of some thousand cells a
// side) goes into an LZ4 chunk of its own: BZ2 takes a minute or more for a
// whole site's map, in one call of rosbag's writer that can neither report
// nor stop. From 32 MiB on (a whole site's map) the message goes into a
// chunk of its own stored uncompressed: LZ4 too takes a second or two there,
// while the copy itself reports and can be stopped every few megabytes. The
// snapshot is then as large as the message. Readers of bags take every kind
// of chunk; a frame of smaller messages gives the same BZ2 bag as ever.
//
// Reads the input bag file again, by its path or by the path of the loaded
// bag's own file; runs synchronously on the calling thread. A message in a
// chunk stored uncompressed goes from the file straight into rosbag's
// writer, a span at a time with a report after each (stored_message_data.h);
// rosbag reads the others, each in one call. rosbag writes the output
// through a stream of the program's own (bag_output_stream.h), so that a
// stop also ends its write of a large record. What the copy read (the input
// bag's index: millions of entries for a long recording) and the output
// of a copy that did not end are let go on a thread beside the calling
// one, which meanwhile keeps reporting; extract returns once they are gone.
// Failures are logged through the foundation logger; a stop is not a
// failure and is not logged.

#include <cstdint>
#include <map>
#include <string>

#include <ros/time.h>

#include "tools/bag_load_progress.h"

namespace quor {

class BagSubsetExtractor {
 public:
  // True when the output bag was written to the end. The output is written
  // to a temporary file beside it and renamed when complete, so a failure
  // leaves what was at the output path before. Refused (false): an empty
  // selection, an output path that is the input bag or its side file, an
  // input that cannot be read. A selection whose times match no message
  // gives a valid, empty bag. `readPath`, when given, is the file read for
  // the bag at `inputBagPath` (BagMaps::readLoadedFile). `progress`, when
  // given, hears how far the copy has come in bytes of the input bag and
  // may stop it: false then too, with the output path as it was.
  bool extract(const std::string& inputBagPath, const std::map<std::string, ros::Time>& selection,
               const std::string& outputBagPath, const std::string& readPath = {},
               BagLoadProgress* progress = nullptr);

  // Messages of at least this many bytes are written into LZ4 chunks, and
  // from the second size on into uncompressed chunks.
  static constexpr uint32_t kLz4MessageBytes = uint32_t(8) << 20;
  static constexpr uint32_t kUncompressedMessageBytes = uint32_t(32) << 20;
};

}  // namespace quor
