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

#include "tools/lidar_message_points.h"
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

}  // namespace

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
