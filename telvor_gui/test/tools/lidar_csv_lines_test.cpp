#include "tools/lidar_csv_lines.h"

#include <gtest/gtest.h>

#include <sensor_msgs/PointCloud2.h>
#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <quor_msgs/quor_laser_scan.h>

#include "tools/lidar_message_points.h"
#include "tools/scan_beam.h"
#include "tools/stream_float_text.h"

namespace {

// A cloud of the five native floats a point.
LidarMessagePoints cloudOf(const std::vector<float>& values) {
  auto cloud = boost::make_shared<sensor_msgs::PointCloud2>();
  cloud->height = 1;
  cloud->width = uint32_t(values.size() / LidarMessagePoints::kValuesPerPoint);
  cloud->point_step = 20;
  cloud->row_step = cloud->width * 20;
  cloud->data.resize(values.size() * sizeof(float));
  std::memcpy(cloud->data.data(), values.data(), cloud->data.size());
  return LidarMessagePoints(sensor_msgs::PointCloud2ConstPtr(cloud));
}

// The line of one point, number by number as the text stream writes them.
std::string lineOf(uint32_t seq, size_t index, const float* values, bool fog) {
  std::string line = std::to_string(seq) + "," + std::to_string(index) + ",";
  appendStreamFloat(
      line, std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]));
  line += ",";
  appendStreamFloat(line, values[4]);
  return line + (fog ? ",1\n" : ",0\n");
}

// The lines of beams [first, end) of `points`, made number by number from
// the points as read.
std::string linesOf(const LidarMessagePoints& points, uint32_t seq, const std::vector<bool>& marks,
                    size_t first, size_t end, LidarCsvCounts* counts) {
  std::string text;
  float values[LidarMessagePoints::kValuesPerPoint];
  for (size_t i = first; i < end; ++i) {
    points.read(i, 1, values);
    if (values[4] == 0.0f) {
      continue;
    }
    text += lineOf(seq, i, values, marks[i]);
    ++counts->lines;
    counts->fogLines += marks[i] ? 1 : 0;
  }
  return text;
}

// The text of a failed comparison: where the two first differ.
std::string firstDifference(const std::string& text, const std::string& expected) {
  const auto differing = std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
  return text.substr(size_t(differing.first - text.begin()), 40) + " against " +
         expected.substr(size_t(differing.second - expected.begin()), 40);
}

}  // namespace

// A scan's lines are the ones made number by number from its points, for
// every range a beam can have, at angles whose distance is the range's own
// float and at angles whose distance is one or two floats off it, every
// intensity (0 writes no line) and marks, across blocks and spans.
TEST(LidarCsvLines, WriteTheLinesOfEveryRangeOfAScanNumberByNumber) {
  const int16_t angles[] = {0, 1, 4321, 8192, -8191, 12345, 16384, -20000, 27000, -32768, 32767};
  constexpr size_t kRanges = size_t(1) << 16;
  auto scan = boost::make_shared<quor_msgs::QuorLaserScan>();
  scan->header.seq = 77;
  std::vector<bool> marks;
  size_t offRange = 0;
  for (int16_t angle : angles) {
    for (size_t mm = 0; mm < kRanges; ++mm) {
      const size_t beam = scan->ranges.size();
      scan->ranges.push_back(uint16_t(mm));
      scan->angles.push_back(angle);
      scan->time_offsets.push_back(uint16_t(beam % 1000));
      scan->intensities.push_back(uint8_t((beam * 7 + beam / 256) % 256));
      marks.push_back(beam % 3 == 0);
      const ScanBeamPoint point = scanBeamPoint(uint16_t(mm), angle);
      const float distance = std::sqrt(point.x * point.x + point.y * point.y);
      offRange += distance != scanBeamRange(uint16_t(mm)) ? 1 : 0;
    }
  }
  // The distances that are not the range's own float are many: they are
  // the ones whose texts are not the range's by chance.
  EXPECT_GT(offRange, scan->ranges.size() / 10);
  const LidarMessagePoints points{boost::shared_ptr<const quor_msgs::QuorLaserScan>(scan)};
  ASSERT_EQ(points.count(), scan->ranges.size());

  const size_t n = points.count();
  for (const auto& [first, end] :
       {std::pair<size_t, size_t>{0, n}, {4095, 8193}, {n - 1, n}, {70000, 70000}}) {
    SCOPED_TRACE(first);
    LidarCsvCounts expectedCounts;
    const std::string expected = linesOf(points, 77, marks, first, end, &expectedCounts);
    std::string text;
    LidarCsvCounts counts;
    writeLidarCsvLines(
        points, 77, marks, first, end,
        [&text](const char* lines, size_t length) { text.append(lines, length); }, &counts);
    EXPECT_TRUE(text == expected) << "the lines differ from those made number by number at "
                                  << firstDifference(text, expected);
    EXPECT_EQ(counts.lines, expectedCounts.lines);
    EXPECT_EQ(counts.fogLines, expectedCounts.fogLines);
  }
}

