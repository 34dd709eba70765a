#include "tools/lidar_csv_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tools/lidar_message_points.h"
#include "tools/stream_float_text.h"

void appendLidarCsvLines(const LidarMessagePoints& points, uint32_t seq,
                         const std::vector<bool>& marks, size_t first, size_t end,
                         std::string* out, LidarCsvCounts* counts) {
  // A scan is converted a block of beams at a time.
  constexpr size_t kBlock = 4096;
  std::vector<float> block(kBlock * LidarMessagePoints::kValuesPerPoint);
  char seqText[16];
  const size_t seqLength = size_t(std::to_chars(seqText, seqText + 16, seq).ptr - seqText);
  std::string& text = *out;
  // Room for most of the span's lines at once, so the text is not moved
  // line by line as it grows.
  constexpr size_t kLineBytes = 40;
  text.reserve(text.size() + (end - first) * kLineBytes);
  for (size_t at = first; at < end; at += kBlock) {
    const size_t count = std::min(kBlock, end - at);
    points.read(at, count, block.data());
    for (size_t k = 0; k < count; ++k) {
      const float* values = block.data() + k * LidarMessagePoints::kValuesPerPoint;
      if (values[4] == 0.0f) {
        continue;
      }
      const size_t i = at + k;
      const float distance =
          std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
      text.append(seqText, seqLength);
      text += ',';
      char indexText[24];
      text.append(indexText, std::to_chars(indexText, indexText + 24, uint64_t(i)).ptr);
      text += ',';
      appendStreamFloat(text, distance);
      text += ',';
      appendStreamFloat(text, values[4]);
      const bool fog = marks[i];
      text += fog ? ",1\n" : ",0\n";
      ++counts->lines;
      if (fog) {
        ++counts->fogLines;
      }
    }
  }
}
