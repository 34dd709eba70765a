#pragma once
// quor::BagMaps: one recorded bag read into memory in a single pass over a
// view of the whole bag, in time order: every message is offered to the
// navigation frame builder, the per-topic statistics, the tracked-pose
// collector, the lidar frame list and the transform buffer, each of which
// decodes only what it wants. Holds the bag summary with its topic
// statistics, the topics whose layout no reader knows, the navigation
// frames, the tracked poses, the lidar frames with their fog marks (loaded
// from the bag's side file), the transform buffer and the move tasks.
//
// A bag that loads but holds none of the robot's topics is no failure: it
// has no frames, and its topics are all listed in `info`.
//
// Made only by `create`; a bag that cannot be read gives null and an error
// text. Shared read-only through `sp` on the GUI thread: apart from the fog
// marks nothing changes after `create` returns.
//
// The large messages of the frames and the lidar clouds are kept as their
// place in the bag and read again when first used (lazy_message.h), so the
// bag file stays open, read-only, as long as the object or any of its
// frames lives; the most recently used ones are kept decoded up to a
// budget, and releaseCaches() gives those back.
//
// Whatever reads the bag after the load reads the file it was loaded from
// (loaded_bag_file.h), and only while that file is as it was loaded: when
// it changed on disk, messages not in memory load empty, readers of the
// file fail with fileChangedText(), and the change listener is told once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ros/time.h>

#include "geometry/pose2.h"
#include "object/kivo_object.h"
#include "string/string_slice.h"
#include "tools/bag_info.h"
#include "tools/bag_load_progress.h"
#include "tools/lidar_frame_list.h"
#include "tools/move_task_list.h"
#include "tools/navi_frame_store.h"
#include "tools/tf_finder.h"

class QString;

namespace quor {

class BagPassView;
class BagRecordSource;
class CheckedBag;
class LoadedBagFile;
class NaviFrameBuilder;
class RelayedProgress;

class BagMaps : public KivoObject {
 public:
  // Reads the bag at `path` (bytes as given). `errorText`, when given,
  // receives "No error." on success, and on failure the bag library's or the
  // plugin loader's exception text behind the name of its kind
  // ("rosbag::BagException: ..."); the failure is logged at level error too.
  //
  // With `progress`, the pass reports how far it has come and stops when
  // told to; the text is then kCancelledText.
  static sp<BagMaps> create(const std::string& path, std::string* errorText = nullptr,
                            BagLoadProgress* progress = nullptr);
  static constexpr const char* kCancelledText = "Loading cancelled.";

  // The path of the snapshot bag cut at `stamp`: the absolute folder of the
  // bag, then the robot id and "_" when the bag names one, then
  // "snapshot_<local time yyyy_MM_dd_hh_mm_ss_zzz>.bag" (stamp rounded to
  // the nearest millisecond).
  QString snapshotFileName(const ros::Time& stamp) const;

  // The stamp of navigation frame `index`; false, leaving `stamp` untouched,
  // for an index outside the frames.
  bool stampAt(int index, ros::Time* stamp) const;

  // The navigation frames, in bag order; each is made when asked for
  // (navi_frame_store.h).
  const NaviFrameStore& naviFrames() const { return _naviFrames; }
  // Puts `frames` in place of the bag's frames, for bags made in memory
  // before they are handed to the model; the move tasks are left as they
  // are.
  void setNaviFrames(NaviFrameStore frames) { _naviFrames = std::move(frames); }
  // Takes the frames out, leaving the bag none: a bag being let go gives
  // its frames (and the messages only they hold) to be freed elsewhere.
  NaviFrameStore takeNaviFrames();

  // Saves the fog marks to `lidarAuxPath`; false when the file could not be
  // written.
  bool saveLidarAux();

  // Gives back the decoded messages kept for reuse (they are read again
  // when next used); what anyone still holds stays.
  void releaseCaches();
  // The same, only while they are past the budget: the newest message,
  // kept although it alone is larger. Work that needs memory of its own by
  // the size of a record calls it first.
  void releaseCachesPastBudget();
  // The bytes (record sizes) of recently decoded messages kept for reuse:
  // at most the budget (64 MB unless set), the newest message always.
  void setRecentBudget(uint64_t bytes);
  uint64_t recentBytes() const;
  // The memory the bag's chunks kept from the latest reads of its large
  // messages take, so that the messages of neighbouring frames cost one
  // read: at most 16 MiB, or the newest chunk alone when it is larger.
  uint64_t cachedChunkBytes() const;

  // True while the loaded file is as it was loaded; otherwise false, with
  // fileChangedText() in `*reason` when given: the caller then tells the
  // user, and the change notice is taken (takeFileChangeNotice).
  bool fileUnchanged(std::string* reason = nullptr);
  // Runs `read` with a path that opens the loaded file, whatever the bag's
  // own path names now, when the file is as it was loaded, and checks it
  // again afterwards. False when `read` returns false; when the file
  // changed before or during the read, false with fileChangedText() in
  // `*changed` (as fileUnchanged), which is otherwise left empty.
  bool readLoadedFile(const std::function<bool(const std::string& path)>& read,
                      std::string* changed);
  // For the user: the file changed on disk after it was loaded.
  std::string fileChangedText() const;
  // Called once, when the file is first found changed.
  void setFileChangedListener(std::function<void()> listener);
  // True the first time it is asked after the file was found changed:
  // whoever tells the user takes the notice, so it is told once.
  bool takeFileChangeNotice();

  ~BagMaps() override;

  BagInfo info;
  // Topics with at least one message of no known layout, in topic order.
  std::vector<StringSlice> incompatibleTopics;
  std::string bagPath;
  ros::Time beginTime;  // the view's begin, as `info.begin`
  // "/tracked_pose" poses in bag order, else the low-frequency ones.
  std::vector<kivo::Pose2> trackedPoses;
  LidarFrameList lidarFrames;
  TfFinder tfFinder;
  // The bag's side file of fog marks (lidarAuxPathForBag).
  std::string lidarAuxPath;
  std::vector<MoveTaskRecord> moveTasks;

 private:
  BagMaps() = default;
  bool _initWithFileName(const std::string& path, std::string* errorText,
                         BagLoadProgress* progress);
  // The check, rosbag's open and the pass, on the load's own thread; what
  // a load that does not complete read is let go there too (_dropRead).
  // False with the text in `*error` when it does not complete.
  bool _read(const std::string& path, RelayedProgress& relay, std::string* error);
  void _dropRead();
  void _readPass(CheckedBag& checked, BagLoadProgress* progress);
  void _reserve(const BagPassView& view, const NaviFrameBuilder& builder);

  NaviFrameStore _naviFrames;
  std::shared_ptr<LoadedBagFile> _file;
  std::shared_ptr<BagRecordSource> _recordSource;
};

}  // namespace quor