// What the scan's lines rest on: a float within two of a range's own float
// (a beam's distance, worked out from its range) has the range's text.
TEST(LidarCsvLines, AFloatWithinTwoOfARangesOwnHasItsText) {
  for (uint32_t mm = 1; mm < (uint32_t(1) << 16); ++mm) {
    const float range = scanBeamRange(uint16_t(mm));
    std::string expected;
    appendStreamFloat(expected, range);
    uint32_t bits = 0;
    std::memcpy(&bits, &range, sizeof bits);
    for (uint32_t near = bits - 2; near <= bits + 2; ++near) {
      float value = 0;
      std::memcpy(&value, &near, sizeof value);
      std::string text;
      appendStreamFloat(text, value);
      ASSERT_EQ(text, expected) << mm << " mm, " << int(near - bits) << " floats off";
    }
  }
}

// Every point's line is the one made number by number, whatever its values:
// intensities that repeat (a scan's few hundred), intensities that are all
// different (and meet in the table of texts already made), the far ends of
// the range, zeros (no line) and marks, across blocks and spans.
TEST(LidarCsvLines, WriteTheLinesOfEachPointNumberByNumber) {
  std::mt19937 random(7);
  constexpr size_t kPoints = 3 * 4096 + 17;
  std::vector<float> values(kPoints * LidarMessagePoints::kValuesPerPoint);
  std::vector<bool> marks(kPoints);
  const float specials[] = {0.0f,
                            -0.0f,
                            1e-30f,
                            -3.4e38f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            123456.5f};
  for (size_t i = 0; i < kPoints; ++i) {
    float* point = values.data() + i * LidarMessagePoints::kValuesPerPoint;
    for (int k = 0; k < 4; ++k) {
      point[k] = std::uniform_real_distribution<float>(-40.0f, 40.0f)(random);
    }
    switch (i % 4) {
      case 0:  // a scan's intensity
        point[4] = float(random() % 256) / 255.0f;
        break;
      case 1: {  // any bit pattern
        const uint32_t bits = random();
        std::memcpy(&point[4], &bits, sizeof bits);
        break;
      }
      case 2:
        point[4] = specials[random() % std::size(specials)];
        point[0] = specials[random() % std::size(specials)];
        break;
      default:
        point[4] = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    }
    marks[i] = random() % 5 == 0;
  }
  const LidarMessagePoints points = cloudOf(values);
  ASSERT_EQ(points.count(), kPoints);

  for (const auto& [first, end] :
       {std::pair<size_t, size_t>{0, kPoints}, {4095, 8193}, {kPoints - 1, kPoints}}) {
    SCOPED_TRACE(first);
    std::string expected = "head\n";
    LidarCsvCounts expectedCounts;
    for (size_t i = first; i < end; ++i) {
      const float* point = values.data() + i * LidarMessagePoints::kValuesPerPoint;
      if (point[4] == 0.0f) {
        continue;
      }
      expected += lineOf(4000000000u, i, point, marks[i]);
      ++expectedCounts.lines;
      expectedCounts.fogLines += marks[i] ? 1 : 0;
    }
    std::string text = "head\n";
    LidarCsvCounts counts;
    writeLidarCsvLines(
        points, 4000000000u, marks, first, end,
        [&text](const char* lines, size_t length) { text.append(lines, length); }, &counts);
    const auto differing =
        std::mismatch(text.begin(), text.end(), expected.begin(), expected.end());
    EXPECT_TRUE(text == expected) << "the lines differ from those made number by number at "
                                  << text.substr(size_t(differing.first - text.begin()), 40)
                                  << " against "
                                  << expected.substr(size_t(differing.second - expected.begin()),
                                                     40);
    EXPECT_EQ(counts.lines, expectedCounts.lines);
    EXPECT_EQ(counts.fogLines, expectedCounts.fogLines);
  }
}
