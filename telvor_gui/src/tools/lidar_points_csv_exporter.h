#pragma once
// LidarPointsCsvExporter: writes every point of every compact horizontal
// laser scan ("/horizontal_laser_2d/scan") of a bag that falls inside a
// rectangle around the robot, in the robot's "base_link" frame, as a CSV
// file: the lidar returns that land on or next to the robot body.
//
//   x,y,intensity
//   -0.550000, 0.012000, 0.200000
//
// x and y in metres, intensity 0 to 1, printf "%f" with a blank after each
// comma. Each scan's points are moved into "base_link" with the latest
// transform of its frame that the bag holds (all scans of one frame share
// it); a scan whose frame cannot be transformed is skipped.
//
// The export reads the bag by itself, with its own transform buffer, in one
// pass that keeps the scans decoded until every transform is known; past
// heldScanBytes of decoded beams the later scans are read again one at a
// time while the file is written, so memory does not grow with the bag. The file is written to a
// temporary file and renamed over the target only when complete. Made by the caller for one export;
// runs synchronously on the GUI thread. A message that lies in a chunk stored as it is (one that
// may also hold a map of hundreds of megabytes) is read by its own bytes; the reads that still take
// many megabytes (a large message, a large compressed chunk) go through `largeRead`.

#include <cstdint>
#include <functional>
#include <string>

#include "progress/work_progress.h"
#include "tools/tf_finder.h"

class LidarPointsCsvExporter {
 public:
  // True when the file was written. On false `errorText` says why and no
  // file was created or replaced: the bag cannot be read, it holds no scan,
  // the CSV path is the bag or its side file, or the file cannot be written.
  // `bagPath` is bytes as given; `csvPath` is UTF-8. `readPath`, when
  // given, is the file read for the bag at `bagPath` (the loaded bag's own
  // file, BagMaps::readLoadedFile); `bagPath` then only names it.
  // `progress`, when given, hears how far the export has come and may stop
  // it: false then too, with nothing created or replaced.
  bool exportCsv(const char* bagPath, const char* csvPath, const std::string& readPath = {},
                 kivo::WorkProgress* progress = nullptr);

  // Makes `read` and returns when it has ended; rethrows what it throws.
  // The window passes one that keeps it painted meanwhile
  // (quor::callWhileRepainting); none reads on the caller's thread.
  using LargeReadCall = std::function<void(const std::function<void()>& read)>;
  LargeReadCall largeRead;

  // Filled from the exported bag.
  TfFinder tfFinder;
  // The rectangle in "base_link", metres; lower bounds inclusive, upper
  // bounds exclusive.
  // Decoded beams (7 bytes each) kept at most while the bag is read,
  // besides the scan that goes past it.
  uint64_t heldScanBytes = uint64_t(256) << 20;
  float minX = -0.55f;
  float minY = -0.75f;
  float maxX = 0.55f;
  float maxY = 0.75f;
  // "No error." after a successful export.
  std::string errorText = "No error.";
};
