/*
 * Opens a regular file once, records its size and modification time, and enters it in a
 * process-wide table so that a reader holding only the descriptor path can find the same object.
 * The table holds weak references, so an entry never keeps a file open. Change checks run from
 * unchanged() to markChanged(), which sets a flag that is not cleared again. The mutex guards the
 * table alone, not the members of a file.
 */
#include "tools/loaded_bag_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

#include "log/logger.h"
#include "tools/bag_chunk_records.h"

namespace quor {
namespace {

// The files held now, by their read paths. A descriptor's number, and with
// it a read path, is taken again only after the file that had it is gone.
std::mutex gHeldMutex;
// The caller must hold gHeldMutex for as long as it uses the returned reference.
std::map<std::string, std::weak_ptr<LoadedBagFile>>& heldFiles() {
  static std::map<std::string, std::weak_ptr<LoadedBagFile>> held;
  return held;
}

}  // namespace

std::shared_ptr<LoadedBagFile> LoadedBagFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return nullptr;
  }
  // The object owns the descriptor from here on, so the early return below closes it through the
  // destructor.
  std::shared_ptr<LoadedBagFile> file(new LoadedBagFile(path, fd));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return nullptr;
  }
  file->_size = status.st_size;
  file->_modified = status.st_mtim;
  std::lock_guard<std::mutex> lock(gHeldMutex);
  heldFiles()[file->_readPath] = file;
  return file;
}

std::shared_ptr<LoadedBagFile> LoadedBagFile::heldAt(const std::string& readPath) {
  std::lock_guard<std::mutex> lock(gHeldMutex);
  const auto held = heldFiles().find(readPath);
  // lock() gives null when the last owner has gone but the destructor has not yet erased the
  // entry.
  return held != heldFiles().end() ? held->second.lock() : nullptr;
}

LoadedBagFile::LoadedBagFile(std::string path, int fd)
    : _path(std::move(path)), _readPath("/proc/self/fd/" + std::to_string(fd)), _fd(fd) {}

LoadedBagFile::~LoadedBagFile() {
  {
    // The entry goes before the descriptor is closed: after the close another open may get the
    // same number and register under the same path.
    std::lock_guard<std::mutex> lock(gHeldMutex);
    const auto held = heldFiles().find(_readPath);
    // Only this file's own entry: it is expired by now.
    if (held != heldFiles().end() && held->second.expired()) {
      heldFiles().erase(held);
    }
  }
  ::close(_fd);
}

void LoadedBagFile::setChunks(std::shared_ptr<const std::vector<BagChunk>> chunks) {
  _chunks = std::move(chunks);
}

bool LoadedBagFile::unchanged() {
  if (_changed) {
    return false;
  }
  if (looksAsOpened()) {
    return true;
  }
  // This second fstat only picks the wording: 1000 bytes cut to 400 reports both sizes, an equal
  // size reports a write.
  struct stat status {};
  if (::fstat(_fd, &status) != 0) {
    markChanged("it can no longer be examined");
  } else if (status.st_size != _size) {
    markChanged("its size went from " + std::to_string(_size) + " to " +
                std::to_string(status.st_size) + " bytes");
  } else {
    markChanged("it was written to");
  }
  return false;
}

bool LoadedBagFile::looksAsOpened() const {
  struct stat status {};
  // Times are compared for equality, so an older time counts as a change too.
  return ::fstat(_fd, &status) == 0 && status.st_size == _size &&
         status.st_mtim.tv_sec == _modified.tv_sec && status.st_mtim.tv_nsec == _modified.tv_nsec;
}

void LoadedBagFile::markChanged(const std::string& finding) {
  if (_changed) {
    return;
  }
  // Set before the listener runs, so a listener that calls unchanged() gets false at once instead
  // of recursing.
  _changed = true;
  // The path is data, never a format.
  KIVO_LOG(kivo::kLogWarning,
           "%s changed on disk after it was loaded (%s): nothing more is read "
           "from it",
           _path.c_str(), finding.c_str());
  if (_listener) {
    _listener();
  }
}

std::string LoadedBagFile::changedText() const {
  return "The bag file " + _path +
         " changed on disk after it was loaded, so what is shown of it may be incomplete.\n"
         "Load it again to see it as it is now.";
}

void LoadedBagFile::setChangeListener(std::function<void()> listener) {
  _listener = std::move(listener);
}

bool LoadedBagFile::takeChangeNotice() {
  // Asking before any change does not use up the notice.
  if (!_changed || _noticeTaken) {
    return false;
  }
  _noticeTaken = true;
  return true;
}

}  // namespace quor
