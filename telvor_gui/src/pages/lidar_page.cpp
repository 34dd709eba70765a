#include "pages/lidar_page.h"

#include <QBrush>
#include <QCoreApplication>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPen>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/data_center.h"
#include "core/frame_player.h"
#include "core/shown_part.h"
#include "dialogs/label_column_fitter.h"
#include "dialogs/tree_helpers.h"
#include "dialogs/value_tool_tips.h"
#include "graphics/graphics_view.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/lidar_message_group.h"
#include "graphics/lidar_point_square.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"
#include "tools/lidar_message_points.h"
#include "tools/tf_finder.h"
#include "tools/time_text.h"
#include "ui_lidar_page.h"

namespace {

// Item data kept on the rows.
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr int kMenuLabelRole = Qt::UserRole + 5;
constexpr int kFogMarkRole = Qt::UserRole + 7;
constexpr int kMarkingStateRole = Qt::UserRole + 8;

constexpr double kSquareSize = 0.02;  // metres

// The largest time ROS time can hold, in seconds; later point times (and
// negative ones) cannot be looked up.
constexpr double kMaxRosSeconds = 4294967295.0;

const kivo::Point2 kIntensityThresholds[] = {
    {0.0f, 0.9f}, {0.4f, 0.9f}, {0.8f, 0.85f}, {2.5f, 0.832f}, {2.5f, 0.0f}};

// The working record of one point, from which its square and rows are made.
struct LidarPointRecord {
  int32_t seq = 0;
  const float* values = nullptr;  // x, y, z, time offset, intensity
  int32_t pointIndex = 0;
  bool transformFound = false;
  double worldX = 0.0;
  double worldY = 0.0;
  double originX = 0.0;
  double originY = 0.0;
  float distance = 0.0f;
  float intensityThreshold = 0.0f;
};

QPen cosmeticPen(const QColor& colour) {
  QPen pen(QBrush(colour), 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  pen.setCosmetic(true);
  return pen;
}

// The outline and fill of a square by its intensity; made once, shared.
struct SquareStyle {
  QPen pen;
  QBrush solid;
  QBrush hollow;
};

// The three looks of a square, by intensity against the threshold: at or
// below it, within 0.01 above it, and above that.
const std::array<SquareStyle, 3>& squareStyles() {
  static const std::array<SquareStyle, 3> styles = {{
      {cosmeticPen(Qt::darkRed), QBrush(Qt::red, Qt::SolidPattern), QBrush(Qt::red, Qt::NoBrush)},
      {cosmeticPen(Qt::darkYellow), QBrush(Qt::yellow, Qt::SolidPattern),
       QBrush(Qt::yellow, Qt::NoBrush)},
      {cosmeticPen(Qt::darkGreen), QBrush(Qt::green, Qt::SolidPattern),
       QBrush(Qt::green, Qt::NoBrush)},
  }};
  return styles;
}

const SquareStyle& squareStyle(float intensity, float threshold) {
  const std::array<SquareStyle, 3>& styles = squareStyles();
  if (intensity <= threshold) {
    return styles[0];
  }
  if (intensity <= threshold + 0.01f) {
    return styles[1];
  }
  return styles[2];
}

// The fill of a square of the look of `fill`, marked as fog or not. One of
// the shared brushes: a brush of its own for each of a hundred thousand
// squares marked at once would cost as many allocations, and the group's
// painting, which sorts squares by look, would compare their colours.
QBrush squareFill(const QBrush& fill, bool marked) {
  for (const SquareStyle& style : squareStyles()) {
    if (style.solid.color() == fill.color()) {
      return marked ? style.hollow : style.solid;
    }
  }
  QBrush own = fill;
  own.setStyle(marked ? Qt::NoBrush : Qt::SolidPattern);
  return own;
}

QString fogLabel(uint32_t seq, int pointIndex, bool marked) {
  return QStringLiteral("Seq[%1], Points[%2], fog: %3")
      .arg(seq)
      .arg(pointIndex)
      .arg(marked ? QStringLiteral("true") : QStringLiteral("false"));
}

// A point row. Its label "[index]" and its menu label for the map view are
// worked out when read: the thousands of rows one message adds then hold
// no texts of their own.
class PointRow final : public QTreeWidgetItem {
 public:
  PointRow(uint32_t seq, int frame, int index, bool marked)
      : QTreeWidgetItem(QTreeWidgetItem::UserType),
        _seq(seq),
        _frame(frame),
        _index(index),
        _marked(marked) {
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }

  QVariant data(int column, int role) const override {
    if (column == 0) {
      if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return QStringLiteral("[%1]").arg(_index);
      }
      if (role == kMenuLabelRole) {
        return fogLabel(_seq, _index, _marked);
      }
    }
    return QTreeWidgetItem::data(column, role);
  }

  // Only the menu label reads the mark, and nothing shows it: no change is
  // announced, which would make the tree look the row up among all its
  // siblings, for each of thousands of points marked at once.
  void setMarked(bool marked) { _marked = marked; }
  int frame() const { return _frame; }
  int index() const { return _index; }

 private:
  uint32_t _seq;
  int _frame;  // the message's lidar frame
  int _index;
  bool _marked;
};

void setMarkingStateCell(QTreeWidgetItem* row, LidarAuxiliaryData::MsgMarkingState state) {
  switch (state) {
    case LidarAuxiliaryData::None:
      row->setText(1, LidarPage::tr("None"));
      row->setForeground(1, QBrush(Qt::red));
      break;
    case LidarAuxiliaryData::Ready:
      row->setText(1, LidarPage::tr("Ready"));
      row->setForeground(1, QBrush(Qt::darkGreen));
      break;
    case LidarAuxiliaryData::Ignored:
      row->setText(1, LidarPage::tr("Ignored"));
      row->setForeground(1, QBrush(Qt::darkYellow));
      break;
    default:
      row->setText(1, LidarPage::tr("Unknown (%1)").arg(int(state)));
      row->setForeground(1, QBrush(Qt::red));
      break;
  }
}

// The first child of `row` that carries `role` in column 1.
QTreeWidgetItem* childWithRole(QTreeWidgetItem* row, int role) {
  for (int i = 0; i < row->childCount(); ++i) {
    QTreeWidgetItem* child = row->child(i);
    if (child->data(1, role).isValid()) {
      return child;
    }
  }
  return nullptr;
}

// A row with a field name and a value text, detached.
QTreeWidgetItem* makeRow(const QString& field, const QString& value = QString()) {
  QTreeWidgetItem* row = new QTreeWidgetItem();
  row->setText(0, field);
  if (!value.isEmpty()) {
    row->setText(1, value);
  }
  return row;
}

// The label and value of each row under a point row, in order.
struct PointField {
  QString label;
  QString value;
};
constexpr size_t kPointFieldCount = 7;
constexpr size_t kFogMarkField = 0;
constexpr size_t kTfOkField = 1;
constexpr size_t kPosField = 2;
constexpr size_t kWorldPosField = 3;

std::array<PointField, kPointFieldCount> pointFields(const LidarPage::PointRowValues& point,
                                                     bool marked) {
  return {{
      {LidarPage::tr("Fog mark"), boolCellText(Some<bool>(marked))},
      {LidarPage::tr("TF OK"), boolCellText(Some<bool>(point.transformFound))},
      {LidarPage::tr("Pos"), QStringLiteral("(%1, %2, %3)")
                                 .arg(QString::number(double(point.values[0]), 'f', 3),
                                      QString::number(double(point.values[1]), 'f', 3),
                                      QString::number(double(point.values[2]), 'f', 3))},
      {LidarPage::tr("World pos"),
       QStringLiteral("(%1, %2)")
           .arg(QString::number(point.worldX, 'f', 3), QString::number(point.worldY, 'f', 3))},
      {LidarPage::tr("Distance"), QString::number(double(point.distance), 'f', 4)},
      {LidarPage::tr("Intensity"), QString::number(double(point.values[4]), 'f', 4)},
      {LidarPage::tr("Time"), QString::number(double(point.values[3]), 'g', 6)},
  }};
}

}  // namespace

