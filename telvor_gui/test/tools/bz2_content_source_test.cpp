// rosbag's BZ2 decompression goes through the program: the content of
// bytes that a source in place knows comes from it, of any others from
// bzip2, so a BZ2 bag's chunks are decompressed once, by its check.

#include "tools/bz2_content_source.h"

#include <bzlib.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <quor_msgs/quor_laser_scan.h>
#include <sensor_msgs/PointCloud2.h>

#include "support/bag_file_records.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes compressed(const Bytes& content) {
  Bytes input = content;
  Bytes stored(content.size() * 2 + 600);
  unsigned int size = unsigned(stored.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(stored.data()), &size,
                                     reinterpret_cast<char*>(input.data()), unsigned(input.size()),
                                     9, 0, 30),
            BZ_OK);
  stored.resize(size);
  return stored;
}

// Decompressed as rosbag does it, through bzip2's one-call function.
Bytes decompressedAsRosbag(Bytes stored, size_t room) {
  Bytes out(room);
  unsigned int size = unsigned(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                       reinterpret_cast<char*>(stored.data()),
                                       unsigned(stored.size()), 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

// Knows one piece of BZ2 data, and answers for it with content of its own,
// so that a test can tell where the content came from.
class OneAnswer : public quor::Bz2ContentSource {
 public:
  OneAnswer(Bytes stored, Bytes answer) : _stored(std::move(stored)), _answer(std::move(answer)) {}
  bool contentOf(const uint8_t* stored, uint32_t storedSize, uint8_t* out, uint32_t capacity,
                 uint32_t* produced) override {
    if (storedSize != _stored.size() || std::memcmp(stored, _stored.data(), storedSize) != 0 ||
        _answer.size() > capacity) {
      return false;
    }
    std::memcpy(out, _answer.data(), _answer.size());
    *produced = uint32_t(_answer.size());
    return true;
  }

 private:
  Bytes _stored;
  Bytes _answer;
};

TEST(Bz2ContentSource, BytesASourceKnowsComeFromItAndAnyOthersFromBzip2) {
  const Bytes known = bytesOf("the content of a chunk the check has read");
  const Bytes other = bytesOf("the content of a chunk nobody knows");
  const Bytes answer = bytesOf("as the source has it");
  const Bytes knownStored = compressed(known);
  const Bytes otherStored = compressed(other);
  {
    OneAnswer source(knownStored, answer);
    quor::ScopedBz2ContentSource inPlace(&source);
    const uint64_t answered = quor::bz2ContentsFromSources();
    EXPECT_EQ(decompressedAsRosbag(knownStored, 256), answer);
    EXPECT_EQ(quor::bz2ContentsFromSources(), answered + 1);
    EXPECT_EQ(decompressedAsRosbag(otherStored, 256), other);
    EXPECT_EQ(quor::bz2ContentsFromSources(), answered + 1);

    // The check itself always decompresses with bzip2.
    Bytes out(256);
    unsigned int size = unsigned(out.size());
    ASSERT_EQ(
        quor::decompressBz2(out.data(), &size, knownStored.data(), unsigned(knownStored.size())),
        BZ_OK);
    out.resize(size);
    EXPECT_EQ(out, known);
  }
  EXPECT_EQ(decompressedAsRosbag(knownStored, 256), known) << "the source is no longer in place";
}

// A load reads each BZ2 chunk through the check, which keeps its content:
// rosbag gets every chunk from there, bit for bit what bzip2 would give.
TEST(Bz2ContentSource, ABz2BagLoadGivesRosbagEveryChunkFromItsCheck) {
  constexpr int kScans = 12;
  const auto write = [&](const std::string& path, telvor_test::BagCompression compression) {
    telvor_test::TestBagWriter writer(path, compression, 3 * 2600);
    for (int k = 0; k < kScans; ++k) {
      writer.write("/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
                   telvor_test::quorLaserScanBody(360, uint32_t(k), 100 + uint32_t(k), 0));
    }
  };
  write("bz2.bag", telvor_test::BagCompression::Bz2);
  write("plain.bag", telvor_test::BagCompression::None);
  const uint64_t before = quor::bz2ContentsFromSources();
  sp<quor::BagMaps> bz2 = quor::BagMaps::create("bz2.bag");
  ASSERT_TRUE(bz2);
  const telvor_test::BagBytes bytes = telvor_test::readBagBytes("bz2.bag");
  const size_t chunks =
      telvor_test::recordsOfKind(telvor_test::bagRecords(bytes), telvor_test::kBagOpChunk).size();
  ASSERT_GT(chunks, 2u);
  EXPECT_EQ(quor::bz2ContentsFromSources() - before, chunks);

  sp<quor::BagMaps> plain = quor::BagMaps::create("plain.bag");
  ASSERT_TRUE(plain);
  ASSERT_EQ(bz2->lidarFrames.frames().size(), size_t(kScans));
  ASSERT_EQ(plain->lidarFrames.frames().size(), size_t(kScans));
  for (size_t i = 0; i < size_t(kScans); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bz2->lidarFrames.frames()[i].cloud.load()->data,
              plain->lidarFrames.frames()[i].cloud.load()->data);
  }
}

}  // namespace
