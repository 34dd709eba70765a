#include "tools/loaded_bag_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "log/logger.h"

namespace quor {

std::shared_ptr<LoadedBagFile> LoadedBagFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return nullptr;
  }
  std::shared_ptr<LoadedBagFile> file(new LoadedBagFile(path, fd));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return nullptr;
  }
  file->_size = status.st_size;
  file->_modified = status.st_mtim;
  return file;
}

LoadedBagFile::LoadedBagFile(std::string path, int fd)
    : _path(std::move(path)), _readPath("/proc/self/fd/" + std::to_string(fd)), _fd(fd) {}

LoadedBagFile::~LoadedBagFile() {
  ::close(_fd);
}

bool LoadedBagFile::unchanged() {
  if (_changed) {
    return false;
  }
  struct stat status {};
  if (::fstat(_fd, &status) != 0) {
    markChanged("it can no longer be examined");
    return false;
  }
  if (status.st_size != _size) {
    markChanged("its size went from " + std::to_string(_size) + " to " +
                std::to_string(status.st_size) + " bytes");
    return false;
  }
  if (status.st_mtim.tv_sec != _modified.tv_sec || status.st_mtim.tv_nsec != _modified.tv_nsec) {
    markChanged("it was written to");
    return false;
  }
  return true;
}

void LoadedBagFile::markChanged(const std::string& finding) {
  if (_changed) {
    return;
  }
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
  if (!_changed || _noticeTaken) {
    return false;
  }
  _noticeTaken = true;
  return true;
}

}  // namespace quor