LidarPage::LidarPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene,
                     GraphicsView* view, QGraphicsItemGroup* laserPointsGroup)
    : QWidget(parent),
      ui(std::make_unique<Ui::LidarPage>()),
      dataCenter(dataCenter),
      scene(scene),
      view(view),
      laserPointsGroup(laserPointsGroup) {
  intensityThresholdCurve.setPoints(kIntensityThresholds, std::size(kIntensityThresholds));
  ui->setupUi(this);
  ui->saveMarksButton->setEnabled(false);

  const QString notAvailable = tr("N/A");
  absStampRow = new QTreeWidgetItem(ui->treeWidget, {tr("Rev. abs. stamp"), notAvailable});
  relStampRow = new QTreeWidgetItem(ui->treeWidget, {tr("Rev. rel. stamp"), notAvailable});
  pointCountRow = new QTreeWidgetItem(ui->treeWidget, {tr("Point count"), notAvailable});
  messagesRow = new QTreeWidgetItem(ui->treeWidget, {tr("Messages")});

  connect(ui->indexEdit, &QLineEdit::returnPressed, ui->goToButton, &QPushButton::click);
  connect(ui->goToButton, &QPushButton::clicked, this, &LidarPage::onGoToFrameButtonClicked);
  connect(ui->goToBeginButton, &QToolButton::clicked, this,
          &LidarPage::onGoToBeginFrameButtonClicked);
  connect(ui->fastRewindButton, &QToolButton::clicked, this, &LidarPage::onFastRewindButtonClicked);
  connect(ui->goToPreviousButton, &QToolButton::clicked, this,
          &LidarPage::onGoToPreviousFrameButtonClicked);
  connect(ui->playButton, &QToolButton::clicked, this, &LidarPage::onPlayButtonClicked);
  connect(ui->goToNextButton, &QToolButton::clicked, this,
          &LidarPage::onGoToNextFrameButtonClicked);
  connect(ui->fastForwardButton, &QToolButton::clicked, this,
          &LidarPage::onFastForwardButtonClicked);
  connect(ui->goToEndButton, &QToolButton::clicked, this, &LidarPage::onGoToEndFrameButtonClicked);
  connect(ui->frameSlider, &QSlider::valueChanged, this, &LidarPage::onFrameSliderValueChanged);
  connect(ui->selectPointInRectButton, &QToolButton::toggled, this,
          &LidarPage::onSelectPointInRectButtonToggled);
  connect(ui->setDisplayedReadyButton, &QToolButton::clicked, this,
          &LidarPage::onSetDisplayedReadyButtonClicked);
  connect(ui->saveMarksButton, &QToolButton::clicked, this, &LidarPage::onSaveMarksButtonClicked);
  connect(ui->exportAllButton, &QToolButton::clicked, this, &LidarPage::onExportAllButtonClicked);
  connect(ui->treeWidget, &QTreeWidget::itemChanged, this, &LidarPage::onTreeWidgetItemChanged);
  connect(ui->treeWidget, &QTreeWidget::customContextMenuRequested, this,
          &LidarPage::onTreeWidgetCustomContextMenuRequested);
  connect(ui->treeWidget, &QTreeWidget::itemDoubleClicked, this,
          &LidarPage::onTreeWidgetItemDoubleClicked);
  connect(ui->treeWidget, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { _openPointRow(item); });
  // Made after the point rows are filled on expansion, so it measures them.
  labelColumnFitter = new LabelColumnFitter(ui->treeWidget);
  new ValueToolTips(ui->treeWidget);

  connect(dataCenter, &DataCenter::currentLidarFrameIndexChanged, this,
          &LidarPage::onCurrentLidarFrameIndexChanged);
  connect(dataCenter, &DataCenter::bagMapsChanged, this, &LidarPage::onBagMapsChanged);
  connect(dataCenter->framePlayer, &FramePlayer::playingStateChanged, this,
          &LidarPage::onFramePlayerPlayingStateChanged);
  connect(dataCenter->framePlayer, &FramePlayer::frameIndexChanged, this,
          &LidarPage::onFramePlayerFrameIndexChanged);
  if (view != nullptr) {
    connect(view, &GraphicsView::lidarTreeWidgetItemSelected, this,
            &LidarPage::onLidarTreeWidgetItemSelected);
    connect(view, &GraphicsView::modeChanged, this, &LidarPage::onGraphicsViewModeChanged);
  }
}

