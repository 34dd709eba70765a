#include "tools/lidar_csv_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include <quor_msgs/quor_laser_scan.h>

#include "tools/lidar_message_points.h"
#include "tools/scan_beam.h"
#include "tools/stream_float_text.h"

namespace {

// The longest line: a seq, an index, two numbers, the commas and ",1\n".
constexpr size_t kMostLineChars =
    10 + 1 + 20 + 1 + kMostStreamFloatChars + 1 + kMostStreamFloatChars + 3;

// The texts of the intensities met last: a cloud's intensities repeat
// often, so most are formatted once (a scan's are looked up in ScanTexts).
class IntensityTexts {
 public:
  char* write(char* out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Entry& entry = _entries[(bits ^ (bits >> 13)) % kEntries];
    if (!entry.used || entry.bits != bits) {
      entry.length = uint8_t(writeStreamFloat(entry.text, value) - entry.text);
      entry.bits = bits;
      entry.used = true;
    }
    std::memcpy(out, entry.text, kMostStreamFloatChars);
    return out + entry.length;
  }

 private:
  static constexpr size_t kEntries = 1021;
  struct Entry {
    uint32_t bits = 0;
    bool used = false;
    uint8_t length = 0;
    char text[kMostStreamFloatChars];
  };
  std::vector<Entry> _entries = std::vector<Entry>(kEntries);
};

// The decimal text of an index that counts up by one: most steps change
// its last digit only.
class CountingText {
 public:
  explicit CountingText(uint64_t value) {
    const auto written = std::to_chars(_digits + 1, _digits + kRoom, value).ptr;
    _length = size_t(written - (_digits + 1));
    // Right-aligned, with a spare place in front for a carry out of the
    // first digit.
    std::memmove(_digits + kRoom - _length, _digits + 1, _length);
  }

  // Writes the text at `out` and returns the end.
  char* write(char* out) const {
    std::memcpy(out, _digits + kRoom - _length, _length);
    return out + _length;
  }

  void increment() {
    char* digit = _digits + kRoom - 1;
    while (*digit == '9') {
      *digit-- = '0';
    }
    if (digit < _digits + kRoom - _length) {
      *digit = '1';
      ++_length;
    } else {
      ++*digit;
    }
  }

 private:
  // Twenty digits of the largest index and a spare place.
  static constexpr size_t kRoom = 21;
  char _digits[kRoom] = {};
  size_t _length = 0;
};

// A line is "seq,index,distance,intensity,fog": its start up to the
// distance, and its end after the intensity, which counts it.
char* writeLineStart(char* line, const char* seqText, size_t seqLength, const CountingText& index) {
  std::memcpy(line, seqText, seqLength);
  line += seqLength;
  *line++ = ',';
  line = index.write(line);
  *line++ = ',';
  return line;
}

char* writeLineEnd(char* line, bool fog, LidarCsvCounts* counts) {
  std::memcpy(line, fog ? ",1\n" : ",0\n", 3);
  ++counts->lines;
  if (fog) {
    ++counts->fogLines;
  }
  return line + 3;
}

// The texts of the numbers a scan's lines are made of, made once: a
// scan's intensity is one of 256 bytes, and its distance lies within two
// floats of its range, one of 65536 millimetre counts.
class ScanTexts {
 public:
  ScanTexts() {
    for (size_t mm = 0; mm < kRanges; ++mm) {
      _ranges[mm] = textOf(scanBeamRange(uint16_t(mm)));
    }
    for (size_t byte = 0; byte < kIntensities; ++byte) {
      _intensities[byte] = textOf(scanBeamIntensity(uint8_t(byte)));
    }
  }

  // The text of `distance`, the distance of a beam of range `mm`. A float
  // within two of the range's own lies less than 3.5e-7 of its value from
  // the millimetres' exact decimal, of five digits at most, and half a
  // sixth digit is at least 5e-7 of it: rounded to six digits both give
  // that decimal (lidar_csv_lines_test checks every range but 0, whose
  // distance is 0 itself).
  char* writeDistance(char* out, float distance, uint16_t mm) const {
    uint32_t bits = 0;
    std::memcpy(&bits, &distance, sizeof bits);
    const Text& range = _ranges[mm];
    if (mm == 0 || bits - range.bits + 2 > 4) {
      return writeStreamFloat(out, distance);
    }
    return range.write(out);
  }

  char* writeIntensity(char* out, uint8_t byte) const { return _intensities[byte].write(out); }

