#include "tools/bag_output_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/buffer.h>
#include <rosbag/exceptions.h>

#include "support/raw_message.h"
#include "support/static_map_files.h"
#include "tools/rosbag_internals.h"

namespace quor {
namespace {

const telvor_test::LayoutId kBlob{"quor_msgs/Blob", "00112233445566778899aabbccddeeff",
                                  "uint8[] d\n"};

telvor_test::RawMessage blob(size_t bytes, uint8_t seed) {
  telvor_test::RawMessage message{kBlob, std::vector<uint8_t>(bytes)};
  for (size_t i = 0; i < bytes; ++i)
    message.body[i] = uint8_t(seed + i * 7 + (i >> 12));
  return message;
}

// A new bag written as it is (no compression) whose file the stream takes
// over.
std::unique_ptr<BagOutputStream> takeOverUncompressed(rosbag::Bag& bag, const std::string& path) {
  bag.setCompression(rosbag::compression::Uncompressed);
  bag.open(path, rosbag::bagmode::Write);
  return BagOutputStream::takeOver(bag);
}

// Small messages in BZ2 chunks, then one of 40 MiB (several spans of the
// stream) in a chunk of its own stored as it is, then a small one again.
void writeBag(rosbag::Bag& bag) {
  bag.write("/small", ros::Time(1, 0), blob(1000, 1));
  bag.write("/small", ros::Time(2, 0), blob(3000, 2));
  bag.setCompression(rosbag::compression::Uncompressed);
  bag.write("/large", ros::Time(3, 0), blob(size_t(40) << 20, 3));
  bag.setCompression(rosbag::compression::BZ2);
  bag.write("/small", ros::Time(4, 0), blob(500, 4));
}

// Through the stream, rosbag writes the very bytes it writes through its own.
TEST(BagOutputStream, RosbagWritesTheBagItWritesThroughItsOwnStream) {
  for (const char* path : {"own.bag", "taken.bag"}) {
    rosbag::Bag bag;
    bag.setCompression(rosbag::compression::BZ2);
    bag.open(path, rosbag::bagmode::Write);
    std::unique_ptr<BagOutputStream> stream;
    if (std::string(path) == "taken.bag") {
      stream = BagOutputStream::takeOver(bag);
      ASSERT_TRUE(stream);
    }
    writeBag(bag);
    bag.close();
  }
  const std::string own = telvor_test::readTextFile("own.bag");
  EXPECT_GT(own.size(), size_t(40) << 20);
  EXPECT_TRUE(own == telvor_test::readTextFile("taken.bag"));
}

// Stopped, the stream fails rosbag's next write at once, with nothing of it
// written; abandoned, it lets rosbag's close (its index, its header) end
// without a write or a failure.
TEST(BagOutputStream, AStoppedStreamFailsTheNextWriteAndAnAbandonedOneClosesWithoutAWrite) {
  rosbag::Bag bag;
  std::unique_ptr<BagOutputStream> stream = takeOverUncompressed(bag, "out.bag");
  ASSERT_TRUE(stream);
  bag.write("/small", ros::Time(1, 0), blob(1000, 1));
  const std::string before = telvor_test::readTextFile("out.bag");
  stream->stop();
  EXPECT_THROW(bag.write("/large", ros::Time(2, 0), blob(size_t(20) << 20, 2)),
               rosbag::BagException);
  stream->abandon();
  EXPECT_NO_THROW(bag.close());
  const std::string after = telvor_test::readTextFile("out.bag");
  EXPECT_LT(after.size(), before.size() + 4096) << "no more than the stream's buffer held";
  EXPECT_EQ(after.substr(0, before.size()), before);
}

// What a stream hands on in one write to the file: 16 MiB.
constexpr uint64_t kSpanBytes = uint64_t(16) << 20;
// A record of the size that takes the system seconds to write.
constexpr uint64_t kHugeRecordBytes = uint64_t(512) << 20;

// The one descriptor of this process open on the file at `path`; -1 when
// there is none or more than one.
int onlyDescriptorOf(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0)
    return -1;
  int found = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename().string());
    struct stat open {};
    if (::fstat(descriptor, &open) != 0 || open.st_dev != file.st_dev || open.st_ino != file.st_ino)
      continue;
    if (found >= 0)
      return -1;
    found = descriptor;
  }
  return found;
}