// Groups, squares and lines in the scene stay with it.
LidarPage::~LidarPage() = default;

int LidarPage::_frameCount() const {
  return dataCenter->bagMaps ? dataCenter->bagMaps->lidarFrames.count() : 0;
}

LidarAuxiliaryData* LidarPage::_auxiliaryData() const {
  return dataCenter->bagMaps ? &dataCenter->bagMaps->lidarFrames.auxiliaryData() : nullptr;
}

void LidarPage::setShowConnectingLines(bool show) {
  if (show == showConnectingLines) {
    return;
  }
  showConnectingLines = show;
  for (const std::shared_ptr<MessageItemRecord>& record : _messages) {
    if (show && record->lines.empty() && record->group != nullptr) {
      _makeLines(*record);
    }
    for (QGraphicsLineItem* line : record->lines) {
      line->setVisible(show);
    }
  }
}

void LidarPage::_makeLines(MessageItemRecord& record) {
  const QPen pen = cosmeticPen(Qt::black);
  record.lines.reserve(record.points.size());
  for (const PointRowValues& point : record.points) {
    QGraphicsLineItem* line =
        record.group->makeLine(QLineF(point.originX, point.originY, point.worldX, point.worldY));
    line->setPen(pen);
    line->setVisible(showConnectingLines);
    record.lines.push_back(line);
  }
}

// --- Frame navigation ---

void LidarPage::goToFrame(int index, bool stopPlayer) {
  if (!dataCenter->bagMaps) {
    return;
  }
  ros::Time stamp;
  if (!dataCenter->bagMaps->lidarFrames.stampAt(index, stamp)) {
    return;
  }
  if (stopPlayer) {
    dataCenter->framePlayer->stop();
  }
  dataCenter->setCurrentLidarFrameIndex(index);
  dataCenter->seekNaviFrameToTime(stamp);
}

void LidarPage::onGoToFrameButtonClicked() {
  bool ok = false;
  const int number = ui->indexEdit->text().toInt(&ok, 10);
  // Frame numbers start at 1; refusing the rest here also keeps the
  // subtraction below clear of the int range's edge.
  if (ok && number >= 1) {
    goToFrame(number - 1, true);
  }
}

void LidarPage::onGoToBeginFrameButtonClicked() {
  goToFrame(0, true);
}

void LidarPage::onGoToEndFrameButtonClicked() {
  if (dataCenter->bagMaps) {
    goToFrame(_frameCount() - 1, true);
  }
}

void LidarPage::onGoToNextFrameButtonClicked() {
  goToFrame(dataCenter->currentLidarFrameIndex + 1, true);
}

void LidarPage::onGoToPreviousFrameButtonClicked() {
  goToFrame(dataCenter->currentLidarFrameIndex - 1, true);
}

void LidarPage::onFastForwardButtonClicked() {
  if (dataCenter->bagMaps) {
    goToFrame(dataCenter->bagMaps->lidarFrames.nextIndex(dataCenter->currentLidarFrameIndex), true);
  }
}

void LidarPage::onFastRewindButtonClicked() {
  if (dataCenter->bagMaps) {
    goToFrame(dataCenter->bagMaps->lidarFrames.previousIndex(dataCenter->currentLidarFrameIndex),
              true);
  }
}

void LidarPage::onPlayButtonClicked() {
  FramePlayer* player = dataCenter->framePlayer;
  if (player->playing()) {
    player->stop();
  } else {
    player->start(FrameKind::lidar);
  }
}

void LidarPage::onFrameSliderValueChanged(int value) {
  goToFrame(value - 1, true);
}

