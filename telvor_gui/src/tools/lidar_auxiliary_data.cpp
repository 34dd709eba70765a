#include "tools/lidar_auxiliary_data.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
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
// of two numbers of up to 11 characters on lines of their own, indented as
// deep as a topic's fog element; per message its fog element and a state
// run. A file beyond that bound is no side file of this bag, and reading it
// whole would cost far more memory than the bag's marks need.
constexpr uint64_t kSideFileBytesPerPoint = 20;
constexpr uint64_t kSideFileBytesPerMessage = 160;
constexpr uint64_t kSideFileBaseBytes = 4096;
// Whatever the bag: the JSON tree of a larger file would not fit memory.
constexpr uint64_t kMaxSideFileBytes = uint64_t(1) << 30;

constexpr const char* kFogMarksKey = "msg_fog_marks";
constexpr const char* kReadyKey = "ready_msgs";
constexpr const char* kIgnoredKey = "ignored_msgs";
constexpr const char* kByTopicKey = "msgs_by_topic";

struct JsonDeleter {
  void operator()(json_t* value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

using Runs = std::vector<std::pair<int64_t, int64_t>>;

// The file's integers are taken as signed 32-bit values.
int32_t fileInt(const json_t* value) {
  return int32_t(json_integer_value(value));
}

// Pairs (start, length) of an array whose items are all integers, sorted by
// start; a last unpaired item is ignored. False when an item is not an
// integer.
bool readRuns(const json_t* array, Runs& runs) {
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

// Appends `value` to the runs: it extends the last run when it follows it
// directly, otherwise it opens a run of length 1.
void addToRuns(Runs& runs, int64_t value) {
  if (!runs.empty() && runs.back().first + runs.back().second == value) {
    ++runs.back().second;
  } else {
    runs.emplace_back(value, 1);
  }
}

// Whether `value` lies in one of the runs, taking the run with the greatest
// start not above it (the runs are taken to be disjoint, as the writer
// makes them).
bool inRuns(const Runs& runs, int64_t value) {
  auto after = std::upper_bound(
      runs.begin(), runs.end(), value,
      [](int64_t v, const std::pair<int64_t, int64_t>& run) { return v < run.first; });
  return after != runs.begin() && value < (after - 1)->first + (after - 1)->second;
}

json_t* runsToJson(const Runs& runs) {
  json_t* array = json_array();
  for (const auto& run : runs) {
    json_array_append_new(array, json_integer(run.first));
    json_array_append_new(array, json_integer(run.second));
  }
  return array;
}

// What the writer gathers for one part of the file.
struct FileSection {
  JsonPtr fogMarks{json_array()};
  Runs ready;
  Runs ignored;

  bool empty() const {
    return json_array_size(fogMarks.get()) == 0 && ready.empty() && ignored.empty();
  }
  // Moves the non-empty members into `object`.
  void writeTo(json_t* object) {
    if (json_array_size(fogMarks.get()) > 0) {
      json_object_set_new(object, kFogMarksKey, fogMarks.release());
    }
    if (!ready.empty()) {
      json_object_set_new(object, kReadyKey, runsToJson(ready));
    }
    if (!ignored.empty()) {
      json_object_set_new(object, kIgnoredKey, runsToJson(ignored));
    }
  }
};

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

void LidarAuxiliaryData::reset(const LidarFrameList& list) {
  const std::vector<LidarFrame>& frames = list.frames();
  fogBits.clear();
  entries.clear();
  frameEntries.assign(frames.size(), 0);
  stateCounts.fill(0);
  // Every frame's points in order. Bit offsets are int32; a bag with more
  // points than that (over a day of scans) gets empty ranges for the
  // messages past the limit.
  std::vector<int32_t> firstBits(frames.size() + 1);
  int64_t offset = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    firstBits[i] = int32_t(offset);
    offset += std::min(int64_t(frames[i].pointCount),
                       int64_t(std::numeric_limits<int32_t>::max()) - offset);
  }
  firstBits[frames.size()] = int32_t(offset);
  fogBits.resize(size_t(offset), false);

  // The frames by seq, topic and frame: each run of one seq and topic is an
  // entry, which its last frame gives its bits.
  const auto keyOf = [&frames](uint32_t frame) {
    return std::make_pair(int32_t(frames[frame].seq), frames[frame].topicIndex());
  };
  std::vector<uint32_t> order(frames.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&keyOf](uint32_t a, uint32_t b) { return keyOf(a) < keyOf(b); });
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t frame = order[i];
    if (i == 0 || keyOf(order[i - 1]) != keyOf(frame)) {
      MsgMarkEntry entry;
      entry.seq = int32_t(frames[frame].seq);
      entry.topic = frames[frame].topicIndex();
      entries.push_back(entry);
    }
    MsgMarkEntry& entry = entries.back();
    entry.frame = int32_t(frame);
    entry.firstBit = firstBits[frame];
    entry.endBit = firstBits[frame + 1];
    ++entry.messages;
    frameEntries[frame] = int32_t(entries.size() - 1);
  }
  // The entries of one seq lie side by side.
  for (size_t first = 0; first < entries.size();) {
    size_t end = first + 1;
    size_t last = first;
    while (end < entries.size() && entries[end].seq == entries[first].seq) {
      if (entries[end].frame > entries[last].frame) {
        last = end;
      }
      ++end;
    }
    for (size_t i = first; i < end; ++i) {
      entries[i].byTopic = end - first > 1;
    }
    entries[last].lastOfSeq = true;
    first = end;
  }
  stateCounts[None] = frames.size();
  _setModified(false);
}

