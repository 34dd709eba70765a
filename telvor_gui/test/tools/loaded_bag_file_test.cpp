// The loaded bag reads the file it was loaded from, or says that the file
// changed: whatever happens to the file after the load, every message read
// later is either the one the load saw or an empty one, and then the change
// is told once and every reader of the file refuses with the reason.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <quor_msgs/quor_laser_scan.h>
#include <sensor_msgs/PointCloud2.h>

#include "support/bag_file_records.h"
#include "support/log_capture.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/bag_subset_extractor.h"
#include "tools/lidar_frame_list.h"
#include "tools/lidar_points_csv_exporter.h"

namespace {

using telvor_test::BagBytes;
using telvor_test::BagCompression;

constexpr int kScans = 12;
constexpr int kBeams = 360;

// Scans of `beams` beams in chunks of about four scans each; the scans of
// `seed` differ from those of another seed.
void writeScans(const std::string& path, BagCompression compression, int seed = 0,
                int beams = kBeams) {
  telvor_test::TestBagWriter writer(path, compression, 3 * 2600);
  for (int k = 0; k < kScans; ++k) {
    writer.write("/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
                 telvor_test::quorLaserScanBody(beams + seed, uint32_t(k), 100 + uint32_t(k), 0));
  }
}

// A time long past, so that any write after the load moves the file's
// modification time, however coarse the file system's clock; with
// nanoseconds of its own, so that a test can move them alone.
constexpr timespec kOldTime{1577836800, 250000000};

void setModificationTime(const std::string& path, const timespec& time) {
  const timespec times[2] = {time, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void setOldModificationTime(const std::string& path) {
  setModificationTime(path, kOldTime);
}

// The log line of a file found changed, without its source position.
std::string changeLogLine(const std::string& finding) {
  return "warning: run.bag changed on disk after it was loaded (" + finding +
         "): nothing more is read from it\n";
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What a bag of scans reads as: the points of each frame's cloud.
std::vector<std::vector<uint8_t>> cloudData(quor::BagMaps& bag) {
  std::vector<std::vector<uint8_t>> clouds;
  for (const LidarFrame& frame : bag.lidarFrames.frames()) {
    clouds.push_back(frame.cloud.load()->data);
  }
  return clouds;
}

std::vector<std::vector<uint8_t>> freshCloudData(const std::string& path) {
  sp<quor::BagMaps> bag = quor::BagMaps::create(path);
  EXPECT_TRUE(bag);
  return bag ? cloudData(*bag) : std::vector<std::vector<uint8_t>>();
}

void copyFile(const std::string& from, const std::string& to) {
  telvor_test::writeBagBytes(to, telvor_test::readBagBytes(from));
}

// Writes `bytes` over the file at `path` in place, as `cp` does: the file
// keeps its inode.
void overwriteInPlace(const std::string& path, const BagBytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  ASSERT_EQ(truncate(path.c_str(), off_t(bytes.size())), 0);
}

// `count` bytes flipped inside the data of the `which`th message record of
// the second chunk (an uncompressed chunk holds the records as they are).
BagBytes withMessageBytesFlipped(BagBytes bag, size_t count) {
  const telvor_test::BagRecord chunk = telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 1);
  const std::vector<telvor_test::BagRecord> records = telvor_test::recordsOfKind(
      telvor_test::bagRecords(bag, chunk.dataPosition()), telvor_test::kBagOpMessageData);
  const uint64_t at = records.at(1).dataPosition() + 100;
  for (size_t i = 0; i < count; ++i) {
    bag[at + i] ^= 0x5a;
  }
  return bag;
}

// Which stored byte of a chunk an edit changes: every byte of the chunk
// counts, its last one too.
enum class StoredByte { Middle, Last };

// A stored byte of the second chunk changed, with the file's size and
// times kept: only the chunk's digest tells.
void changeStoredByteKeepingSizeAndTime(const std::string& path,
                                        StoredByte which = StoredByte::Middle) {
  BagBytes bag = telvor_test::readBagBytes(path);
  const telvor_test::BagRecord chunk = telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 1);
  const uint64_t offset = which == StoredByte::Last ? chunk.dataLength - 1 : chunk.dataLength / 2;
  bag[chunk.dataPosition() + offset] ^= 0x20;
  overwriteInPlace(path, bag);
  setOldModificationTime(path);
}

// The messages the first chunk of a bag holds.
size_t messagesInFirstChunk(const std::string& path) {
  const BagBytes bag = telvor_test::readBagBytes(path);
  const BagBytes content =
      telvor_test::chunkContent(bag, telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 0));
  return telvor_test::recordsOfKind(telvor_test::bagRecords(content, 0),
                                    telvor_test::kBagOpMessageData)
      .size();
}

// Loads the bag at `path`; `*told` counts the calls of its change listener.
sp<quor::BagMaps> loadCountingChanges(const std::string& path, int* told) {
  sp<quor::BagMaps> bag = quor::BagMaps::create(path);
  EXPECT_TRUE(bag);
  if (bag) {
    bag->setFileChangedListener([told] { ++*told; });
  }
  return bag;
}

// Scans written at run.bag, given the old time and loaded.
sp<quor::BagMaps> writeAndLoadScans(BagCompression compression, int* told) {
  writeScans("run.bag", compression);
  setOldModificationTime("run.bag");
  return loadCountingChanges("run.bag", told);
}

struct Change {
  const char* why;
  BagCompression compression;
  std::function<void(const std::string& path)> apply;
  // Whether the change shows in the file's size or time, so that nothing
  // at all is read after it.
  bool seenWithoutReading = true;
};

const Change kChangesInPlace[] = {
    {"cut to half its size (what cp does first)", BagCompression::Lz4,
     [](const std::string& path) {
       struct stat status {};
       ASSERT_EQ(stat(path.c_str(), &status), 0);
       ASSERT_EQ(truncate(path.c_str(), status.st_size / 2), 0);
     }},
    {"overwritten in place by another bag", BagCompression::Lz4,
     [](const std::string& path) {
       writeScans("other.bag", BagCompression::Lz4, 7);
       overwriteInPlace(path, telvor_test::readBagBytes("other.bag"));
     }},
    {"128 bytes changed inside a cloud's data", BagCompression::None,
     [](const std::string& path) {
       overwriteInPlace(path, withMessageBytesFlipped(telvor_test::readBagBytes(path), 128));
     }},
    {"a chunk header changed", BagCompression::Bz2,
     [](const std::string& path) {
       BagBytes bag = telvor_test::readBagBytes(path);
       const telvor_test::BagRecord chunk =
           telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 1);
       telvor_test::putU32(bag, telvor_test::headerFieldValuePosition(bag, chunk, "size"),
                           2788896615u);
       overwriteInPlace(path, bag);
     }},
    // Only the bytes can tell: size and time are put back as they were.
    {"bytes changed with its size and time kept", BagCompression::None,
     [](const std::string& path) {
       overwriteInPlace(path, withMessageBytesFlipped(telvor_test::readBagBytes(path), 16));
       setOldModificationTime(path);
     },
     false},
    {"a chunk's last stored byte changed with its size and time kept, uncompressed",
     BagCompression::None,
     [](const std::string& path) { changeStoredByteKeepingSizeAndTime(path, StoredByte::Last); },
     false},
    {"a chunk's last stored byte changed with its size and time kept, LZ4", BagCompression::Lz4,
     [](const std::string& path) { changeStoredByteKeepingSizeAndTime(path, StoredByte::Last); },
     false},
};