void LidarPage::onFramePlayerPlayingStateChanged(bool playing) {
  const QString path = playing ? QStringLiteral(":/icons/icons/browse/pause.png")
                               : QStringLiteral(":/icons/icons/browse/play.png");
  QIcon icon;
  icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
  ui->playButton->setIcon(icon);
}

void LidarPage::onFramePlayerFrameIndexChanged(int index, FrameKind kind) {
  if (kind == FrameKind::lidar) {
    goToFrame(index, false);
  }
}

// --- Refresh ---

void LidarPage::onCurrentLidarFrameIndexChanged(int index) {
  const int count = _frameCount();
  ui->indexEdit->setEnabled(count > 0);
  ui->indexEdit->setText(count > 0 ? QString::number(index + 1) : tr("N/A"));
  ui->countLabel->setText(tr("/%1").arg(count));
  ui->goToButton->setEnabled(count > 0);
  ui->frameSlider->setEnabled(count > 0);
  const bool hasEarlier = count > 0 && index > 0;
  ui->goToBeginButton->setEnabled(hasEarlier);
  ui->goToPreviousButton->setEnabled(hasEarlier);
  ui->fastRewindButton->setEnabled(hasEarlier);
  const bool hasLater = count > 0 && index + 1 < count;
  ui->goToEndButton->setEnabled(hasLater);
  ui->goToNextButton->setEnabled(hasLater);
  ui->fastForwardButton->setEnabled(hasLater);
  ui->playButton->setEnabled(hasLater);
  if (count <= 0) {
    clearMessages();
  } else {
    {
      const QSignalBlocker blocker(ui->frameSlider);
      ui->frameSlider->setRange(1, count);
      ui->frameSlider->setValue(index + 1);
    }
    LidarCloudGroup group;
    // Of a long scan only what is shown is decoded.
    if (dataCenter->bagMaps->lidarFrames.cloudsAt(index, group, kMostShownPoints)) {
      showCloudGroup(group, dataCenter->bagMaps->lidarFrames.auxiliaryData());
    }
  }
  labelColumnFitter->fit();
}

void LidarPage::clearMessages() {
  const QString notAvailable = tr("N/A");
  absStampRow->setText(1, notAvailable);
  relStampRow->setText(1, notAvailable);
  pointCountRow->setText(1, notAvailable);
  ui->treeWidget->setUpdatesEnabled(false);
  for (const std::shared_ptr<MessageItemRecord>& record : _messages) {
    _dropMessage(*record, nullptr, nullptr);
  }
  _messages.clear();
  ui->treeWidget->setUpdatesEnabled(true);
}

void LidarPage::_dropMessage(const MessageItemRecord& record, QList<QTreeWidgetItem*>* retired,
                             std::vector<LidarMessageGroup*>* spares) {
  _spareOrDelete(record.group, spares);
  if (retired == nullptr) {
    delete record.messageRow;
    return;
  }
  messagesRow->removeChild(record.messageRow);
  retired->append(record.messageRow);
}

namespace {

static_assert(LidarPage::kMostShownPoints <= LidarFrameList::kHeadBeams,
              "every point shown of a long scan is in its head");

// What each message of the group shows: the bound given out in the group's
// order, the frame's own cloud first.
std::vector<size_t> shownCounts(const LidarCloudGroup& group) {
  std::vector<size_t> shown;
  size_t left = LidarPage::kMostShownPoints;
  for (const LidarMessagePoints& cloud : group.clouds) {
    shown.push_back(std::min(cloud.count(), left));
    left -= shown.back();
  }
  return shown;
}

// The note on a message whose seq other messages of its topic carry too:
// short, so that it shows whole beside the message, and said in full in
// its tool tip.
void setSharedSeqNote(QTreeWidgetItem* messageRow, uint32_t seq, const std::string& topic,
                      int messages, bool keepsMarks) {
  if (keepsMarks) {
    messageRow->setText(
        1, LidarPage::tr("Seq shared by %1 messages: one marking state").arg(messages));
  } else {
    messageRow->setText(1, LidarPage::tr("No fog marks: seq shared by %1 messages").arg(messages));
    messageRow->setForeground(1, QBrush(Qt::red));
  }
  messageRow->setToolTip(
      1, LidarPage::tr("Seq %1 is carried by %2 messages of %3, which the side file cannot tell "
                       "apart: they share one marking state, and only the last of them takes "
                       "fog marks.")
             .arg(seq)
             .arg(messages)
             .arg(QString::fromStdString(topic)));
}

}  // namespace

