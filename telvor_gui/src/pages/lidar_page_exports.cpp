// The lidar page's writes: the fog-mark side file and the CSV exports of
// ready messages.
#include "pages/lidar_page.h"

#include <QFileInfo>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/prompter.h"
#include "graphics/status_notice.h"
#include "tools/bag_maps.h"
#include "tools/bag_record_source.h"
#include "tools/lidar_frame_list.h"
#include "tools/lidar_message_points.h"
#include "tools/output_path_guard.h"
#include "tools/stream_float_text.h"
#include "tools/text_output_file.h"
#include "ui_lidar_page.h"

namespace {

QString absolutePath(const std::string& path) {
  return QFileInfo(localFilePath(path)).absoluteFilePath();
}

}  // namespace

// --- Saving ---

void LidarPage::onAuxModifiedChanged() {
  LidarAuxiliaryData* data = _auxiliaryData();
  ui->saveMarksButton->setEnabled(data != nullptr && data->isModified());
}

void LidarPage::onSaveMarksButtonClicked() {
  quor::BagMaps* bag = dataCenter->bagMaps.get();
  if (bag == nullptr || bag->lidarFrames.count() <= 0) {
    return;
  }
  // A failed save keeps the marks in memory and the button enabled; the
  // user is told, so the marks are not taken for saved.
  if (!bag->saveLidarAux()) {
    Prompter::instance().warning(
        this, tr("Save fog mark data"),
        tr("Fail to save fog mark data to %1").arg(absolutePath(bag->lidarAuxPath)));
    return;
  }
  showFileWrittenNotice(this, localFilePath(bag->lidarAuxPath));
}

bool LidarPage::maySaveUnsavedFogMarks() {
  quor::BagMaps* bag = dataCenter->bagMaps.get();
  if (bag == nullptr || bag->lidarFrames.isDirty() || bag->lidarFrames.count() <= 0 ||
      !bag->lidarFrames.auxiliaryData().isModified()) {
    return true;
  }
  Prompter& prompter = Prompter::instance();
  const QString title = tr("Unsaved fog marks");
  const int answer = prompter.messageBox(
      this, Prompter::BoxKind::Question, title,
      tr("The fog marks of %1 have changed.\nSave them before going on?")
          .arg(absolutePath(bag->bagPath)),
      prompter_buttons::kSave | prompter_buttons::kDiscard | prompter_buttons::kCancel,
      prompter_buttons::kSave);
  if (answer == prompter_buttons::kDiscard) {
    return true;
  }
  if (answer != prompter_buttons::kSave) {
    return false;
  }
  if (!bag->saveLidarAux()) {
    prompter.warning(this, title,
                     tr("Fail to save fog mark data to %1").arg(absolutePath(bag->lidarAuxPath)));
    return false;
  }
  showFileWrittenNotice(this, localFilePath(bag->lidarAuxPath));
  return true;
}

// --- CSV export ---

void LidarPage::onExportAllButtonClicked() {
  exportCsv(2);
}