TEST(LoadedBagFile, AFileChangedInPlaceReadsAsLoadedOrNotAtAllAndIsToldOnce) {
  for (const Change& change : kChangesInPlace) {
    SCOPED_TRACE(change.why);
    writeScans("run.bag", change.compression);
    setOldModificationTime("run.bag");
    const std::vector<std::vector<uint8_t>> original = freshCloudData("run.bag");
    ASSERT_EQ(original.size(), size_t(kScans));
    const size_t unchangedScans = messagesInFirstChunk("run.bag");
    ASSERT_GT(unchangedScans, 0u);

    int told = 0;
    sp<quor::BagMaps> bag = loadCountingChanges("run.bag", &told);
    ASSERT_TRUE(bag);
    change.apply("run.bag");
    EXPECT_EQ(told, 0) << "nothing is read until a message is wanted";

    telvor_test::LogCapture log;
    const std::vector<std::vector<uint8_t>> later = cloudData(*bag);
    ASSERT_EQ(later.size(), original.size());
    size_t empty = 0;
    for (size_t i = 0; i < later.size(); ++i) {
      SCOPED_TRACE(i);
      if (later[i].empty()) {
        ++empty;
      } else {
        EXPECT_EQ(later[i], original[i]) << "a message read from the changed file";
      }
    }
    // Only the bytes of the second chunk changed: the first chunk's scans
    // are read, then nothing.
    EXPECT_EQ(empty, change.seenWithoutReading ? kScans : kScans - unchangedScans);
    EXPECT_EQ(told, 1);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines()[0].find("warning: run.bag changed on disk after it was loaded"),
              std::string::npos)
        << log.lines()[0];

    // Every reader of the file refuses, with the reason, and reads nothing.
    const std::string text = bag->fileChangedText();
    EXPECT_EQ(text,
              "The bag file run.bag changed on disk after it was loaded, so what is shown of it "
              "may be incomplete.\nLoad it again to see it as it is now.");
    std::string reason;
    EXPECT_FALSE(bag->fileUnchanged(&reason));
    EXPECT_EQ(reason, text);
    bool read = false;
    std::string changed;
    EXPECT_FALSE(bag->readLoadedFile(
        [&read](const std::string&) {
          read = true;
          return true;
        },
        &changed));
    EXPECT_FALSE(read);
    EXPECT_EQ(changed, text);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(bag->takeFileChangeNotice()) << "the readers that said so took the notice";
  }
}

