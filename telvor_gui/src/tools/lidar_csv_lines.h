#pragma once
// The lines the "Lidar" page's CSV export writes for the beams of one
// message, "seq,index,distance,intensity,is_fog" with the numbers as a text
// stream writes them; a beam of intensity 0 gets no line. A long message is
// written a span of beams at a time, so that the export can report and
// stop between spans.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LidarMessagePoints;

struct LidarCsvCounts {
  uint64_t lines = 0;
  uint64_t fogLines = 0;
};

// Where the lines go: a piece of whole lines at a time.
using LidarCsvSink = std::function<void(const char* lines, size_t length)>;

// Gives the lines of beams [first, end) of `points`, a message of seq `seq`
// whose fog marks are `marks` (one a beam), to `write`, some thousands at a
// time, and counts them into `counts`.
void writeLidarCsvLines(const LidarMessagePoints& points, uint32_t seq,
                        const std::vector<bool>& marks, size_t first, size_t end,
                        const LidarCsvSink& write, LidarCsvCounts* counts);