void LidarPage::showCloudGroup(const LidarCloudGroup& group, LidarAuxiliaryData& fogMarkData) {
  QTreeWidget* tree = ui->treeWidget;
  tree->setUpdatesEnabled(false);
  const QSignalBlocker treeBlocker(tree);

  // The same points of a frame whichever way it was reached: what a message
  // shows depends on the group alone.
  const std::vector<size_t> shown = shownCounts(group);

  // Messages that left the group go first, and the points of those that
  // now show another part, so that no more than the bound is ever shown.
  // Their squares are kept to be moved to the new points. Their rows are
  // deleted once the new ones are made: the map view's menu may still name
  // a dropped row by its address, which a new row must not take over.
  QList<QTreeWidgetItem*> retired;
  std::vector<LidarMessageGroup*> spares;
  for (auto it = _messages.begin(); it != _messages.end();) {
    const auto at = std::find(group.frames.begin(), group.frames.end(), (*it)->frame);
    if (at == group.frames.end()) {
      _dropMessage(**it, &retired, &spares);
      it = _messages.erase(it);
      continue;
    }
    if ((*it)->group != nullptr &&
        (*it)->squares.size() != shown[size_t(at - group.frames.begin())]) {
      _releasePoints(**it, &retired, &spares);
    }
    ++it;
  }

  uint64_t pointCount = 0;
  for (const LidarMessagePoints& cloud : group.clouds) {
    pointCount += cloud.claimedCount();
  }
  absStampRow->setText(1, quor::formatStamp(group.stamp));
  const int64_t sinceBegin = int64_t(group.stamp.toNSec()) -
                             int64_t(dataCenter->bagMaps->lidarFrames.beginStamp().toNSec());
  relStampRow->setText(1, quor::formatDurationSeconds(double(sinceBegin) * 1e-9));
  pointCountRow->setText(1, QString::number(pointCount));

  bool built = false;
  for (size_t i = 0; i < group.clouds.size(); ++i) {
    std::shared_ptr<MessageItemRecord> record = _findFrame(group.frames[i]);
    if (record && record->group != nullptr) {
      continue;
    }
    if (!record) {
      record = _addMessage(group.clouds[i], group.frames[i], fogMarkData);
    }
    _buildPoints(*record, group.clouds[i], shown[i], fogMarkData, &spares);
    built = true;
  }
  for (LidarMessageGroup* spare : spares) {
    delete spare;
  }
  // The scene polishes new items later, and an item deleted before that
  // looks itself up among all of them: a message dropped again before the
  // window's next events would take seconds. Polished now, it does not.
  QGraphicsScene* holder = laserPointsGroup != nullptr ? laserPointsGroup->scene() : scene;
  if (built && holder != nullptr) {
    QCoreApplication::sendPostedEvents(holder, QEvent::MetaCall);
  }
  qDeleteAll(retired);
  tree->setUpdatesEnabled(true);
}

std::shared_ptr<LidarPage::MessageItemRecord> LidarPage::_addMessage(
    const LidarMessagePoints& cloud, int frame, LidarAuxiliaryData& fogMarkData) {
  const uint32_t seq = cloud.seq();
  // Descending seq; messages sharing a seq, later frames first.
  size_t place = 0;
  while (place < _messages.size() &&
         (seq < _messages[place]->seq ||
          (seq == _messages[place]->seq && frame < _messages[place]->frame))) {
    ++place;
  }
  auto record = std::make_shared<MessageItemRecord>();
  record->seq = seq;
  record->frame = frame;
  record->keepsMarks = fogMarkData.keepsMarks(frame);
  _messages.insert(_messages.begin() + std::ptrdiff_t(place), record);

  // The rows are built detached and put in place at once.
  QTreeWidgetItem* messageRow = makeRow(QStringLiteral("[%1]").arg(seq));
  record->messageRow = messageRow;
  messageRow->setFlags(messageRow->flags() | Qt::ItemIsUserCheckable);
  messageRow->setCheckState(0, Qt::Checked);
  const int sharing = fogMarkData.messagesSharingState(frame);
  if (sharing > 1) {
    const LidarFrame& lidarFrame = dataCenter->bagMaps->lidarFrames.frames()[size_t(frame)];
    setSharedSeqNote(messageRow, seq, LidarFrameList::topics()[size_t(lidarFrame.topicIndex())],
                     sharing, record->keepsMarks);
  }

  QTreeWidgetItem* stateRow = makeRow(tr("Marking state"));
  stateRow->setForeground(0, QBrush(Qt::blue));
  setMarkingStateCell(stateRow, fogMarkData.msgMarkingState(frame));
  stateRow->setData(1, kMarkingStateRole, frame);
  record->pointCount = cloud.count();
  record->pointsRow = makeRow(tr("%1 Point(s)").arg(record->pointCount));
  messageRow->addChildren(
      {stateRow, makeRow(tr("Header stamp"), quor::formatStamp(cloud.stamp())), record->pointsRow});
  messagesRow->insertChild(int(place), messageRow);
  messageRow->setExpanded(true);
  return record;
}

void LidarPage::_spareOrDelete(LidarMessageGroup* group, std::vector<LidarMessageGroup*>* spares) {
  if (spares != nullptr) {
    spares->push_back(group);
  } else {
    delete group;
  }
}

void LidarPage::_releasePoints(MessageItemRecord& record, QList<QTreeWidgetItem*>* retired,
                               std::vector<LidarMessageGroup*>* spares) {
  retired->append(record.pointsRow->takeChildren());
  _spareOrDelete(record.group, spares);
  record.group = nullptr;
  record.pointRows.clear();
  record.squares.clear();
  record.lines.clear();
  record.points.clear();
}

