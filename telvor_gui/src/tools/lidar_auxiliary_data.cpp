#include "tools/lidar_auxiliary_data.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include <jansson.h>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "log/logger.h"
#include "tools/lidar_frame_list.h"
#include "tools/output_path_guard.h"
#include "tools/regular_file.h"

namespace {

// The most text the writer produces, with every other point of every
// message marked and every other message in a state: per point half a run
// of two numbers on lines of their own, per message its fog element and a
// state run. A file beyond that bound is no side file of this bag, and
// reading it whole would cost far more memory than the bag's marks need.
constexpr uint64_t kSideFileBytesPerPoint = 16;
constexpr uint64_t kSideFileBytesPerMessage = 160;
constexpr uint64_t kSideFileBaseBytes = 4096;
// Whatever the bag: the JSON tree of a larger file would not fit memory.
constexpr uint64_t kMaxSideFileBytes = uint64_t(1) << 30;

struct JsonDeleter {
  void operator()(json_t* value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// The file's integers are taken as signed 32-bit values.
int32_t fileInt(const json_t* value) {
  return int32_t(json_integer_value(value));
}

// Pairs (start, length) of an array whose items are all integers, sorted by
// start; a last unpaired item is ignored. False when an item is not an
// integer.
bool readRuns(const json_t* array, std::vector<std::pair<int64_t, int64_t>>& runs) {
  runs.clear();
  const size_t size = json_array_size(array);
  for (size_t i = 0; i < size; ++i) {
    if (!json_is_integer(json_array_get(array, i))) {
      return false;
    }
  }
  for (size_t i = 0; i + 1 < size; i += 2) {
    runs.emplace_back(fileInt(json_array_get(array, i)), fileInt(json_array_get(array, i + 1)));
  }
  std::sort(runs.begin(), runs.end());
  return true;
}

// Appends `seq` to the runs of message seqs: it extends the last run when it
// follows it directly, otherwise it opens a run of length 1.
void addToRuns(std::vector<std::pair<int64_t, int64_t>>& runs, int32_t seq) {
  if (!runs.empty() && runs.back().first + runs.back().second == seq) {
    ++runs.back().second;
  } else {
    runs.emplace_back(seq, 1);
  }
}

json_t* runsToJson(const std::vector<std::pair<int64_t, int64_t>>& runs) {
  json_t* array = json_array();
  for (const auto& run : runs) {
    json_array_append_new(array, json_integer(run.first));
    json_array_append_new(array, json_integer(run.second));
  }
  return array;
}

// A free name for the copy of an unreadable side file: "<path>.bak", or
// "<path>.bak.1", ... when an earlier copy holds that name.
QString backupName(const QString& path) {
  QString name = path + QStringLiteral(".bak");
  for (int n = 1; QFileInfo::exists(name) && n < 1000; ++n) {
    name = path + QStringLiteral(".bak.") + QString::number(n);
  }
  return name;
}

}  // namespace

LidarAuxiliaryData::LidarAuxiliaryData() {
  // Lets spies and queued connections carry the state argument by name.
  qRegisterMetaType<LidarAuxiliaryData::MsgMarkingState>("LidarAuxiliaryData::MsgMarkingState");
}
LidarAuxiliaryData::~LidarAuxiliaryData() = default;

size_t LidarAuxiliaryData::_counterIndex(int32_t state) {
  return state >= None && state <= Ignored ? size_t(state) : 3;
}

void LidarAuxiliaryData::_setModified(bool value) {
  if (modified != value) {
    modified = value;
    emit modifiedChanged();
  }
}

void LidarAuxiliaryData::reset(const LidarFrameList& frames) {
  fogBits.clear();
  entries.clear();
  stateCounts.fill(0);
  // Bit offsets are int32; a bag with more points than that (over a day of
  // scans) gets empty ranges for the messages past the limit.
  int64_t offset = 0;
  int32_t index = 0;
  for (const LidarFrame& frame : frames.frames()) {
    const int64_t count =
        std::min(int64_t(frame.pointCount), int64_t(std::numeric_limits<int32_t>::max()) - offset);
    const int32_t seq = int32_t(frame.seq);
    MsgMarkEntry& entry = entries[seq];
    entry = {seq, int32_t(offset), int32_t(offset + count), None, index, entry.messages + 1};
    offset += count;
    ++index;
  }
  fogBits.resize(size_t(offset), false);
  stateCounts[None] = frames.frames().size();
  _setModified(false);
}

bool LidarAuxiliaryData::_pointBit(int seq, int pointIndex, size_t& bit) const {
  auto found = entries.find(seq);
  if (found == entries.end() || pointIndex < 0) {
    return false;
  }
  const int64_t index = int64_t(found->second.firstBit) + pointIndex;
  if (index >= found->second.endBit) {
    return false;
  }
  bit = size_t(index);
  return true;
}

bool LidarAuxiliaryData::fogMark(int seq, int pointIndex) const {
  size_t bit = 0;
  return _pointBit(seq, pointIndex, bit) && fogBits[bit];
}

bool LidarAuxiliaryData::fogMarks(int seq, std::vector<bool>& marks) const {
  marks.clear();
  auto found = entries.find(seq);
  if (found == entries.end()) {
    return false;
  }
  marks.assign(fogBits.begin() + found->second.firstBit, fogBits.begin() + found->second.endBit);
  return true;
}

void LidarAuxiliaryData::setFogMark(int seq, int pointIndex, bool fogMark) {
  size_t bit = 0;
  if (!_pointBit(seq, pointIndex, bit) || fogBits[bit] == fogMark) {
    return;
  }
  fogBits[bit] = fogMark;
  _setModified(true);
  emit fogMarkChanged(seq, pointIndex, fogMark);
}

bool LidarAuxiliaryData::toggleFogMark(int seq, int pointIndex, bool* newValue) {
  size_t bit = 0;
  if (!_pointBit(seq, pointIndex, bit)) {
    return false;
  }
  const bool value = !fogBits[bit];
  fogBits[bit] = value;
  if (newValue) {
    *newValue = value;
  }
  _setModified(true);
  emit fogMarkChanged(seq, pointIndex, value);
  return true;
}

int LidarAuxiliaryData::messagesWithSeq(int seq) const {
  auto found = entries.find(seq);
  return found == entries.end() ? 0 : found->second.messages;
}

bool LidarAuxiliaryData::keepsMarksOf(int seq, int frame) const {
  auto found = entries.find(seq);
  return found != entries.end() && found->second.frame == frame;
}

LidarAuxiliaryData::MsgMarkingState LidarAuxiliaryData::msgMarkingState(int seq) const {
  auto found = entries.find(seq);
  return found == entries.end() ? None : found->second.state;
}

void LidarAuxiliaryData::setMsgMarkingState(int seq, MsgMarkingState state) {
  auto found = entries.find(seq);
  if (found == entries.end() || found->second.state == state) {
    return;
  }
  --stateCounts[_counterIndex(found->second.state)];
  ++stateCounts[_counterIndex(state)];
  found->second.state = state;
  _setModified(true);
  emit msgMarkingStateChanged(seq, state);
}

uint64_t LidarAuxiliaryData::messageCount(MsgMarkingState state) const {
  return stateCounts[_counterIndex(state)];
}

void LidarAuxiliaryData::_recount() {
  stateCounts.fill(0);
  for (const auto& [seq, entry] : entries) {
    ++stateCounts[_counterIndex(entry.state)];
  }
}

void LidarAuxiliaryData::_clearMarksAndStates() {
  fogBits.assign(fogBits.size(), false);
  for (auto& [seq, entry] : entries) {
    entry.state = None;
  }
  stateCounts.fill(0);
  stateCounts[None] = entries.size();
}

json_t* LidarAuxiliaryData::toJson() const {
  json_t* root = json_object();
  json_t* fogMarks = json_array();
  std::vector<std::pair<int64_t, int64_t>> ready;
  std::vector<std::pair<int64_t, int64_t>> ignored;
  for (const auto& [seq, entry] : entries) {
    std::vector<std::pair<int64_t, int64_t>> runs;
    for (int64_t bit = entry.firstBit; bit < entry.endBit; ++bit) {
      if (!fogBits[size_t(bit)]) {
        continue;
      }
      const int64_t point = bit - entry.firstBit;
      if (!runs.empty() && runs.back().first + runs.back().second == point) {
        ++runs.back().second;
      } else {
        runs.emplace_back(point, 1);
      }
    }
    if (!runs.empty()) {
      json_t* element = json_object();
      json_object_set_new(element, "seq", json_integer(seq));
      json_object_set_new(element, "marks", runsToJson(runs));
      json_array_append_new(fogMarks, element);
    }
    if (entry.state == Ready) {
      addToRuns(ready, seq);
    } else if (entry.state == Ignored) {
      addToRuns(ignored, seq);
    }
  }
  if (json_array_size(fogMarks) > 0) {
    json_object_set_new(root, "msg_fog_marks", fogMarks);
  } else {
    json_decref(fogMarks);
  }
  if (!ready.empty()) {
    json_object_set_new(root, "ready_msgs", runsToJson(ready));
  }
  if (!ignored.empty()) {
    json_object_set_new(root, "ignored_msgs", runsToJson(ignored));
  }
  return root;
}

bool LidarAuxiliaryData::fromJson(const json_t* root) {
  if (!json_is_object(root)) {
    return false;
  }
  const json_t* fogMarks = json_object_get(root, "msg_fog_marks");
  const size_t elementCount = json_is_array(fogMarks) ? json_array_size(fogMarks) : 0;
  std::vector<std::pair<int64_t, int64_t>> runs;
  for (size_t i = 0; i < elementCount; ++i) {
    int seq = 0;
    json_t* marks = nullptr;
    if (json_unpack(json_array_get(fogMarks, i), "{s:i,s:o}", "seq", &seq, "marks", &marks) != 0) {
      return false;
    }
    auto found = entries.find(seq);
    if (found == entries.end()) {
      continue;
    }
    if (!json_is_array(marks) || !readRuns(marks, runs)) {
      return false;
    }
    const MsgMarkEntry& entry = found->second;
    const int64_t pointCount = int64_t(entry.endBit) - entry.firstBit;
    for (const auto& [start, length] : runs) {
      const int64_t begin = std::max<int64_t>(start, 0);
      const int64_t end = std::min(start + length, pointCount);
      for (int64_t point = begin; point < end; ++point) {
        fogBits[size_t(entry.firstBit + point)] = true;
      }
    }
  }
  const std::pair<const char*, MsgMarkingState> stateLists[] = {{"ready_msgs", Ready},
                                                                {"ignored_msgs", Ignored}};
  for (const auto& [key, state] : stateLists) {
    const json_t* list = json_object_get(root, key);
    if (!json_is_array(list) || !readRuns(list, runs) || runs.empty()) {
      continue;
    }
    for (auto& [seq, entry] : entries) {
      // The run with the greatest start not above the seq.
      auto after = std::upper_bound(
          runs.begin(), runs.end(), int64_t(seq),
          [](int64_t value, const std::pair<int64_t, int64_t>& run) { return value < run.first; });
      if (after == runs.begin()) {
        continue;
      }
      const auto& run = *(after - 1);
      if (seq < run.first + run.second) {
        entry.state = state;
      }
    }
  }
  return true;
}

uint64_t LidarAuxiliaryData::_maxSideFileBytes() const {
  const uint64_t bound = kSideFileBaseBytes + kSideFileBytesPerPoint * fogBits.size() +
                         kSideFileBytesPerMessage * entries.size();
  return std::min(bound, kMaxSideFileBytes);
}

bool LidarAuxiliaryData::load(const std::string& path) {
  const QString file = localFilePath(path);
  JsonPtr root;
  QFile input(file);
  const bool regular = isRegularFile(file);
  const bool fits = !regular || uint64_t(input.size()) <= _maxSideFileBytes();
  if (!fits) {
    KIVO_LOG(kivo::kLogWarning,
             "Fog marks not loaded: %s holds %lld bytes, more than the %llu that the lidar "
             "frames of its bag can need.",
             path.c_str(), static_cast<long long>(input.size()),
             static_cast<unsigned long long>(_maxSideFileBytes()));
  }
  if (regular && fits && input.open(QIODevice::ReadOnly)) {
    const QByteArray text = input.readAll();
    json_error_t error;
    root.reset(json_loadb(text.constData(), size_t(text.size()), JSON_REJECT_DUPLICATES, &error));
  }
  const bool loaded = root && fromJson(root.get());
  if (loaded) {
    _recount();
    _unreadableSideFile.clear();
  } else {
    _clearMarksAndStates();
    _unreadableSideFile = QFileInfo::exists(file) ? path : std::string();
  }
  _setModified(false);
  return loaded;
}

bool LidarAuxiliaryData::save(const std::string& path) {
  const QString file = localFilePath(path);
  if (!_unreadableSideFile.empty() && _unreadableSideFile == path && QFileInfo::exists(file)) {
    // The file did not load, so the record does not hold its marks: keep it
    // before it is replaced.
    if (!QFile::copy(file, backupName(file))) {
      return false;
    }
    _unreadableSideFile.clear();
  }
  JsonPtr root(toJson());
  char* text = json_dumps(root.get(), JSON_INDENT(2) | JSON_COMPACT | JSON_SORT_KEYS);
  if (!text) {
    return false;
  }
  const QByteArray bytes(text);
  free(text);
  // Unbuffered, so a short write (a full disk) shows in write()'s count;
  // the buffered flush inside commit() would let it pass.
  QSaveFile output(file);
  if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
      output.write(bytes) != bytes.size() || !output.commit()) {
    return false;
  }
  _setModified(false);
  return true;
}

namespace quor {

std::string lidarAuxPathForBag(const std::string& bagPath) {
  static const std::string kBagSuffix = ".bag";
  std::string result = bagPath;
  if (result.size() >= kBagSuffix.size() &&
      result.compare(result.size() - kBagSuffix.size(), kBagSuffix.size(), kBagSuffix) == 0) {
    result.resize(result.size() - kBagSuffix.size());
  }
  return result + ".lidar_aux";
}

}  // namespace quor
