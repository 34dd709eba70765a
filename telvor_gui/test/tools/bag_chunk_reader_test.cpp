// The reader of a loaded bag's chunks holds no more than its budget: a
// chunk larger than the budget stays while it is the newest, and once a
// message of another chunk was read nothing of it is left, neither its
// content, nor the stored bytes it was read from, nor its buffer in a
// small chunk's place; every message reads as written.

#include "tools/bag_chunk_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <sensor_msgs/PointCloud2.h>

#include "support/lidar_clouds.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_record_check.h"
#include "tools/checked_bag.h"
#include "tools/loaded_bag_file.h"

namespace {

using telvor_test::BagCompression;

constexpr char kTopic[] = "/horizontal_laser_2d/points2";

// A cloud of `points` points whose values differ from one seq to another.
std::vector<uint8_t> cloudBody(uint32_t seq, uint32_t points) {
  std::vector<telvor_test::CloudPoint> cloudPoints(points);
  for (uint32_t i = 0; i < points; ++i) {
    cloudPoints[i] = {float(i) * 0.01f + float(seq), float(seq), 0.5f, float(i) * 1e-7f,
                      float((i * 7 + seq) % 256) / 255.0f};
  }
  return telvor_test::serializedBody(
      telvor_test::fiveFloatCloud(seq, ros::Time(100 + seq, 0), "laser", cloudPoints));
}

// A bag read as a load reads it, with the places of its messages.
struct LoadedBag {
  struct Message {
    quor::BagMessagePlace place;
    ros::Time time;
  };
  std::shared_ptr<quor::LoadedBagFile> file;
  std::shared_ptr<const std::vector<quor::BagChunk>> chunks;
  uint32_t connection = 0;
  std::vector<Message> messages;
};

LoadedBag load(const std::string& path) {
  LoadedBag loaded;
  loaded.file = quor::LoadedBagFile::open(path);
  EXPECT_TRUE(loaded.file);
  quor::CheckedBag checked(path, {{kTopic}});
  {
    rosbag::View view(checked.bag());
    loaded.connection = view.getConnections().at(0)->id;
    for (const rosbag::MessageInstance& message : view) {
      EXPECT_TRUE(checked.checkBefore(message));
      const std::optional<quor::BagMessagePlace> place =
          checked.recordCheck().place(loaded.connection, message.getTime());
      EXPECT_TRUE(place);
      loaded.messages.push_back({place.value_or(quor::BagMessagePlace()), message.getTime()});
    }
  }
  loaded.chunks = std::make_shared<const std::vector<quor::BagChunk>>(checked.finish());
  return loaded;
}

class ChunkReaderBudget : public testing::TestWithParam<BagCompression> {};

TEST_P(ChunkReaderBudget, ALargeChunkStaysWhileNewestAndNothingOfItOnceAnotherIsRead) {
  constexpr uint64_t kBudget = 64 * 1024;
  // Each cloud in a chunk of its own; the second one's is several times
  // the budget, the others' a few kilobytes.
  const std::vector<std::vector<uint8_t>> bodies = {cloudBody(0, 100), cloudBody(1, 20000),
                                                    cloudBody(2, 100), cloudBody(3, 150)};
  {
    telvor_test::TestBagWriter writer("clouds.bag", GetParam(), 1024);
    for (const std::vector<uint8_t>& body : bodies) {
      writer.write(kTopic, telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(), body);
    }
  }
  const LoadedBag bag = load("clouds.bag");
  ASSERT_EQ(bag.messages.size(), bodies.size());
  const auto chunkBytes = [&bag](size_t message) {
    return (*bag.chunks)[bag.messages[message].place.chunk].contentSize();
  };
  ASSERT_GT(chunkBytes(1), 4 * kBudget);
  ASSERT_LT(chunkBytes(0) + chunkBytes(2) + chunkBytes(3), kBudget / 4);

  quor::BagChunkReader reader(bag.file, bag.chunks);
  reader.setCacheBudget(kBudget);
  // The small chunks read after the large one would fit its buffer; the
  // large one read again finds only small buffers.
  for (size_t message : {0, 1, 2, 3, 1, 0}) {
    SCOPED_TRACE(message);
    quor::BagChunkReader::MessageBytes bytes;
    std::string finding;
    ASSERT_EQ(reader.readMessage(bag.messages[message].place, bag.connection,
                                 bag.messages[message].time, &bytes, &finding),
              quor::BagChunkReader::Outcome::Read)
        << finding;
    EXPECT_TRUE(std::vector<uint8_t>(bytes.data, bytes.data + bytes.size) == bodies[message]);
    EXPECT_LE(reader.heldBytes(), std::max(kBudget, chunkBytes(message)));
    EXPECT_GE(reader.heldBytes(), chunkBytes(message));
  }
}

// A chunk read in place of one that must go takes that one's buffer when
// it fits, so two large contents are never held at once; a buffer counts
// by the memory it takes, not by the content in it; and the stored bytes a
// compressed chunk is read from count while they are kept.
TEST_P(ChunkReaderBudget, AChunkTakesTheBufferOfTheOneItReplacesAndEveryByteHeldCounts) {
  constexpr uint64_t kBudget = 64 * 1024;
  // Two clouds several times the budget, the second three quarters of the
  // first (it fits the first's buffer), and a small one.
  const std::vector<std::vector<uint8_t>> bodies = {cloudBody(0, 20000), cloudBody(1, 15000),
                                                    cloudBody(2, 100)};
  {
    telvor_test::TestBagWriter writer("clouds.bag", GetParam(), 1024);
    for (const std::vector<uint8_t>& body : bodies) {
      writer.write(kTopic, telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(), body);
    }
  }
  const LoadedBag bag = load("clouds.bag");
  ASSERT_EQ(bag.messages.size(), bodies.size());
  const auto chunkOf = [&bag](size_t message) -> const quor::BagChunk& {
    return (*bag.chunks)[bag.messages[message].place.chunk];
  };
  ASSERT_GT(chunkOf(1).contentSize(), 4 * kBudget);
  ASSERT_LT(chunkOf(2).contentSize() + chunkOf(2).storedSize, kBudget);
  const bool keepsStoredBytes = GetParam() == BagCompression::Lz4;

  quor::BagChunkReader reader(bag.file, bag.chunks);
  reader.setCacheBudget(kBudget);
  struct Step {
    size_t message;
    bool inFirstBuffer;  // read into the buffer the first read made (else any)
    uint64_t held;       // what the reader holds afterwards
  };
  const uint64_t firstBuffer = chunkOf(0).contentSize();
  const Step steps[] = {
      {0, true, firstBuffer},
      {1, true, firstBuffer},
      {0, true, firstBuffer},
      {2, false, chunkOf(2).contentSize() + (keepsStoredBytes ? chunkOf(2).storedSize : 0)},
  };
  uintptr_t first = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message);
    quor::BagChunkReader::MessageBytes bytes;
    std::string finding;
    const LoadedBag::Message& message = bag.messages[step.message];
    ASSERT_EQ(reader.readMessage(message.place, bag.connection, message.time, &bytes, &finding),
              quor::BagChunkReader::Outcome::Read)
        << finding;
    EXPECT_TRUE(std::vector<uint8_t>(bytes.data, bytes.data + bytes.size) == bodies[step.message]);
    // The content's first byte: the message's place in it is known.
    const uintptr_t content = reinterpret_cast<uintptr_t>(bytes.data) - message.place.offset;
    if (first == 0)
      first = content;
    if (step.inFirstBuffer) {
      EXPECT_EQ(content, first);
    }
    EXPECT_EQ(reader.heldBytes(), step.held);
  }
}

INSTANTIATE_TEST_SUITE_P(Compressions, ChunkReaderBudget, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

}  // namespace