void LidarPage::_buildPoints(MessageItemRecord& record, const LidarMessagePoints& cloud,
                             size_t shown, LidarAuxiliaryData& fogMarkData,
                             std::vector<LidarMessageGroup*>* spares) {
  const uint32_t seq = record.seq;
  // A new group and the point rows are built detached and put in place at
  // once: one scene insertion and one row insertion per message instead of
  // one per item. A spare group stays in the scene, its squares moved.
  const bool reused = spares != nullptr && !spares->empty();
  if (reused) {
    record.group = spares->back();
    spares->pop_back();
    record.group->restart();
  } else {
    record.group = new LidarMessageGroup();
  }
  record.messageRow->setData(0, kGroupRole, qulonglong(quintptr(record.group)));
  record.group->setVisible(record.messageRow->checkState(0) == Qt::Checked);
  record.pointsRow->setText(
      1, shown < record.pointCount ? firstShownText(shown, record.pointCount) : QString());

  std::vector<bool> marks;
  fogMarkData.fogMarks(record.frame, marks, shown);
  marks.resize(shown, false);

  record.pointRows.reserve(shown);
  record.points.reserve(shown);
  record.squares.reserve(shown);
  QList<QTreeWidgetItem*> pointRows;
  pointRows.reserve(int(shown));

  FrameTransformLookup transforms(dataCenter->bagMaps->tfFinder, cloud.frameId(), "map");
  const double headerSeconds = cloud.stamp().toSec();
  double lookupTime = 0.0;
  Transform3f transform;
  bool transformFound = false;
  constexpr size_t kBlock = 1024;
  float block[kBlock * LidarMessagePoints::kValuesPerPoint];
  for (size_t j = 0; j < shown; ++j) {
    if (j % kBlock == 0) {
      cloud.read(j, std::min(kBlock, shown - j), block);
    }
    const float* values = block + (j % kBlock) * LidarMessagePoints::kValuesPerPoint;
    LidarPointRecord point;
    point.seq = int32_t(seq);
    point.values = values;
    point.pointIndex = int32_t(j);

    // Point times are summed in double; a time that is not finite or
    // outside what ROS time holds cannot be looked up.
    const double t = headerSeconds + double(values[3]);
    Transform3f pointTransform;
    if (std::isfinite(t)) {
      if (t != lookupTime) {
        lookupTime = t;
        transform = Transform3f();
        transformFound =
            t >= 0.0 && t <= kMaxRosSeconds && transforms.lookup(ros::Time(t), transform);
        if (!transformFound) {
          transform = Transform3f();
        }
      }
      pointTransform = transform;
      point.transformFound = transformFound;
    }
    const kivo::Vec3T<float> world =
        pointTransform.rotation.rotate(kivo::Vec3T<float>{values[0], values[1], values[2]});
    point.worldX = double(world.x + pointTransform.translation.x);
    point.worldY = double(world.y + pointTransform.translation.y);
    point.originX = double(pointTransform.translation.x);
    point.originY = double(pointTransform.translation.y);
    point.distance =
        std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
    point.intensityThreshold = intensityThresholdCurve.valueAt(point.distance);
    const bool marked = marks[j];

    const SquareStyle& style = squareStyle(values[4], point.intensityThreshold);
    LidarPointSquare* square = record.group->makeSquare(QRectF(
        point.worldX - kSquareSize / 2, point.worldY - kSquareSize / 2, kSquareSize, kSquareSize));
    square->setPen(style.pen);
    square->setBrush(marked ? style.hollow : style.solid);
    record.squares.push_back(square);

    // The point's own rows are made when it is first opened (or its
    // row is needed): a message of 3,000 points would otherwise add
    // 24,000 rows per frame step, nearly all of them never looked at.
    QTreeWidgetItem* pointRow = new PointRow(seq, record.frame, int(j), marked);
    record.points.push_back({{values[0], values[1], values[2], values[3], values[4]},
                             point.worldX,
                             point.worldY,
                             point.originX,
                             point.originY,
                             point.distance,
                             point.transformFound});
    pointRows.append(pointRow);
    record.pointRows.push_back(pointRow);

    square->setRow(pointRow);
    // Only points that take fog marks can be marked from the view.
    if (record.keepsMarks) {
      square->setFogMarkKey(record.frame, int(j));
    } else {
      square->clearFogMarkKey();
    }
  }
  record.group->dropUnusedSquares();
  record.pointsRow->addChildren(pointRows);
  if (showConnectingLines) {
    _makeLines(record);
  }
  if (laserPointsGroup != nullptr) {
    record.group->setParentItem(laserPointsGroup);
  } else if (scene != nullptr) {
    scene->addItem(record.group);
  }
}

void LidarPage::_fillPointRow(const MessageItemRecord& record, size_t index) {
  QTreeWidgetItem* pointRow = record.pointRows[index];
  if (pointRow->childCount() > 0) {
    return;
  }
  const PointRowValues& point = record.points[index];
  const bool marked = _fogMark(record, index);
  QList<QTreeWidgetItem*> rows;
  for (const PointField& field : pointFields(point, marked)) {
    rows.append(makeRow(field.label, field.value));
  }
  rows[kFogMarkField]->setForeground(0, QBrush(Qt::blue));
  // Only points that take fog marks can be toggled.
  if (record.keepsMarks) {
    rows[kFogMarkField]->setData(1, kFogMarkRole, QPoint(record.frame, int(index)));
  }
  setBoolCell(rows[kFogMarkField], Some<bool>(marked));
  setBoolCell(rows[kTfOkField], Some<bool>(point.transformFound));
  const QPointF worldPosition(point.worldX, point.worldY);
  rows[kPosField]->setData(0, PoseRole, worldPosition);
  rows[kWorldPosField]->setData(0, PoseRole, worldPosition);
  pointRow->addChildren(rows);
}

bool LidarPage::_fogMark(const MessageItemRecord& record, size_t index) const {
  const LidarAuxiliaryData* data = _auxiliaryData();
  return data != nullptr && data->fogMark(record.frame, int(index));
}