void LidarPage::exportCsv(int kind) {
  quor::BagMaps* bag = dataCenter->bagMaps.get();
  if (bag == nullptr || bag->lidarFrames.count() <= 0) {
    return;
  }
  // The clouds of the current frame's group, or every frame of the bag:
  // those are loaded one at a time while the file is written.
  LidarCloudGroup group;
  const bool everyFrame = kind == 2;
  QString fileName;
  if (kind == 1) {
    if (!bag->lidarFrames.cloudsAt(dataCenter->currentLidarFrameIndex, group)) {
      return;
    }
    fileName = QStringLiteral("frame_%1.csv").arg(dataCenter->currentLidarFrameIndex + 1);
  } else if (everyFrame) {
    fileName = QFileInfo(localFilePath(bag->bagPath)).completeBaseName() + QStringLiteral(".csv");
  } else {
    return;
  }
  const QString folder = QFileInfo(localFilePath(bag->bagPath)).absolutePath();
  const QString title = tr("Export as CSV");
  Prompter& prompter = Prompter::instance();
  const QString path =
      prompter.saveFileName(this, title, folder + QStringLiteral("/") + fileName, "*.csv");
  if (path.isEmpty()) {
    return;
  }
  if (outputWouldReplaceBag(bag->bagPath, path)) {
    prompter.warning(this, title, tr("The open bag file cannot be replaced."));
    return;
  }
  // Clouds of a bag file that changed read as empty: no export from it.
  std::string changed;
  if (!bag->fileUnchanged(&changed)) {
    prompter.warning(this, title, QString::fromStdString(changed));
    return;
  }
  // Written beside the target and renamed over it only when complete.
  quor::TextOutputFile output(path);
  if (!output.open()) {
    prompter.warning(this, title, tr("Fail to create file: %1").arg(path));
    return;
  }
  const BusyScope busy;
  LidarAuxiliaryData& data = bag->lidarFrames.auxiliaryData();
  uint64_t lineCount = 0;
  uint64_t fogLineCount = 0;
  uint64_t messageCount = 0;
  uint64_t fogMessageCount = 0;
  output.append(std::string("seq,index,distance,intensity,is_fog\n"));
  std::vector<bool> marks;
  constexpr size_t kBlock = 4096;
  std::vector<float> block(kBlock * LidarMessagePoints::kValuesPerPoint);
  // A message whose seq it shares with another has no fog marks of its own
  // unless the bag keeps that seq's marks for it.
  const auto writeCloud = [&](const LidarMessagePoints& cloud, int frame) {
    const uint32_t seq = cloud.seq();
    const size_t n = cloud.count();
    marks.clear();
    if (data.keepsMarksOf(int(seq), frame)) {
      data.fogMarks(int(seq), marks);
    }
    marks.resize(n, false);
    char seqText[16];
    const size_t seqLength = size_t(std::to_chars(seqText, seqText + 16, seq).ptr - seqText);
    bool wroteFog = false;
    for (size_t i = 0; i < n; ++i) {
      // A scan is converted a block of beams at a time.
      if (i % kBlock == 0) {
        cloud.read(i, std::min(kBlock, n - i), block.data());
      }
      const float* values = block.data() + (i % kBlock) * LidarMessagePoints::kValuesPerPoint;
      if (values[4] == 0.0f) {
        continue;
      }
      const float distance =
          std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
      // The numbers as a text stream writes them, made without one.
      std::string& line = output.block();
      line.append(seqText, seqLength);
      line += ',';
      char indexText[24];
      line.append(indexText, std::to_chars(indexText, indexText + 24, uint64_t(i)).ptr);
      line += ',';
      appendStreamFloat(line, distance);
      line += ',';
      appendStreamFloat(line, values[4]);
      line += marks[i] ? ",1\n" : ",0\n";
      output.flushFull();
      ++lineCount;
      if (marks[i]) {
        ++fogLineCount;
        wroteFog = true;
      }
    }
    ++messageCount;
    if (wroteFog) {
      ++fogMessageCount;
    }
  };
  const auto isReady = [&data](uint32_t seq) {
    return data.msgMarkingState(int(seq)) == LidarAuxiliaryData::Ready;
  };
  if (everyFrame) {
    // Only the frames marked ready are read.
    const std::vector<LidarFrame>& frames = bag->lidarFrames.frames();
    for (size_t i = 0; i < frames.size(); ++i) {
      if (isReady(frames[i].seq)) {
        writeCloud(bag->lidarFrames.pointsAt(int(i)), int(i));
      }
    }
    // A message past the bag's budget of decoded messages stays decoded
    // only while it is the newest: an export of a long scan gives it back.
    if (bag->recentBytes() > quor::BagRecordSource::kDefaultRecentBudget) {
      bag->releaseCaches();
    }
  } else {
    for (size_t i = 0; i < group.clouds.size(); ++i) {
      if (isReady(group.clouds[i].seq())) {
        writeCloud(group.clouds[i], group.frames[i]);
      }
    }
  }
  output.flush();
  if (!bag->fileUnchanged(&changed)) {
    // Not committed: the target stays as it was.
    prompter.warning(this, title, QString::fromStdString(changed));
    return;
  }
  if (!output.commit()) {
    prompter.warning(this, title, tr("Fail to write file: %1").arg(path));
    return;
  }
  showFileWrittenNotice(this, path);
  prompter.information(this, title,
                       tr("%1 point(s) in %2 message(s) exported successfully,\nwith %3 fog "
                          "point(s) in %4 message(s).")
                           .arg(lineCount)
                           .arg(messageCount)
                           .arg(fogLineCount)
                           .arg(fogMessageCount));
}