// Memory of `bytes` that reads as zeros and takes no room: the kernel maps
// one zero page for all of it.
struct ZeroPages {
  explicit ZeroPages(size_t bytes)
      : size(bytes), data(::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
  ~ZeroPages() {
    if (data != MAP_FAILED)
      ::munmap(data, size);
  }
  size_t size;
  void* data;
};

// The stream's file swapped for a pipe while the test lives: a thread reads
// and counts what the stream hands on, and stops the stream once it has
// read `stopAfter` bytes; it reads on until writerDone().
class CountedPipe {
 public:
  CountedPipe(int descriptor, BagOutputStream& stream, uint64_t stopAfter)
      : _descriptor(descriptor), _file(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)) {
    if (_file < 0 || ::pipe2(_ends, O_CLOEXEC) != 0 || ::dup2(_ends[1], descriptor) < 0 ||
        ::fcntl(_ends[0], F_SETFL, O_NONBLOCK) != 0)
      return;
    capacity = uint64_t(::fcntl(_ends[0], F_GETPIPE_SZ));
    _reader = std::thread([this, &stream, stopAfter] { _read(stream, stopAfter); });
  }
  ~CountedPipe() {
    writerDone();
    if (_file >= 0) {
      ::dup3(_file, _descriptor, O_CLOEXEC);
      ::close(_file);
    }
    for (const int end : _ends) {
      if (end >= 0)
        ::close(end);
    }
  }
  bool works() const { return _reader.joinable(); }
  // Waits until every byte handed on is read.
  void writerDone() {
    _writerDone = true;
    if (_reader.joinable())
      _reader.join();
  }

  uint64_t capacity = 0;
  uint64_t read = 0;
  uint64_t readAtStop = 0;

 private:
  void _read(BagOutputStream& stream, uint64_t stopAfter) {
    std::vector<char> buffer(size_t(1) << 20);
    bool stopped = false;
    bool last = false;  // the writer was done before this round of reads
    for (;;) {
      const ssize_t got = ::read(_ends[0], buffer.data(), buffer.size());
      if (got > 0) {
        read += uint64_t(got);
        if (!stopped && read >= stopAfter) {
          stream.stop();
          stopped = true;
          readAtStop = read;
        }
      } else if (got < 0 && errno == EAGAIN) {
        if (last)
          return;
        last = _writerDone;
        pollfd readable{_ends[0], POLLIN, 0};
        ::poll(&readable, 1, last ? 0 : 10);
      } else if (!(got < 0 && errno == EINTR)) {
        return;
      }
    }
  }

  int _descriptor;
  int _file;
  int _ends[2] = {-1, -1};
  std::atomic<bool> _writerDone{false};
  std::thread _reader;
};

// A stop that comes while the stream hands a write of hundreds of
// megabytes on to the file ends that write once the span under way is
// written: what reaches the file after the stop is at most a span (and what
// the pipe in its place held), and the write fails, as rosbag's does.
TEST(BagOutputStream, AStopDuringAWriteOfHundredsOfMegabytesEndsItWithinASpan) {
  rosbag::Bag bag;
  std::unique_ptr<BagOutputStream> stream = takeOverUncompressed(bag, "out.bag");
  ASSERT_TRUE(stream);
  const int descriptor = onlyDescriptorOf("out.bag");
  ASSERT_GE(descriptor, 0);
  const ZeroPages record(kHugeRecordBytes);
  ASSERT_NE(record.data, MAP_FAILED);
  size_t written = 0;
  {
    CountedPipe pipe(descriptor, *stream, uint64_t(1) << 20);
    ASSERT_TRUE(pipe.works());
    // As rosbag hands a record's data to its file.
    written = std::fwrite(record.data, 1, record.size, rosbagFileStream(bag));
    pipe.writerDone();
    EXPECT_GT(pipe.readAtStop, 0u) << "never stopped";
    EXPECT_LE(pipe.read - pipe.readAtStop, kSpanBytes + pipe.capacity)
        << "bytes handed on after the stop";
  }
  EXPECT_LT(written, record.size) << "the write did not fail";
  stream->abandon();
  EXPECT_NO_THROW(bag.close());
}

// The pages of [begin, end) in memory, whole pages inside it only.
size_t residentPages(const uint8_t* begin, const uint8_t* end) {
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (uintptr_t(begin) + page - 1) / page * page;
  const uintptr_t last = uintptr_t(end) / page * page;
  if (last <= first)
    return 0;
  std::vector<unsigned char> resident((last - first) / page);
  if (::mincore(reinterpret_cast<void*>(first), last - first, resident.data()) != 0)
    return size_t(-1);
  return size_t(std::count_if(resident.begin(), resident.end(),
                              [](unsigned char pageIn) { return (pageIn & 1) != 0; }));
}

// A bag written through the stream whose chunk holds a small record, as
// when a large one follows: rosbag's chunk buffer is in use, `held` bytes of
// it. The chunk takes records up to 64 MiB, so a record written next stays
// in it.
class ChunkBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    bag.setChunkThreshold(64u << 20);
    stream = takeOverUncompressed(bag, "out.bag");
    ASSERT_TRUE(stream);
    bag.write("/small", ros::Time(1, 0), blob(1000, 1));
    held = buffer().getSize();
  }
  rosbag::Buffer& buffer() { return rosbagChunkBuffer(bag); }

  rosbag::Bag bag;
  std::unique_ptr<BagOutputStream> stream;
  uint32_t held = 0;
};

