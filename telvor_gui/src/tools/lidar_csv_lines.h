#pragma once
// The lines the "Lidar" page's CSV export writes for the beams of one
// message, "seq,index,distance,intensity,is_fog" with the numbers as a text
// stream writes them; a beam of intensity 0 gets no line. A long message is
// written a span of beams at a time, so that the export can report and
// stop between spans.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LidarMessagePoints;

struct LidarCsvCounts {
  uint64_t lines = 0;
  uint64_t fogLines = 0;
};

// Appends the lines of beams [first, end) of `points`, a message of seq
// `seq` whose fog marks are `marks` (one a beam), to `text`, and counts
// them into `counts`.
void appendLidarCsvLines(const LidarMessagePoints& points, uint32_t seq,
                         const std::vector<bool>& marks, size_t first, size_t end,
                         std::string* text, LidarCsvCounts* counts);
