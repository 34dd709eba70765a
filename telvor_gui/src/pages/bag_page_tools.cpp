// The bag tools of BagPage: the snapshot bag of the current frame, rqt_bag,
// the /rosout dump and the more-actions entries. Every tool runs
// synchronously inside its slot and does nothing without an open bag.

#include "pages/bag_page.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <map>
#include <string>

#include <quor_msgs/costmap_msg.h>
#include <ros/time.h>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/process_launcher.h"
#include "core/prompter.h"
#include "dialogs/bag_info_dialog.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/move_task_list_dialog.h"
#include "dialogs/text_dialog.h"
#include "dialogs/topic_select_dialog.h"
#include "graphics/status_notice.h"
#include "pages/v2x_message_list_dialog.h"
#include "tools/bag_maps.h"
#include "tools/bag_subset_extractor.h"
#include "tools/costmap_peek.h"
#include "tools/move_task_list.h"
#include "tools/navi_frame.h"
#include "tools/output_path_guard.h"
#include "tools/rosout_log_dump.h"

namespace {

// The grid the planners expect costmap origins on, in metres.
constexpr double kCellSize = 0.05;

std::string encodedPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

QString BagPage::rosoutDumpPath(const std::string& bagPath) {
  const QFileInfo bag(localFilePath(bagPath));
  return bag.absolutePath() + QLatin1Char('/') + bag.completeBaseName() + QStringLiteral(".log");
}

QString BagPage::lowResCostmapOriginDriftText(const quor::NaviFrameStore& frames) {
  QStringList lines;
  lines << QStringLiteral("t,x,y,drift_x,drift_y");
  quor::LazyMessage<quor_msgs::CostmapMsg> lastListed;
  for (const quor::NaviFrame& frame : frames) {
    // Frames share one message until a new one arrives: list each once.
    if (!frame.lowResCostmap || frame.lowResCostmap == lastListed) {
      continue;
    }
    lastListed = frame.lowResCostmap;
    // Only the origin is read: a costmap the bag gave back is not decoded again.
    const quor_msgs::CostmapMsgConstPtr costmap = quor::peekCostmap(frame.lowResCostmap);
    const double x = costmap->metadata.origin.position.x;
    const double y = costmap->metadata.origin.position.y;
    const double driftX = x - kCellSize * std::floor(x / kCellSize + 0.5);
    const double driftY = y - kCellSize * std::floor(y / kCellSize + 0.5);
    lines << QStringLiteral("%1,%2,%3,%4,%5")
                 .arg(QString::number(frame.relativeStamp), QString::number(x, 'f', 6),
                      QString::number(y, 'f', 6), QString::number(driftX), QString::number(driftY));
  }
  return lines.join(QLatin1Char('\n'));
}

void BagPage::onFrameSnapshotButtonClicked() {
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  const int index = _dataCenter->currentNaviFrameIndex;
  if (!bag || index < 0 || index >= int(bag->naviFrames().size())) {
    return;
  }
  const quor::NaviFrame frame = bag->naviFrames().frame(size_t(index));
  std::map<std::string, ros::Time> topics;
  for (const auto& entry : frame.topicStamps) {
    topics.emplace(entry.first, entry.second);
  }

  TopicSelectDialog dialog(topics, this);
  if (Prompter::instance().exec(dialog) != QDialog::Accepted) {
    return;
  }
  const QString title = tr("Save navi frame snapshot");
  const QString target = Prompter::instance().saveFileName(
      this, title, bag->snapshotFileName(frame.stamp), tr("ROS bag file (*.bag)"));
  if (target.isEmpty()) {
    return;
  }
  // The messages are copied from the file the bag was loaded from.
  // Cancelling leaves the target as it was. The copy of a large record
  // takes twice its size: a decoded message that large, kept only for
  // reuse, is given back first.
  bag->releaseCachesPastBudget();
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(this, title, tr("Writing %1...").arg(QFileInfo(target).fileName()),
                              true);
  std::string changed;
  const bool extracted = whileBusy([&] {
    return bag->readLoadedFile(
        [&](const std::string& file) {
          quor::BagSubsetExtractor extractor;
          return extractor.extract(bag->bagPath, dialog.topics(), encodedPath(target), file,
                                   &progress);
        },
        &changed);
  });
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  if (!extracted) {
    Prompter::instance().warning(
        this, title,
        !changed.empty() ? QString::fromStdString(changed)
                         : tr("Error in saving snapshot, see stdout for more information."));
    return;
  }
  showFileWrittenNotice(this, target);
}

void BagPage::onStartRqtBagButtonClicked() {
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  if (!bag) {
    return;
  }
  // rqt_bag runs in its own working folder: hand it the absolute path.
  const QString path = QFileInfo(localFilePath(bag->bagPath)).absoluteFilePath();
  if (!ProcessLauncher::instance().startDetached(QStringLiteral("rqt_bag"), {path})) {
    Prompter::instance().warning(
        this, tr("Open with rqt_bag"),
        tr("Could not start rqt_bag. Check that it is installed and on the PATH."));
  }
}

void BagPage::onShowInfoActionTriggered() {
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  if (!bag) {
    return;
  }
  BagInfoDialog dialog(bag->info, this);
  Prompter::instance().exec(dialog);
}

void BagPage::onDumpRosOutActionTriggered() {
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  if (!bag) {
    return;
  }
  const QString title = tr("Dump /rosout");
  const QString target =
      Prompter::instance().saveFileName(this, title, rosoutDumpPath(bag->bagPath), "*.log");
  if (target.isEmpty()) {
    return;
  }
  // The bag path is handed on as the bytes it was opened by; the dump
  // takes its target as UTF-8 text, and reads the file the bag was loaded
  // from. Cancelling it leaves the target as it was; what the reading held
  // is given back when it ends.
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(
      this, title,
      tr("Dumping /rosout of %1...").arg(QFileInfo(localFilePath(bag->bagPath)).fileName()), true);
  std::string changed;
  const bool dumped = whileBusy([&] {
    return bag->readLoadedFile(
        [&](const std::string& file) {
          return quor::dumpRosoutLog(bag->bagPath.c_str(), target.toUtf8().constData(),
                                     file.c_str(), &progress);
        },
        &changed);
  });
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  if (!dumped) {
    Prompter::instance().warning(
        this, title,
        !changed.empty()
            ? QString::fromStdString(changed)
            : tr("Error in dumping the /rosout log, see stdout for more information."));
    return;
  }
  showFileWrittenNotice(this, target);
}

void BagPage::onShowMoveTaskListActionTriggered() {
  if (!_dataCenter->bagMaps) {
    return;
  }
  MoveTaskListDialog dialog(_dataCenter, this);
  Prompter::instance().exec(dialog);
}

void BagPage::onShowV2xInboundMessageListActionTriggered() {
  if (!_dataCenter->bagMaps) {
    return;
  }
  V2xMessageListDialog dialog(_dataCenter, V2xMessageListDialog::kInbound, this);
  Prompter::instance().exec(dialog);
}

void BagPage::onShowV2xOutboundMessageListActionTriggered() {
  if (!_dataCenter->bagMaps) {
    return;
  }
  V2xMessageListDialog dialog(_dataCenter, V2xMessageListDialog::kOutbound, this);
  Prompter::instance().exec(dialog);
}

void BagPage::onShowViewportBlockedPeriodActionTriggered() {
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  if (!bag) {
    return;
  }
  TextDialog::showText(this, tr("Show viewport blocked period"),
                       quor::viewportBlockedPeriodsText(bag->naviFrames()));
}

void BagPage::onShowLowResCostmapOriginDriftActionTriggered() {
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  if (!bag) {
    return;
  }
  // Every costmap of the bag is read for its origin: from a file that
  // changed, some would read as empty.
  const QString title = tr("Show low-res costmap origin and drift");
  std::string changed;
  const QString text = whileBusy([&] { return lowResCostmapOriginDriftText(bag->naviFrames()); });
  if (!bag->fileUnchanged(&changed)) {
    Prompter::instance().warning(this, title, QString::fromStdString(changed));
    return;
  }
  TextDialog::showText(this, title, text);
}
