#pragma once
// LoadedBagFile: the file a bag was loaded from, held open read-only for as
// long as the loaded bag lives, with what it was when the load began: its
// size and modification time (the descriptor keeps its device and inode).
//
// Whatever later reads the bag reads this file: the loaded bag's large
// messages through the held descriptor, and readers that open the bag anew
// (exports, snapshots, dumps) by readPath(), which names the held file even
// after another file was moved over the bag's path or the path was deleted.
// Once the load has ended the file also keeps the chunks the load found,
// with the digest of each: a reader that opens readPath() through
// CheckedBag finds the file held there (heldAt) and holds it to them.
//
// Before each read, unchanged() compares the held file's size and time with
// those of the load (one fstat). A file changed in place (cut short,
// overwritten, edited) is changed for good: nothing more is read from it,
// the change listener is told once, and changedText() says what happened.
// A read that finds other bytes than the load's marks the file changed the
// same way (markChanged).
//
// Shared by the loaded bag and its record source. GUI thread only.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor {

struct BagChunk;

class LoadedBagFile {
 public:
  // Opens `path` read-only (without waiting on a pipe); null when it cannot
  // be opened or names no regular file: the bag's reader then says why.
  static std::shared_ptr<LoadedBagFile> open(const std::string& path);
  // The loaded file that `readPath` names (its readPath()), while it is
  // held; null for any other path.
  static std::shared_ptr<LoadedBagFile> heldAt(const std::string& readPath);
  ~LoadedBagFile();
  LoadedBagFile(const LoadedBagFile&) = delete;
  LoadedBagFile& operator=(const LoadedBagFile&) = delete;

  // The path the bag was loaded by, bytes as given.
  const std::string& path() const { return _path; }
  // A path that opens the held file itself ("/proc/self/fd/N").
  const std::string& readPath() const { return _readPath; }
  int descriptor() const { return _fd; }
  // The size of the file when it was opened.
  uint64_t size() const { return uint64_t(_size); }

  // True while the file is as it was opened. The first time it is found
  // changed, the change is logged and the listener called.
  bool unchanged();
  // Whether the file's size and time are still those it was opened with;
  // notes nothing, for a load that is still reading it.
  bool looksAsOpened() const;
  // Marks the file changed, with what was found; the listener is called as
  // by unchanged().
  void markChanged(const std::string& finding);
  // For the user: the file changed on disk after it was loaded.
  std::string changedText() const;

  // The chunks the load found (BagRecordCheck::finishChunkChecks), set
  // when the load has ended; null before.
  void setChunks(std::shared_ptr<const std::vector<BagChunk>> chunks);
  const std::shared_ptr<const std::vector<BagChunk>>& chunks() const { return _chunks; }

  // Called once, when the file is first found changed.
  void setChangeListener(std::function<void()> listener);
  // True the first time it is asked after the file was found changed: whoever
  // tells the user about the change takes it, so it is told once.
  bool takeChangeNotice();

 private:
  LoadedBagFile(std::string path, int fd);

  std::string _path;
  std::string _readPath;
  int _fd = -1;
  off_t _size = 0;
  timespec _modified{};
  bool _changed = false;
  bool _noticeTaken = false;
  std::shared_ptr<const std::vector<BagChunk>> _chunks;
  std::function<void()> _listener;
};

}  // namespace quor