const LidarAuxiliaryData::MsgMarkEntry* LidarAuxiliaryData::_entryOf(int frame) const {
  return frame >= 0 && size_t(frame) < frameEntries.size()
             ? &entries[size_t(frameEntries[size_t(frame)])]
             : nullptr;
}

bool LidarAuxiliaryData::_pointBit(int frame, int pointIndex, size_t& bit) const {
  const MsgMarkEntry* entry = _entryOf(frame);
  if (entry == nullptr || entry->frame != frame || pointIndex < 0) {
    return false;
  }
  const int64_t index = int64_t(entry->firstBit) + pointIndex;
  if (index >= entry->endBit) {
    return false;
  }
  bit = size_t(index);
  return true;
}

bool LidarAuxiliaryData::fogMark(int frame, int pointIndex) const {
  size_t bit = 0;
  return _pointBit(frame, pointIndex, bit) && fogBits[bit];
}

bool LidarAuxiliaryData::fogMarks(int frame, std::vector<bool>& marks, size_t most) const {
  marks.clear();
  if (!keepsMarks(frame)) {
    return false;
  }
  const MsgMarkEntry& entry = *_entryOf(frame);
  const size_t count = std::min(size_t(entry.endBit - entry.firstBit), most);
  const auto first = fogBits.begin() + entry.firstBit;
  marks.assign(first, first + std::ptrdiff_t(count));
  return true;
}

void LidarAuxiliaryData::setFogMark(int frame, int pointIndex, bool fogMark) {
  size_t bit = 0;
  if (!_pointBit(frame, pointIndex, bit) || fogBits[bit] == fogMark) {
    return;
  }
  fogBits[bit] = fogMark;
  _setModified(true);
  emit fogMarkChanged(frame, pointIndex, fogMark);
}

bool LidarAuxiliaryData::toggleFogMark(int frame, int pointIndex, bool* newValue) {
  size_t bit = 0;
  if (!_pointBit(frame, pointIndex, bit)) {
    return false;
  }
  const bool value = !fogBits[bit];
  fogBits[bit] = value;
  if (newValue) {
    *newValue = value;
  }
  _setModified(true);
  emit fogMarkChanged(frame, pointIndex, value);
  return true;
}

bool LidarAuxiliaryData::keepsMarks(int frame) const {
  const MsgMarkEntry* entry = _entryOf(frame);
  return entry != nullptr && entry->frame == frame;
}

int LidarAuxiliaryData::messagesSharingState(int frame) const {
  const MsgMarkEntry* entry = _entryOf(frame);
  return entry == nullptr ? 0 : entry->messages;
}

LidarAuxiliaryData::MsgMarkingState LidarAuxiliaryData::msgMarkingState(int frame) const {
  const MsgMarkEntry* entry = _entryOf(frame);
  return entry == nullptr ? None : entry->state;
}

void LidarAuxiliaryData::setMsgMarkingState(int frame, MsgMarkingState state) {
  if (_entryOf(frame) == nullptr) {
    return;
  }
  const int32_t index = frameEntries[size_t(frame)];
  MsgMarkEntry& entry = entries[size_t(index)];
  if (entry.state == state) {
    return;
  }
  stateCounts[_counterIndex(entry.state)] -= uint64_t(entry.messages);
  stateCounts[_counterIndex(state)] += uint64_t(entry.messages);
  entry.state = state;
  const int messages = entry.messages;
  _setModified(true);
  if (messages == 1) {
    emit msgMarkingStateChanged(frame, state);
    return;
  }
  for (size_t other = 0; other < frameEntries.size(); ++other) {
    if (frameEntries[other] == index) {
      emit msgMarkingStateChanged(int(other), state);
    }
  }
}

uint64_t LidarAuxiliaryData::messageCount(MsgMarkingState state) const {
  return stateCounts[_counterIndex(state)];
}

void LidarAuxiliaryData::_recount() {
  stateCounts.fill(0);
  for (const MsgMarkEntry& entry : entries) {
    stateCounts[_counterIndex(entry.state)] += uint64_t(entry.messages);
  }
}

void LidarAuxiliaryData::_clearMarksAndStates() {
  fogBits.assign(fogBits.size(), false);
  for (MsgMarkEntry& entry : entries) {
    entry.state = None;
  }
  stateCounts.fill(0);
  stateCounts[None] = frameEntries.size();
}