 private:
  static constexpr size_t kRanges = size_t(1) << 16;
  static constexpr size_t kIntensities = 256;

  struct Text {
    char* write(char* out) const {
      std::memcpy(out, text, kMostStreamFloatChars);
      return out + length;
    }
    uint32_t bits = 0;
    uint8_t length = 0;
    char text[kMostStreamFloatChars] = {};
  };

  static Text textOf(float value) {
    Text text;
    std::memcpy(&text.bits, &value, sizeof text.bits);
    text.length = uint8_t(writeStreamFloat(text.text, value) - text.text);
    return text;
  }

  std::vector<Text> _ranges = std::vector<Text>(kRanges);
  std::vector<Text> _intensities = std::vector<Text>(kIntensities);
};

const ScanTexts& scanTexts() {
  static const ScanTexts texts;
  return texts;
}

// The lines of beams [first, end) of a scan, read from its lists: the
// distance and intensity as readScanPoints and the cloud's lines make them,
// with their texts looked up.
void writeScanLines(const quor_msgs::QuorLaserScan& scan, const char* seqText, size_t seqLength,
                    const std::vector<bool>& marks, size_t first, size_t end,
                    const LidarCsvSink& write, LidarCsvCounts* counts) {
  constexpr size_t kBlock = 4096;
  const std::unique_ptr<char[]> lines(new char[kBlock * kMostLineChars]);
  const ScanTexts& texts = scanTexts();
  const ScanBeamDirection* directions = scanBeamDirections();
  CountingText index(first);
  for (size_t at = first; at < end; at += kBlock) {
    const size_t blockEnd = std::min(end, at + kBlock);
    char* line = lines.get();
    for (size_t i = at; i < blockEnd; ++i, index.increment()) {
      const uint8_t intensity = scan.intensities[i];
      if (intensity == 0) {
        continue;
      }
      const uint16_t mm = scan.ranges[i];
      const ScanBeamDirection& direction = directions[uint16_t(scan.angles[i])];
      float x = 0.0f;
      float y = 0.0f;
      scanBeamXY(direction, scanBeamRange(mm), &x, &y);
      const float z = 0.0f;
      const float distance = std::sqrt(x * x + y * y + z * z);
      line = writeLineStart(line, seqText, seqLength, index);
      line = texts.writeDistance(line, distance, mm);
      *line++ = ',';
      line = texts.writeIntensity(line, intensity);
      line = writeLineEnd(line, marks[i], counts);
    }
    if (line != lines.get()) {
      write(lines.get(), size_t(line - lines.get()));
    }
  }
}

}  // namespace

void writeLidarCsvLines(const LidarMessagePoints& points, uint32_t seq,
                        const std::vector<bool>& marks, size_t first, size_t end,
                        const LidarCsvSink& write, LidarCsvCounts* counts) {
  char seqText[16];
  const size_t seqLength = size_t(std::to_chars(seqText, seqText + 16, seq).ptr - seqText);
  if (const quor_msgs::QuorLaserScan* scan = points.scan()) {
    writeScanLines(*scan, seqText, seqLength, marks, first, end, write, counts);
    return;
  }
  // A cloud is read a block of points at a time, and its lines are
  // formatted into a buffer that goes out in one piece.
  constexpr size_t kBlock = 4096;
  // Written before they are read: no need to clear them.
  const std::unique_ptr<float[]> block(new float[kBlock * LidarMessagePoints::kValuesPerPoint]);
  const std::unique_ptr<char[]> lines(new char[kBlock * kMostLineChars]);
  IntensityTexts intensities;
  CountingText index(first);
  for (size_t at = first; at < end; at += kBlock) {
    const size_t count = std::min(kBlock, end - at);
    points.read(at, count, block.get());
    char* line = lines.get();
    for (size_t k = 0; k < count; ++k, index.increment()) {
      const float* values = block.get() + k * LidarMessagePoints::kValuesPerPoint;
      if (values[4] == 0.0f) {
        continue;
      }
      const size_t i = at + k;
      const float distance =
          std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
      line = writeLineStart(line, seqText, seqLength, index);
      line = writeStreamFloat(line, distance);
      *line++ = ',';
      line = intensities.write(line, values[4]);
      line = writeLineEnd(line, marks[i], counts);
    }
    if (line != lines.get()) {
      write(lines.get(), size_t(line - lines.get()));
    }
  }
}