TEST(LoadedBagFile, ChangeNoticeIsTakenOnce) {
  writeScans("run.bag", BagCompression::None);
  setOldModificationTime("run.bag");
  sp<quor::BagMaps> bag = quor::BagMaps::create("run.bag");
  ASSERT_TRUE(bag);
  EXPECT_FALSE(bag->takeFileChangeNotice());
  ASSERT_EQ(truncate("run.bag", 100), 0);
  EXPECT_FALSE(bag->takeFileChangeNotice()) << "not found changed before it is looked at";
  telvor_test::LogCapture log;
  EXPECT_TRUE(bag->lidarFrames.frames()[3].cloud.load()->data.empty());
  EXPECT_TRUE(bag->takeFileChangeNotice());
  EXPECT_FALSE(bag->takeFileChangeNotice());
}

// The size and the time are each enough to tell: a change that puts the
// other back as it was is found at the first look, before anything is read
// (the first chunk, which no case touches, then reads nothing either).
TEST(LoadedBagFile, ASizeOrATimeChangedAloneIsFoundBeforeAnythingIsRead) {
  struct Case {
    const char* why;
    int64_t sizeChange;  // bytes appended (or cut off the index at the end when negative)
    timespec time;       // set after the change
  };
  const Case cases[] = {
      {"100 bytes appended, the time put back", 100, kOldTime},
      {"8 bytes cut off the end, the time put back", -8, kOldTime},
      {"rewritten as it was, the time a second later to the nanosecond",
       0,
       {kOldTime.tv_sec + 1, kOldTime.tv_nsec}},
      {"rewritten as it was, the time a second earlier to the nanosecond",
       0,
       {kOldTime.tv_sec - 1, kOldTime.tv_nsec}},
      {"rewritten as it was, the time a nanosecond later in the same second",
       0,
       {kOldTime.tv_sec, kOldTime.tv_nsec + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int told = 0;
    sp<quor::BagMaps> bag = writeAndLoadScans(BagCompression::None, &told);
    ASSERT_TRUE(bag);

    BagBytes bytes = telvor_test::readBagBytes("run.bag");
    const size_t loadedSize = bytes.size();
    bytes.resize(size_t(int64_t(loadedSize) + c.sizeChange), 0x5a);
    overwriteInPlace("run.bag", bytes);
    setModificationTime("run.bag", c.time);
    EXPECT_EQ(told, 0);

    telvor_test::LogCapture log;
    EXPECT_TRUE(bag->lidarFrames.frames()[0].cloud.load()->data.empty());
    EXPECT_FALSE(bag->fileUnchanged());
    EXPECT_EQ(told, 1);
    const std::string finding = c.sizeChange == 0
                                    ? std::string("it was written to")
                                    : "its size went from " + std::to_string(loadedSize) + " to " +
                                          std::to_string(bytes.size()) + " bytes";
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(endsWith(log.lines()[0], changeLogLine(finding))) << log.lines()[0];
  }
}

// Readers that open the bag anew read it while it may change: what they
// read is taken only when the file is still as loaded after they ran.
TEST(LoadedBagFile, AReaderRunsOnlyOnTheLoadedFileAndFailsWhenItChangedMeanwhile) {
  struct Case {
    const char* why;
    std::function<void()> changeWhileReading;  // null: none
    bool readerSucceeds;
    bool expected;
    bool toldChanged;
  };
  const Case cases[] = {
      {"nothing changed", nullptr, true, true, false},
      {"nothing changed, the reader failed", nullptr, false, false, false},
      {"cut short while read", [] { ASSERT_EQ(truncate("run.bag", 100), 0); }, true, false, true},
      {"rewritten as it was while read, its time moved",
       [] {
         overwriteInPlace("run.bag", telvor_test::readBagBytes("run.bag"));
         setModificationTime("run.bag", {kOldTime.tv_sec, kOldTime.tv_nsec + 1});
       },
       true, false, true},
      {"cut short while read, the reader failed", [] { ASSERT_EQ(truncate("run.bag", 100), 0); },
       false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int told = 0;
    sp<quor::BagMaps> bag = writeAndLoadScans(BagCompression::Lz4, &told);
    ASSERT_TRUE(bag);
    telvor_test::LogCapture log;
    int runs = 0;
    std::string changed = "unset";
    const bool done = bag->readLoadedFile(
        [&](const std::string& path) {
          ++runs;
          EXPECT_EQ(freshCloudData(path).size(), size_t(kScans));
          if (c.changeWhileReading) {
            c.changeWhileReading();
          }
          return c.readerSucceeds;
        },
        &changed);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(done, c.expected);
    EXPECT_EQ(changed, c.toldChanged ? bag->fileChangedText() : std::string());
    EXPECT_EQ(told, c.toldChanged ? 1 : 0);
    EXPECT_FALSE(bag->takeFileChangeNotice()) << "the reader's caller tells the change";
  }
}

// A BZ2 chunk is read again from the copy the load kept in memory, never
// from the file: bytes changed inside every chunk's stored data, with the
// file's size and time put back, change nothing the loaded bag shows, and
// the file is not found changed (a chunk read from it would differ).
TEST(LoadedBagFile, TheLargeMessagesOfABz2BagAreReadFromMemory) {
  int told = 0;
  sp<quor::BagMaps> bag = writeAndLoadScans(BagCompression::Bz2, &told);
  ASSERT_TRUE(bag);
  const std::vector<std::vector<uint8_t>> original = freshCloudData("run.bag");
  ASSERT_EQ(original.size(), size_t(kScans));

  BagBytes bytes = telvor_test::readBagBytes("run.bag");
  const std::vector<telvor_test::BagRecord> chunks =
      telvor_test::recordsOfKind(telvor_test::bagRecords(bytes), telvor_test::kBagOpChunk);
  ASSERT_GT(chunks.size(), 2u);
  for (const telvor_test::BagRecord& chunk : chunks) {
    for (uint64_t i = 0; i < 16; ++i) {
      bytes[chunk.dataPosition() + chunk.dataLength / 2 + i] ^= 0x5a;
    }
  }
  overwriteInPlace("run.bag", bytes);
  setOldModificationTime("run.bag");

  telvor_test::LogCapture log;
  EXPECT_EQ(cloudData(*bag), original);
  EXPECT_TRUE(bag->fileUnchanged());
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(log.lines().empty());
  // The changed bytes matter: a load of the file as it is now fails.
  EXPECT_FALSE(quor::BagMaps::create("run.bag"));
}

// Another file moved over the path, or the path deleted: the loaded file is
// still there, held open, and every reader reads it.
TEST(LoadedBagFile, APathReplacedOrDeletedStillReadsTheLoadedBag) {
  const Change changes[] = {
      {"another bag moved over the path", BagCompression::Lz4,
       [](const std::string& path) {
         writeScans("other.bag", BagCompression::Lz4, 9);
         ASSERT_EQ(std::rename("other.bag", path.c_str()), 0);
       }},
      {"the file deleted", BagCompression::Bz2,
       [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.why);
    writeScans("run.bag", change.compression);
    copyFile("run.bag", "copy.bag");
    const std::vector<std::vector<uint8_t>> original = freshCloudData("copy.bag");
    int told = 0;
    sp<quor::BagMaps> bag = loadCountingChanges("run.bag", &told);
    ASSERT_TRUE(bag);
    change.apply("run.bag");

    EXPECT_EQ(cloudData(*bag), original);
    EXPECT_TRUE(bag->fileUnchanged());
    std::string changed = "unset";
    std::vector<std::vector<uint8_t>> readAgain;
    EXPECT_TRUE(bag->readLoadedFile(
        [&readAgain](const std::string& path) {
          readAgain = freshCloudData(path);
          return true;
        },
        &changed));
    EXPECT_EQ(changed, "");
    EXPECT_EQ(readAgain, original) << "a reader opening the bag anew reads the loaded file";
    EXPECT_EQ(told, 0);
    std::remove("run.bag");
  }
}

// Written to, cut or written over while the pass runs: the load is refused,
// not half kept, with the cause, whatever rosbag or the check made of the
// bytes they read.
TEST(LoadedBagFile, AFileChangedDuringTheLoadFailsItWithTheCause) {
  for (const Change& change : kChangesInPlace) {
    if (!change.seenWithoutReading) {
      continue;  // the load reads what is there then
    }
    SCOPED_TRACE(change.why);
    writeScans("run.bag", change.compression);
    setOldModificationTime("run.bag");
    // Changed once, at the load's first report: the bag is rewritten
    // through rosbag, whose plugin loading must not run beside the load's
    // own open of the bag on its thread.
    struct Changer : quor::BagLoadProgress {
      const Change* change = nullptr;
      bool applied = false;
      bool onWorkProgress(uint64_t done, uint64_t) override {
        if (done == 0 && !applied) {
          applied = true;
          change->apply("run.bag");
        }
        return true;
      }
    } changer;
    changer.change = &change;
    telvor_test::LogCapture log;
    std::string error;
    EXPECT_FALSE(quor::BagMaps::create("run.bag", &error, &changer));
    EXPECT_EQ(error,
              "The bag file run.bag changed on disk while it was being loaded.\nLoad it again.");
  }
}

// The recent messages are kept up to their budget, oldest first out.
TEST(LoadedBagFile, RecentMessagesAreKeptWithinTheirBudget) {
  writeScans("run.bag", BagCompression::None);
  sp<quor::BagMaps> bag = quor::BagMaps::create("run.bag");
  ASSERT_TRUE(bag);
  const std::vector<LidarFrame>& frames = bag->lidarFrames.frames();
  telvor_test::TestBagReader reader("run.bag");
  const uint64_t recordBytes = reader.records().at(0).size();
  ASSERT_EQ(reader.records().at(1).size(), recordBytes);
  EXPECT_EQ(bag->recentBytes(), 0u);

  // Room for one: the second pushes the first out.
  bag->setRecentBudget(recordBytes);
  EXPECT_FALSE(frames[0].cloud.load()->data.empty());
  EXPECT_EQ(bag->recentBytes(), recordBytes);
  EXPECT_FALSE(frames[1].cloud.load()->data.empty());
  EXPECT_FALSE(frames[0].cloud.isLoaded());
  EXPECT_TRUE(frames[1].cloud.isLoaded());
  EXPECT_EQ(bag->recentBytes(), recordBytes);

  // Room for two: both stay.
  bag->setRecentBudget(2 * recordBytes);
  frames[0].cloud.load();
  EXPECT_TRUE(frames[0].cloud.isLoaded());
  EXPECT_TRUE(frames[1].cloud.isLoaded());
  EXPECT_EQ(bag->recentBytes(), 2 * recordBytes);

  // No room: none is kept that nobody holds.
  bag->setRecentBudget(0);
  EXPECT_EQ(bag->recentBytes(), 0u);
  EXPECT_FALSE(frames[0].cloud.isLoaded());
  EXPECT_FALSE(frames[1].cloud.isLoaded());
}

// A message larger than the whole budget is still kept while it is the
// newest: one used again and again is not read and decoded every time.
TEST(LoadedBagFile, AMessageOverTheRecentBudgetStaysUntilAnotherIsDecoded) {
  writeScans("run.bag", BagCompression::None);
  sp<quor::BagMaps> bag = quor::BagMaps::create("run.bag");
  ASSERT_TRUE(bag);
  const std::vector<LidarFrame>& frames = bag->lidarFrames.frames();
  const uint64_t recordBytes = telvor_test::TestBagReader("run.bag").records().at(0).size();
  bag->setRecentBudget(recordBytes / 2);

  EXPECT_FALSE(frames[0].cloud.load()->data.empty());
  EXPECT_TRUE(frames[0].cloud.isLoaded()) << "kept, though nobody holds it";
  EXPECT_EQ(bag->recentBytes(), recordBytes);
  EXPECT_FALSE(frames[0].cloud.load()->data.empty());
  EXPECT_TRUE(frames[0].cloud.isLoaded());

  // The next one decoded takes its place.
  EXPECT_FALSE(frames[1].cloud.load()->data.empty());
  EXPECT_FALSE(frames[0].cloud.isLoaded());
  EXPECT_TRUE(frames[1].cloud.isLoaded());
  EXPECT_EQ(bag->recentBytes(), recordBytes);
}

// rosbag would reserve what a chunk claims before it decompresses it.
TEST(LoadedBagFile, AChunkClaimingMoreThanHalfAGigabyteIsDamaged) {
  struct Claim {
    uint32_t bytes;
    const char* text;
  };
  const Claim claims[] = {
      {(512u << 20) + 1,
       " claims 536,870,913 bytes uncompressed, more than a chunk of a bag holds "
       "(536,870,912 bytes): the bag is damaged."},
      {1u << 30,
       " claims 1,073,741,824 bytes uncompressed, more than a chunk of a bag holds "
       "(536,870,912 bytes): the bag is damaged."},
      {512u << 20, " decompresses to "},
  };
  for (const Claim& claim : claims) {
    SCOPED_TRACE(claim.bytes);
    writeScans("bomb.bag", BagCompression::Bz2);
    BagBytes bag = telvor_test::readBagBytes("bomb.bag");
    const telvor_test::BagRecord chunk =
        telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 1);
    telvor_test::putU32(bag, telvor_test::headerFieldValuePosition(bag, chunk, "size"),
                        claim.bytes);
    telvor_test::writeBagBytes("bomb.bag", bag);
    telvor_test::LogCapture log;
    std::string error;
    EXPECT_FALSE(quor::BagMaps::create("bomb.bag", &error));
    const std::string at = "The chunk record at byte " + telvor_test::grouped(chunk.position);
    EXPECT_EQ(error.rfind(at, 0), 0u) << error;
    EXPECT_NE(error.find(claim.text), std::string::npos) << error;
  }
}

// Readers that open the loaded file again hold it to what the load found:
// an edit that keeps the file's size and times is a change there too, told
// as one, never as damage, and nothing is written.
TEST(LoadedBagFile, ReadersOfTheLoadedFileTellAnEditThatKeepsSizeAndTimesAsAChange) {
  struct Reader {
    const char* why;
    // Reads the loaded file, or the first scan of its second chunk.
    std::function<bool(const std::string& readPath, const ros::Time& firstInSecondChunk)> read;
  };
  const Reader readers[] = {
      {"base_link export",
       [](const std::string& readPath, const ros::Time&) {
         LidarPointsCsvExporter exporter;
         return exporter.exportCsv("run.bag", "out", readPath);
       }},
      {"snapshot",
       [](const std::string& readPath, const ros::Time& firstInSecondChunk) {
         return quor::BagSubsetExtractor().extract(
             "run.bag", {{"/horizontal_laser_2d/scan", firstInSecondChunk}}, "out", readPath);
       }},
  };
  struct Edit {
    const char* why;
    BagCompression compression;
    // Edits the file; what the change is then told to be, as the log says it.
    std::function<std::string(const std::string& path)> apply;
  };
  const auto secondChunkAt = [](const std::string& path) {
    return telvor_test::grouped(
        telvor_test::recordOfKind(telvor_test::readBagBytes(path), telvor_test::kBagOpChunk, 1)
            .position);
  };
  const auto storedByte = [secondChunkAt](StoredByte which) {
    return [secondChunkAt, which](const std::string& path) {
      changeStoredByteKeepingSizeAndTime(path, which);
      return "the chunk at byte " + secondChunkAt(path) +
             " holds other bytes than when it was loaded";
    };
  };
  const Edit edits[] = {
      {"a stored byte, uncompressed", BagCompression::None, storedByte(StoredByte::Middle)},
      {"a stored byte, LZ4", BagCompression::Lz4, storedByte(StoredByte::Middle)},
      {"a stored byte, BZ2", BagCompression::Bz2, storedByte(StoredByte::Middle)},
      {"the last stored byte, uncompressed", BagCompression::None, storedByte(StoredByte::Last)},
      {"the last stored byte, LZ4", BagCompression::Lz4, storedByte(StoredByte::Last)},
      {"the last stored byte, BZ2", BagCompression::Bz2, storedByte(StoredByte::Last)},
      {"a chunk's claimed size, LZ4", BagCompression::Lz4,
       [secondChunkAt](const std::string& path) {
         BagBytes bag = telvor_test::readBagBytes(path);
         const telvor_test::BagRecord chunk =
             telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 1);
         const uint64_t size = telvor_test::headerFieldValuePosition(bag, chunk, "size");
         telvor_test::putU32(bag, size, telvor_test::u32At(bag, size) - 93);
         overwriteInPlace(path, bag);
         setOldModificationTime(path);
         return "the chunk at byte " + secondChunkAt(path) + " is not where or as it was";
       }},
      // What the walk of a file read afresh finds damaged is found now.
      {"a chunk record's header length, uncompressed", BagCompression::None,
       [](const std::string& path) {
         BagBytes bag = telvor_test::readBagBytes(path);
         const telvor_test::BagRecord chunk =
             telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 1);
         telvor_test::putU32(bag, chunk.position, 0x7ffffff0u);
         overwriteInPlace(path, bag);
         setOldModificationTime(path);
         return "the chunk record at byte " + telvor_test::grouped(chunk.position) +
                " now claims a header of 2,147,483,632 bytes, more than the whole file holds (" +
                telvor_test::grouped(bag.size()) + ")";
       }},
  };
  for (const Edit& edit : edits) {
    for (const Reader& reader : readers) {
      SCOPED_TRACE(std::string(edit.why) + ", " + reader.why);
      writeScans("run.bag", edit.compression);
      setOldModificationTime("run.bag");
      sp<quor::BagMaps> bag = quor::BagMaps::create("run.bag");
      ASSERT_TRUE(bag);
      int told = 0;
      bag->setFileChangedListener([&told] { ++told; });
      // Scans are received at 1 s, 2 s...
      const ros::Time firstInSecondChunk(uint32_t(messagesInFirstChunk("run.bag") + 1), 0);
      const std::string finding = edit.apply("run.bag");
      ASSERT_TRUE(bag->fileUnchanged()) << "size and times are as loaded";

      telvor_test::LogCapture log;
      std::string changed;
      EXPECT_FALSE(bag->readLoadedFile(
          [&](const std::string& readPath) { return reader.read(readPath, firstInSecondChunk); },
          &changed));
      EXPECT_EQ(changed, bag->fileChangedText());
      EXPECT_EQ(told, 1);
      for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
      }
      // Told once, as found now; a reader may log its own failure beside.
      std::vector<std::string> changeLines;
      for (const std::string& line : log.lines()) {
        if (endsWith(line, "): nothing more is read from it\n")) {
          changeLines.push_back(line);
        }
      }
      EXPECT_EQ(changeLines.size(), 1u);
      for (const std::string& line : changeLines) {
        EXPECT_TRUE(endsWith(line, changeLogLine(finding))) << line;
      }
      EXPECT_NE(access("out", F_OK), 0) << "nothing written";
      std::remove("out");
    }
  }
}

// rosbag reads a stored chunk whole, and so would the loaded bag when it
// reads one of its messages again: a stored chunk above the bound is
// refused at the load, never taken later for a file that changed.
TEST(LoadedBagFile, AStoredChunkAboveHalfAGigabyteIsDamaged) {
  writeScans("stored.bag", BagCompression::None);
  const BagBytes bag = telvor_test::readBagBytes("stored.bag");
  const telvor_test::BagRecord chunk = telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk, 1);
  telvor_test::writeBagWithStoredChunkGrown("stored.bag", bag, chunk,
                                            (uint64_t(512) << 20) + 1 - chunk.dataLength);
  telvor_test::LogCapture log;
  std::string error;
  EXPECT_FALSE(quor::BagMaps::create("stored.bag", &error));
  EXPECT_EQ(error, "The chunk record at byte " + telvor_test::grouped(chunk.position) +
                       " holds 536,870,913 bytes, more than a chunk of a bag holds (536,870,912 "
                       "bytes): the bag is damaged.");
}

}  // namespace
