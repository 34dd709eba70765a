#include "tools/bag_output_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>

#include <rosbag/buffer.h>

#include "tools/rosbag_internals.h"

namespace quor {

struct BagOutputStream::State {
  enum Mode { Writing, Stopped, Abandoned };
  int descriptor = -1;
  std::atomic<int> mode{Writing};
  FILE* stream = nullptr;  // null once rosbag closed it
};

namespace {

using State = BagOutputStream::State;

// What the system takes in one write: some tens of milliseconds of work.
constexpr size_t kSpanBytes = size_t(16) << 20;
// A record's header is some tens of bytes.
constexpr uint64_t kRecordHeaderRoom = 4096;
// Touching one byte of each page brings the whole page in.
constexpr uint64_t kPageBytes = 4096;

// What the stream's functions are handed.
struct Cookie {
  std::shared_ptr<State> state;
};

State& stateOf(void* cookie) {
  return *static_cast<Cookie*>(cookie)->state;
}

// Fewer bytes than asked make the stream fail, and rosbag throw.
ssize_t writeSpans(void* cookie, const char* data, size_t size) {
  State& state = stateOf(cookie);
  size_t done = 0;
  while (done < size) {
    const int mode = state.mode.load();
    if (mode == State::Abandoned) {
      return ssize_t(size);
    }
    if (mode == State::Stopped) {
      break;
    }
    const ssize_t written = ::write(state.descriptor, data + done, std::min(kSpanBytes, size - done));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      break;
    }
    done += size_t(written);
  }
  return ssize_t(done);
}

ssize_t readFile(void* cookie, char* data, size_t size) {
  const ssize_t read = ::read(stateOf(cookie).descriptor, data, size);
  return read < 0 ? -1 : read;
}

int seekFile(void* cookie, off64_t* offset, int whence) {
  const off64_t at = ::lseek64(stateOf(cookie).descriptor, *offset, whence);
  if (at < 0) {
    return -1;
  }
  *offset = at;
  return 0;
}

int closeFile(void* cookie) {
  auto* own = static_cast<Cookie*>(cookie);
  const int closed = ::close(own->state->descriptor);
  own->state->stream = nullptr;
  delete own;
  return closed;
}

}  // namespace

std::unique_ptr<BagOutputStream> BagOutputStream::takeOver(rosbag::Bag& bag) {
  FILE*& stream = rosbagFileStream(bag);
  if (stream == nullptr || std::fflush(stream) != 0) {
    return nullptr;
  }
  // A descriptor of the same open file: it goes on where rosbag's stream
  // stopped.
  const int descriptor = ::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) {
    return nullptr;
  }
  auto state = std::make_shared<State>();
  state->descriptor = descriptor;
  auto* cookie = new Cookie{state};
  const cookie_io_functions_t functions{&readFile, &writeSpans, &seekFile, &closeFile};
  FILE* own = ::fopencookie(cookie, "w+", functions);
  if (own == nullptr) {
    ::close(descriptor);
    delete cookie;
    return nullptr;
  }
  std::fclose(stream);
  stream = own;
  state->stream = own;
  return std::unique_ptr<BagOutputStream>(new BagOutputStream(bag, std::move(state)));
}

BagOutputStream::BagOutputStream(rosbag::Bag& bag, std::shared_ptr<State> state)
    : _bag(bag), _state(std::move(state)) {}

BagOutputStream::~BagOutputStream() = default;

void BagOutputStream::stop() {
  int writing = State::Writing;
  _state->mode.compare_exchange_strong(writing, State::Stopped);
}

bool BagOutputStream::prepareChunkBuffer(uint64_t bytes) {
  rosbag::Buffer& buffer = rosbagChunkBuffer(_bag);
  const uint32_t held = buffer.getSize();
  // Room for the record's header besides its data.
  const uint64_t needed = uint64_t(held) + bytes + kRecordHeaderRoom;
  if (needed > std::numeric_limits<uint32_t>::max()) {
    return true;  // rosbag refuses such a record itself
  }
  buffer.setSize(uint32_t(needed));
  uint8_t* const data = buffer.getData();
  bool ready = true;
  for (uint64_t at = held; ready && at < needed; at += kSpanBytes) {
    ready = _state->mode.load() == State::Writing;
    const uint64_t end = std::min(needed, at + kSpanBytes);
    for (uint64_t page = at; ready && page < end; page += kPageBytes) {
      data[page] = 0;
    }
  }
  buffer.setSize(held);
  return ready;
}

void BagOutputStream::abandon() {
  _state->mode = State::Abandoned;
  if (_state->stream != nullptr) {
    // No call of rosbag uses the stream now: its lock is free.
    std::clearerr(_state->stream);
  }
}

}  // namespace quor
