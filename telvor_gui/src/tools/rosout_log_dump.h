#pragma once
// The /rosout dump: every ROS log message (rosgraph_msgs/Log) that a bag
// recorded on "/rosout", written to a text file in a fixed labelled block
// per message:
//
//   -----
//   header.seq: 17
//   header.stamp: 12.000000050, 11.0000s (0m11.00s), 1970-01-01 00:00:12.000
//   level: 2
//   name: /node
//   msg: text
//   file: source.cpp
//   function: fn
//   line:42
//
// The stamp line adds the duration from the first "/rosout" receive time
// and the stamp's local time text. Records of another type on "/rosout"
// are skipped; so is a record too short for its layout.

#include "tools/bag_load_progress.h"

namespace quor {

// Reads the bag at `bagPath` again and writes the dump to `outputPath`
// (UTF-8) through a temporary file renamed when complete. True when the
// file was written to the end (empty when the bag has no "/rosout"
// message); false when the bag cannot be read, the output cannot be
// written, or the output path is the bag or its side file. `readPath`, when
// given, is the file read for the bag at `bagPath` (the loaded bag's own
// file, BagMaps::readLoadedFile). `progress`, when given, hears how far the
// dump has come in bytes of the bag and may stop it: the dump then returns
// false and, as after any failure, leaves nothing at `outputPath` but what
// was there before. The texts are written as they are read, so the dump
// holds about one message at a time however long it is.
bool dumpRosoutLog(const char* bagPath, const char* outputPath, const char* readPath = nullptr,
                   BagLoadProgress* progress = nullptr);

}  // namespace quor