ChildrenTextMaker LidarPage::_pointRowTextMaker(QTreeWidgetItem* row, const QString& indent) const {
  // Only a point row not opened yet: an opened one is read as it stands.
  if (row->type() != QTreeWidgetItem::UserType || row->childCount() > 0) {
    return {};
  }
  const auto* pointRow = static_cast<const PointRow*>(row);
  const std::shared_ptr<MessageItemRecord> record = _findFrame(pointRow->frame());
  const size_t index = size_t(pointRow->index());
  if (!record || index >= record->points.size()) {
    return {};
  }
  // The values are taken now; their texts are made when the copy is joined.
  return [line = indent + row->text(0), indent, point = record->points[index],
          marked = _fogMark(*record, index)] {
    QStringList lines{line};
    const QString childIndent = indent + QStringLiteral("  ");
    for (const PointField& field : pointFields(point, marked)) {
      lines.append(QStringLiteral("%1%2: %3").arg(childIndent, field.label, field.value));
    }
    return lines;
  };
}

void LidarPage::_openPointRow(QTreeWidgetItem* row) {
  if (row == nullptr || row->type() != QTreeWidgetItem::UserType) {
    return;
  }
  const auto* pointRow = static_cast<const PointRow*>(row);
  const std::shared_ptr<MessageItemRecord> record = _findFrame(pointRow->frame());
  const size_t index = size_t(pointRow->index());
  if (record && index < record->pointRows.size() && record->pointRows[index] == row) {
    _fillPointRow(*record, index);
  }
}

// --- Fog marks and marking states ---

std::shared_ptr<LidarPage::MessageItemRecord> LidarPage::_findFrame(int frame) const {
  for (const std::shared_ptr<MessageItemRecord>& record : _messages) {
    if (record->frame == frame) {
      return record;
    }
  }
  return nullptr;
}

void LidarPage::updatePointFogMark(int frame, int pointIndex, bool marked) {
  const std::shared_ptr<MessageItemRecord> record = _findFrame(frame);
  if (!record || pointIndex < 0) {
    return;
  }
  if (size_t(pointIndex) < record->pointRows.size()) {
    QTreeWidgetItem* row = record->pointRows[size_t(pointIndex)];
    static_cast<PointRow*>(row)->setMarked(marked);
    // A point row not opened yet reads the mark when it is.
    if (QTreeWidgetItem* fogRow = childWithRole(row, kFogMarkRole)) {
      setBoolCell(fogRow, Some<bool>(marked));
    }
  }
  if (size_t(pointIndex) < record->squares.size()) {
    LidarPointSquare* square = record->squares[size_t(pointIndex)];
    square->setBrush(squareFill(square->brush(), marked));
    record->group->updateItem(square);
  }
}

void LidarPage::onAuxFogMarkChanged(int frame, int pointIndex, bool marked) {
  updatePointFogMark(frame, pointIndex, marked);
}

void LidarPage::updateMessageCountLabel() {
  LidarAuxiliaryData* data = _auxiliaryData();
  if (data == nullptr) {
    ui->messageCountLabel->setText(tr("Messages: N/A"));
    return;
  }
  ui->messageCountLabel->setText(tr("Message count:\n%1 ready, %2 ignored, %3 unprocessed")
                                     .arg(data->messageCount(LidarAuxiliaryData::Ready))
                                     .arg(data->messageCount(LidarAuxiliaryData::Ignored))
                                     .arg(data->messageCount(LidarAuxiliaryData::None)));
}

void LidarPage::setMsgMarkingState(int frame, LidarAuxiliaryData::MsgMarkingState state) {
  if (LidarAuxiliaryData* data = _auxiliaryData()) {
    data->setMsgMarkingState(frame, state);
  }
}

void LidarPage::onAuxMsgMarkingStateChanged(int frame, LidarAuxiliaryData::MsgMarkingState state) {
  updateMessageCountLabel();
  const std::shared_ptr<MessageItemRecord> record = _findFrame(frame);
  if (!record) {
    return;
  }
  if (QTreeWidgetItem* stateRow = childWithRole(record->messageRow, kMarkingStateRole)) {
    setMarkingStateCell(stateRow, state);
  }
}

void LidarPage::onSetDisplayedReadyButtonClicked() {
  LidarAuxiliaryData* data = _auxiliaryData();
  if (data == nullptr) {
    return;
  }
  // Copied first: each change reaches the page's slots while this runs.
  const std::vector<std::shared_ptr<MessageItemRecord>> shown = _messages;
  for (const std::shared_ptr<MessageItemRecord>& record : shown) {
    if (data->msgMarkingState(record->frame) == LidarAuxiliaryData::None) {
      setMsgMarkingState(record->frame, LidarAuxiliaryData::Ready);
    }
  }
}

void LidarPage::onSelectPointInRectButtonToggled(bool checked) {
  if (view != nullptr) {
    view->setMode(checked ? GraphicsView::kRubberBandMode : GraphicsView::kHandDragMode);
  }
}

void LidarPage::onGraphicsViewModeChanged() {
  const QSignalBlocker blocker(ui->selectPointInRectButton);
  ui->selectPointInRectButton->setChecked(view != nullptr &&
                                          view->mode() == GraphicsView::kRubberBandMode);
}

// --- Bag change ---

