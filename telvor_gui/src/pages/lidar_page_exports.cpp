// The lidar page's writes: the fog-mark side file and the CSV exports of
// ready messages.
#include "pages/lidar_page.h"

#include <QFileInfo>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/prompter.h"
#include "core/repainted_call.h"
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

// The points of frame `index`. A message of hundreds of megabytes takes
// seconds to decode: the window is repainted meanwhile. An ordinary one is
// read at once, so that thousands of them cost no thread each.
LidarMessagePoints loadPoints(const LidarFrameList& frames, int index) {
  constexpr uint32_t kLongPointCount = uint32_t(1) << 20;
  if (frames.frames()[size_t(index)].pointCount < kLongPointCount) {
    return frames.pointsAt(index);
  }
  LidarMessagePoints points;
  quor::callWhileRepainting([&] { points = frames.pointsAt(index); });
  return points;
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

bool LidarPage::hasUnsavedFogMarks() const {
  quor::BagMaps* bag = dataCenter->bagMaps.get();
  return bag != nullptr && !bag->lidarFrames.isDirty() && bag->lidarFrames.count() > 0 &&
         bag->lidarFrames.auxiliaryData().isModified();
}

bool LidarPage::maySaveUnsavedFogMarks() {
  if (!hasUnsavedFogMarks()) {
    return true;
  }
  quor::BagMaps* bag = dataCenter->bagMaps.get();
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
  // The frames of the current frame's group, or every frame of the bag:
  // the ready ones are loaded one at a time while the file is written.
  std::vector<int> frames;
  const bool everyFrame = kind == 2;
  QString fileName;
  if (kind == 1) {
    frames = bag->lidarFrames.groupFramesAt(dataCenter->currentLidarFrameIndex);
    if (frames.empty()) {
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
  if (everyFrame) {
    frames.resize(size_t(bag->lidarFrames.count()));
    std::iota(frames.begin(), frames.end(), 0);
  }
  std::vector<int> written;
  std::copy_if(frames.begin(), frames.end(), std::back_inserter(written), isReady);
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
  const LidarCsvSink toFile = [&output](const char* lines, size_t length) {
    output.append(lines, length);
  };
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
      writeLidarCsvLines(cloud, seq, marks, first, end, toFile, &counts);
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
  bool committed = false;
  const bool whole = whileBusy([&] {
    for (size_t k = 0; k < written.size(); ++k) {
      const LidarMessagePoints points = loadPoints(bag->lidarFrames, written[k]);
      // A change of the file that read found ends the export, which tells
      // it, before the window's own notice of it can come up meanwhile.
      if (!bag->fileUnchanged(&changed) || !writeCloud(points, written[k], k)) {
        return false;
      }
    }
    // The file goes to the disk under the progress too: hundreds of
    // megabytes take seconds on a slow disk. Not while the bag's file has
    // changed: the target then stays as it was.
    if (!bag->fileUnchanged(&changed)) {
      return false;
    }
    const uint64_t total = written.size() * kStepsPerMessage;
    committed = output.commit([&] { return progress.onWorkProgress(total, total); });
    return committed && progress.onWorkProgress(1, 1);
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
  if (!bag->fileUnchanged(&changed)) {
    // Not committed: the target stays as it was.
    prompter.warning(this, title, QString::fromStdString(changed));
    return;
  }
  if (!whole || !committed) {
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
