// The lidar page's writes: the fog-mark side file and the CSV exports of
// ready messages.
#include "pages/lidar_page.h"

#include <QFileInfo>
#include <QToolButton>
#include <algorithm>
#include <string>
#include <vector>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/prompter.h"
#include "dialogs/load_progress_dialog.h"
#include "graphics/status_notice.h"
#include "tools/bag_maps.h"
#include "tools/bag_record_source.h"
#include "tools/lidar_csv_lines.h"
#include "tools/lidar_frame_list.h"
#include "tools/lidar_message_points.h"
#include "tools/output_path_guard.h"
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
  LidarAuxiliaryData& data = bag->lidarFrames.auxiliaryData();
  const auto isReady = [&data](int frame) {
    return data.msgMarkingState(frame) == LidarAuxiliaryData::Ready;
  };
  // What is written: the ready messages of the group, or the ready frames
  // of the bag, loaded one at a time.
  std::vector<size_t> written;
  if (everyFrame) {
    const std::vector<LidarFrame>& frames = bag->lidarFrames.frames();
    for (size_t i = 0; i < frames.size(); ++i) {
      if (isReady(int(i))) {
        written.push_back(i);
      }
    }
  } else {
    for (size_t i = 0; i < group.clouds.size(); ++i) {
      if (isReady(group.frames[i])) {
        written.push_back(i);
      }
    }
  }
  uint64_t lineCount = 0;
  uint64_t fogLineCount = 0;
  uint64_t messageCount = 0;
  uint64_t fogMessageCount = 0;
  output.append(std::string("seq,index,distance,intensity,is_fog\n"));
  // A long message is written a span of beams at a time, with a report
  // after each.
  constexpr size_t kSpanBeams = size_t(1) << 16;
  constexpr uint64_t kStepsPerMessage = 1000;
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(this, title, tr("Writing %1...").arg(QFileInfo(path).fileName()),
                              true);
  std::vector<bool> marks;
  // A message that takes no fog marks (LidarAuxiliaryData::keepsMarks) is
  // written with none.
  const auto writeCloud = [&](const LidarMessagePoints& cloud, int frame, uint64_t index) {
    const uint32_t seq = cloud.seq();
    const size_t n = cloud.count();
    data.fogMarks(frame, marks);
    marks.resize(n, false);
    LidarCsvCounts counts;
    for (size_t first = 0; first < n; first += kSpanBeams) {
      const size_t end = std::min(n, first + kSpanBeams);
      appendLidarCsvLines(cloud, seq, marks, first, end, &output.block(), &counts);
      output.flushFull();
      if (!progress.onWorkProgress(index * kStepsPerMessage + end * kStepsPerMessage / n,
                                   written.size() * kStepsPerMessage)) {
        return false;
      }
    }
    lineCount += counts.lines;
    fogLineCount += counts.fogLines;
    ++messageCount;
    if (counts.fogLines > 0) {
      ++fogMessageCount;
    }
    return true;
  };
  const bool whole = whileBusy([&] {
    for (size_t k = 0; k < written.size(); ++k) {
      const size_t i = written[k];
      if (!everyFrame) {
        if (!writeCloud(group.clouds[i], group.frames[i], k)) {
          return false;
        }
        continue;
      }
      const LidarMessagePoints points = bag->lidarFrames.pointsAt(int(i));
      // A change of the file that read found ends the export, which tells
      // it, before the window's own notice of it can come up meanwhile.
      if (!bag->fileUnchanged(&changed) || !writeCloud(points, int(i), k)) {
        return false;
      }
    }
    return progress.onWorkProgress(1, 1);
  });
  progress.finish();
  // A message past the bag's budget of decoded messages stays decoded
  // only while it is the newest: an export of a long scan gives it back.
  if (everyFrame && bag->recentBytes() > quor::BagRecordSource::kDefaultRecentBudget) {
    bag->releaseCaches();
  }
  if (progress.wasCancelled()) {
    return;
  }
  output.flush();
  if (!bag->fileUnchanged(&changed)) {
    // Not committed: the target stays as it was.
    prompter.warning(this, title, QString::fromStdString(changed));
    return;
  }
  if (!whole || !output.commit()) {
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