// A stopped stream makes nothing of rosbag's chunk buffer ready for a
// record of hundreds of megabytes: it touches no span of it, gives the
// buffer back with the size it had, and says it was stopped.
TEST_F(ChunkBuffer, AStopIsHeardWhileItIsMadeReady) {
  rosbag::Buffer& buffer = this->buffer();
  stream->stop();
  EXPECT_FALSE(stream->prepareChunkBuffer(kHugeRecordBytes));
  EXPECT_EQ(buffer.getSize(), held);
  const uint8_t* const from = buffer.getData() + held;
  const uint64_t room = std::min<uint64_t>(buffer.getCapacity() - held, kHugeRecordBytes);
  EXPECT_LE(residentPages(from, from + room), kSpanBytes / uint64_t(::sysconf(_SC_PAGESIZE)))
      << "pages made ready after the stop";
  stream->abandon();
  EXPECT_NO_THROW(bag.close());
}

// A stop that comes while the buffer is being made ready, a few spans in,
// is heard at the next span: of what is left of hundreds of megabytes, at
// most the span under way is touched after it.
TEST_F(ChunkBuffer, AStopWhileItIsMadeReadyEndsItWithinASpan) {
  rosbag::Buffer& buffer = this->buffer();
  // Grown once beforehand, so that the buffer stays where it is while a
  // thread beside watches its pages come in; they are given back before
  // each try.
  ASSERT_TRUE(stream->prepareChunkBuffer(kHugeRecordBytes));
  uint8_t* const data = buffer.getData();
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  uint8_t* const from =
      reinterpret_cast<uint8_t*>((uintptr_t(data) + held + page - 1) / page * page);
  uint8_t* const to =
      reinterpret_cast<uint8_t*>(uintptr_t(data + held + kHugeRecordBytes) / page * page);
  const size_t spanPages = size_t(kSpanBytes / page);
  bool heard = false;
  // A try in which the work ends before the watch sees it begin (a busy
  // machine) tells nothing: it is made again.
  for (int attempt = 0; attempt < 5 && !heard; ++attempt) {
    ASSERT_EQ(::madvise(from, size_t(to - from), MADV_DONTNEED), 0);
    ASSERT_LT(residentPages(from, to), spanPages);
    std::atomic<bool> ended{false};
    size_t residentAtStop = 0;
    std::thread watch([&] {
      while (!ended) {
        if (residentPages(from, to) >= 2 * spanPages) {
          stream->stop();
          residentAtStop = residentPages(from, to);
          heard = true;
          return;
        }
      }
    });
    const bool ready = stream->prepareChunkBuffer(kHugeRecordBytes);
    ended = true;
    watch.join();
    ASSERT_EQ(buffer.getData(), data) << "the buffer moved";
    if (!heard)
      continue;
    EXPECT_FALSE(ready);
    EXPECT_LE(residentPages(from, to), residentAtStop + spanPages)
        << "pages made ready after the stop, of " << size_t(to - from) / page;
  }
  EXPECT_TRUE(heard) << "the work always ended before a stop could come";
  EXPECT_EQ(buffer.getSize(), held);
  stream->abandon();
  EXPECT_NO_THROW(bag.close());
}

// The buffer made ready is the one rosbag copies the record into: grown for
// the record and its header, given back with the size it had and what it
// held, so that rosbag's copy lands after the chunk's earlier records in
// it as it is, without growing it again.
TEST_F(ChunkBuffer, TheBufferMadeReadyIsTheOneRosbagCopiesTheRecordInto) {
  constexpr size_t kRecordBytes = size_t(4) << 20;
  rosbag::Buffer& buffer = this->buffer();
  const std::vector<uint8_t> before(buffer.getData(), buffer.getData() + held);
  ASSERT_TRUE(stream->prepareChunkBuffer(kRecordBytes));
  EXPECT_EQ(buffer.getSize(), held);
  EXPECT_GE(buffer.getCapacity(), held + kRecordBytes);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.getData()));
  const uint8_t* const ready = buffer.getData();

  const telvor_test::RawMessage large = blob(kRecordBytes, 3);
  bag.write("/large", ros::Time(2, 0), large);
  EXPECT_EQ(buffer.getData(), ready) << "rosbag grew the buffer again";
  ASSERT_GT(buffer.getSize(), held + kRecordBytes);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), buffer.getData()));
  EXPECT_TRUE(std::equal(large.body.begin(), large.body.end(),
                         buffer.getData() + buffer.getSize() - kRecordBytes))
      << "the record is not at the end of the buffer";
  bag.close();
}

}  // namespace
}  // namespace quor