void LidarPage::onBagMapsChanged() {
  // Rows of the previous bag never stay: a frame of the new bag is another
  // message.
  clearMessages();
  updateMessageCountLabel();
  LidarAuxiliaryData* data = _auxiliaryData();
  if (data == nullptr) {
    return;
  }
  ui->saveMarksButton->setEnabled(data->isModified());
  connect(data, &LidarAuxiliaryData::msgMarkingStateChanged, this,
          &LidarPage::onAuxMsgMarkingStateChanged, Qt::UniqueConnection);
  connect(data, &LidarAuxiliaryData::fogMarkChanged, this, &LidarPage::onAuxFogMarkChanged,
          Qt::UniqueConnection);
  connect(data, &LidarAuxiliaryData::modifiedChanged, this, &LidarPage::onAuxModifiedChanged,
          Qt::UniqueConnection);
}

// --- Tree ---

void LidarPage::onTreeWidgetItemChanged(QTreeWidgetItem* item, int column) {
  if (item == nullptr || !item->data(column, kGroupRole).isValid()) {
    return;
  }
  for (const std::shared_ptr<MessageItemRecord>& record : _messages) {
    if (record->messageRow == item) {
      if (record->group != nullptr) {
        record->group->setVisible(item->checkState(column) == Qt::Checked);
      }
      return;
    }
  }
}

void LidarPage::_centerOn(const QPointF& point) {
  if (view == nullptr) {
    return;
  }
  view->centerOn(point);
  view->zoomer()->setTargetPoint(point);
}

std::unique_ptr<QMenu> LidarPage::buildTreeContextMenu(const QPoint& pos) {
  QTreeWidgetItem* item = nullptr;
  int column = 0;
  // "Copy all children" writes the rows of point rows not opened yet
  // without making them: a message may show a hundred thousand points.
  std::unique_ptr<QMenu> menu = makeTreeContextMenu(
      ui->treeWidget, pos, &item, &column, [this](QTreeWidgetItem* row, const QString& indent) {
        return _pointRowTextMaker(row, indent);
      });
  if (!menu) {
    return menu;
  }
  const QVariant position = item->data(0, PoseRole);
  if (position.isValid()) {
    // Values, not rows, are kept: a replay may drop the row while the menu
    // is open.
    const QPointF point = position.toPointF();
    QAction* action = menu->addAction(tr("Center on"));
    connect(action, &QAction::triggered, this, [this, point] { _centerOn(point); });
  }
  const QVariant fogPoint = item->data(1, kFogMarkRole);
  if (fogPoint.isValid()) {
    const QPoint key = fogPoint.toPoint();
    QAction* action = menu->addAction(tr("Toggle fog mark"));
    connect(action, &QAction::triggered, this, [this, key] {
      if (LidarAuxiliaryData* data = _auxiliaryData()) {
        data->toggleFogMark(key.x(), key.y());
      }
    });
  }
  const QVariant stateFrame = item->data(1, kMarkingStateRole);
  LidarAuxiliaryData* data = _auxiliaryData();
  if (stateFrame.isValid() && data != nullptr) {
    const int frame = stateFrame.toInt();
    const LidarAuxiliaryData::MsgMarkingState current = data->msgMarkingState(frame);
    const std::pair<const char*, LidarAuxiliaryData::MsgMarkingState> entries[] = {
        {QT_TR_NOOP("Reset to none"), LidarAuxiliaryData::None},
        {QT_TR_NOOP("Set to ready"), LidarAuxiliaryData::Ready},
        {QT_TR_NOOP("Set to ignored"), LidarAuxiliaryData::Ignored},
    };
    for (const auto& [text, state] : entries) {
      if (state == current) {
        continue;
      }
      QAction* action = menu->addAction(tr(text));
      const LidarAuxiliaryData::MsgMarkingState target = state;
      connect(action, &QAction::triggered, this,
              [this, frame, target] { setMsgMarkingState(frame, target); });
    }
  }
  if (item == messagesRow && dataCenter->bagMaps && dataCenter->currentLidarFrameIndex >= 0) {
    QAction* action = menu->addAction(tr("Export CSV..."));
    connect(action, &QAction::triggered, this, [this] { exportCsv(1); });
  }
  return menu;
}

void LidarPage::onTreeWidgetCustomContextMenuRequested(const QPoint& pos) {
  std::unique_ptr<QMenu> menu = buildTreeContextMenu(pos);
  if (menu) {
    popUpMenuIfAny(menu.get(), ui->treeWidget->viewport()->mapToGlobal(pos));
  }
}

void LidarPage::onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int /*column*/) {
  const QVariant position = item != nullptr ? item->data(0, PoseRole) : QVariant();
  if (position.isValid()) {
    _centerOn(position.toPointF());
  }
}

bool LidarPage::_isShownRow(const QTreeWidgetItem* item) const {
  for (const std::shared_ptr<MessageItemRecord>& record : _messages) {
    if (record->messageRow == item || std::find(record->pointRows.begin(), record->pointRows.end(),
                                                item) != record->pointRows.end()) {
      return true;
    }
  }
  return false;
}

void LidarPage::onLidarTreeWidgetItemSelected(QTreeWidgetItem* item) {
  // The view's menu holds row addresses while it is open, and a replay may
  // step on meanwhile and drop those rows: only rows still shown are used.
  if (item == nullptr || !_isShownRow(item)) {
    return;
  }
  _openPointRow(item);
  ui->treeWidget->setCurrentItem(item);
  item->setExpanded(true);
}