json_t* LidarAuxiliaryData::toJson() const {
  FileSection bySeq;
  const std::vector<std::string> topics = LidarFrameList::topics();
  std::vector<FileSection> byTopic(topics.size());
  // Entries come by seq, so each section's elements and runs do too.
  for (const MsgMarkEntry& entry : entries) {
    FileSection& section = entry.byTopic ? byTopic[size_t(entry.topic)] : bySeq;
    Runs runs;
    for (int64_t bit = entry.firstBit; bit < entry.endBit; ++bit) {
      if (fogBits[size_t(bit)]) {
        addToRuns(runs, bit - entry.firstBit);
      }
    }
    if (!runs.empty()) {
      json_t* element = json_object();
      json_object_set_new(element, "seq", json_integer(entry.seq));
      json_object_set_new(element, "marks", runsToJson(runs));
      json_array_append_new(section.fogMarks.get(), element);
    }
    if (entry.state == Ready) {
      addToRuns(section.ready, entry.seq);
    } else if (entry.state == Ignored) {
      addToRuns(section.ignored, entry.seq);
    }
  }
  json_t* root = json_object();
  bySeq.writeTo(root);
  json_t* topicObjects = json_object();
  for (size_t topic = 0; topic < topics.size(); ++topic) {
    if (!byTopic[topic].empty()) {
      json_t* object = json_object();
      byTopic[topic].writeTo(object);
      json_object_set_new(topicObjects, topics[topic].c_str(), object);
    }
  }
  if (json_object_size(topicObjects) > 0) {
    json_object_set_new(root, kByTopicKey, topicObjects);
  } else {
    json_decref(topicObjects);
  }
  return root;
}

LidarAuxiliaryData::MsgMarkEntry* LidarAuxiliaryData::_fogEntryOf(int32_t seq, int32_t topic) {
  auto it =
      std::lower_bound(entries.begin(), entries.end(), seq,
                       [](const MsgMarkEntry& entry, int32_t value) { return entry.seq < value; });
  for (; it != entries.end() && it->seq == seq; ++it) {
    if (topic == kAnyTopic ? it->lastOfSeq : it->topic == topic) {
      return &*it;
    }
  }
  return nullptr;
}

bool LidarAuxiliaryData::_readFogElements(const json_t* section, int32_t topic) {
  const json_t* fogMarks = json_object_get(section, kFogMarksKey);
  const size_t elementCount = json_is_array(fogMarks) ? json_array_size(fogMarks) : 0;
  Runs runs;
  for (size_t i = 0; i < elementCount; ++i) {
    int seq = 0;
    json_t* marks = nullptr;
    if (json_unpack(json_array_get(fogMarks, i), "{s:i,s:o}", "seq", &seq, "marks", &marks) != 0) {
      return false;
    }
    const MsgMarkEntry* entry = _fogEntryOf(int32_t(seq), topic);
    if (entry == nullptr) {
      continue;
    }
    if (!json_is_array(marks) || !readRuns(marks, runs)) {
      return false;
    }
    const int64_t pointCount = int64_t(entry->endBit) - entry->firstBit;
    for (const auto& [start, length] : runs) {
      const int64_t begin = std::max<int64_t>(start, 0);
      const int64_t end = std::min(start + length, pointCount);
      for (int64_t point = begin; point < end; ++point) {
        fogBits[size_t(entry->firstBit + point)] = true;
      }
    }
  }
  return true;
}

void LidarAuxiliaryData::_readStateLists(const json_t* section, int32_t topic) {
  const std::pair<const char*, MsgMarkingState> stateLists[] = {{kReadyKey, Ready},
                                                                {kIgnoredKey, Ignored}};
  Runs runs;
  for (const auto& [key, state] : stateLists) {
    const json_t* list = json_object_get(section, key);
    if (!json_is_array(list) || !readRuns(list, runs) || runs.empty()) {
      continue;
    }
    for (MsgMarkEntry& entry : entries) {
      if ((topic == kAnyTopic || entry.topic == topic) && inRuns(runs, entry.seq)) {
        entry.state = state;
      }
    }
  }
}

bool LidarAuxiliaryData::_readSection(const json_t* section, int32_t topic) {
  if (!json_is_object(section) || !_readFogElements(section, topic)) {
    return false;
  }
  _readStateLists(section, topic);
  return true;
}

bool LidarAuxiliaryData::fromJson(const json_t* root) {
  if (!_readSection(root, kAnyTopic)) {
    return false;
  }
  // A topic the bag's lidar frames do not come from is skipped, as a seq
  // they do not carry is.
  const json_t* byTopic = json_object_get(root, kByTopicKey);
  if (!json_is_object(byTopic)) {
    return true;
  }
  const std::vector<std::string> topics = LidarFrameList::topics();
  for (size_t topic = 0; topic < topics.size(); ++topic) {
    const json_t* section = json_object_get(byTopic, topics[topic].c_str());
    if (section != nullptr && !_readSection(section, int32_t(topic))) {
      return false;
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
