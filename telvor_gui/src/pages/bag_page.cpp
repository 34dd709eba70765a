/*
 * Turns the page's controls into moves of the model's navigation frame index and redraws the
 * widgets from that index. The slider, the buttons, the typed number and the player's ticks all
 * end in _goToFrame, which sets the index in DataCenter. DataCenter::currentNaviFrameIndexChanged
 * then brings control back to onCurrentNaviFrameIndexChanged, which refreshes the controls, the
 * field tree and the NearbyRobotCenter. A move made elsewhere in the program reaches the page by
 * the same signal.
 */
#include "pages/bag_page.h"

#include <QIcon>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

#include <ros/time.h>

#include "core/data_center.h"
#include "core/frame_player.h"
#include "core/nearby_robot_center.h"
#include "graphics/graphics_view.h"
#include "pages/field_tree_widget_logic.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "ui_bag_page.h"

namespace {

// Registers the file for the normal, off state alone; Qt derives the greyed look from it.
QIcon resourceIcon(const char* path) {
  QIcon icon;
  icon.addFile(QString::fromLatin1(path), QSize(), QIcon::Normal, QIcon::Off);
  return icon;
}

}  // namespace

BagPage::BagPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene, GraphicsView* view,
                 QGraphicsItemGroup* dwaPathsGroup, PlanPointItem* moveToTargetItem)
    : QWidget(parent),
      _ui(std::make_unique<Ui::BagPage>()),
      _dataCenter(dataCenter),
      _scene(scene) {
  // Has to come first: it creates the widgets that the menu builder and the connections below
  // reach through _ui.
  _ui->setupUi(this);
  _buildMoreActionsMenu();

  // The page is the parent and deletes it. Its range depends on the bag's frame count, so each
  // refresh sets it anew.
  _frameIndexValidator = new QIntValidator(this);
  _ui->frameIndexEdit->setValidator(_frameIndexValidator);

  _fieldTreeWidgetLogic =
      new FieldTreeWidgetLogic(this, dataCenter, _ui->fieldTreeWidget, scene, view, dwaPathsGroup,
                               &dataCenter->polylinePickIndex, moveToTargetItem);

  connect(_ui->naviFrameSlider, &QSlider::valueChanged, this,
          &BagPage::onNaviFrameSliderValueChanged);
  connect(_ui->goToPreviousFrameButton, &QToolButton::clicked, this,
          &BagPage::onGoToPreviousFrameButtonClicked);
  connect(_ui->goToNextFrameButton, &QToolButton::clicked, this,
          &BagPage::onGoToNextFrameButtonClicked);
  connect(_ui->goToFrameButton, &QPushButton::clicked, this, &BagPage::onGoToFrameButtonClicked);
  // Enter clicks the button, so both share one slot, and click() does nothing while the button is
  // disabled. Qt holds back returnPressed for text the validator does not accept, but a mouse
  // click arrives with whatever is typed, so the slot checks the number itself.
  connect(_ui->frameIndexEdit, &QLineEdit::returnPressed, _ui->goToFrameButton,
          &QPushButton::click);
  connect(_ui->goToEndFrameButton, &QToolButton::clicked, this,
          &BagPage::onGoToEndFrameButtonClicked);
  connect(_ui->goToBeginFrameButton, &QToolButton::clicked, this,
          &BagPage::onGoToBeginFrameButtonClicked);
  connect(_ui->frameSnapshotButton, &QToolButton::clicked, this,
          &BagPage::onFrameSnapshotButtonClicked);
  connect(_ui->framePlayButton, &QToolButton::clicked, this, &BagPage::onFramePlayButtonClicked);
  connect(_ui->startRqtBagButton, &QToolButton::clicked, this,
          &BagPage::onStartRqtBagButtonClicked);

  connect(dataCenter, &DataCenter::currentNaviFrameIndexChanged, this,
          &BagPage::onCurrentNaviFrameIndexChanged);
  connect(dataCenter->framePlayer, &FramePlayer::playingStateChanged, this,
          &BagPage::onFramePlayerPlayingStateChanged);
  connect(dataCenter->framePlayer, &FramePlayer::frameIndexChanged, this,
          &BagPage::onFramePlayerFrameIndexChanged);
  // Without a view the page still works; only the selection of DWA paths from the view is missing.
  if (view != nullptr) {
    connect(view, &GraphicsView::dwaPathTreeWidgetItemSelected, this,
            &BagPage::onDwaPathTreeWidgetItemSelected);
  }

#ifdef Q_OS_WIN
  _ui->startRqtBagButton->setEnabled(false);
  _ui->startRqtBagButton->setToolTip(_ui->startRqtBagButton->toolTip() +
                                     tr(" (not supported on Windows)"));
#endif
}

// Defined here because unique_ptr needs the complete Ui::BagPage to delete it, and the header only
// declares that class.
BagPage::~BagPage() = default;

void BagPage::_buildMoreActionsMenu() {
  _moreActionsMenu = new QMenu(this);
  connect(_moreActionsMenu->addAction(resourceIcon(":/icons/icons/information.png"),
                                      tr("Show bag info...")),
          &QAction::triggered, this, &BagPage::onShowInfoActionTriggered);
  connect(_moreActionsMenu->addAction(resourceIcon(":/icons/icons/file_extension_log.png"),
                                      tr("Dump /rosout log...")),
          &QAction::triggered, this, &BagPage::onDumpRosOutActionTriggered);
  connect(_moreActionsMenu->addAction(tr("Show move task list...")), &QAction::triggered, this,
          &BagPage::onShowMoveTaskListActionTriggered);
  connect(_moreActionsMenu->addAction(tr("Show V2X inbound message list...")), &QAction::triggered,
          this, &BagPage::onShowV2xInboundMessageListActionTriggered);
  connect(_moreActionsMenu->addAction(tr("Show V2X outbound message list...")), &QAction::triggered,
          this, &BagPage::onShowV2xOutboundMessageListActionTriggered);
  connect(_moreActionsMenu->addAction(tr("Show viewport blocked period...")), &QAction::triggered,
          this, &BagPage::onShowViewportBlockedPeriodActionTriggered);
  connect(_moreActionsMenu->addAction(tr("Show low-res costmap origin and drift...")),
          &QAction::triggered, this, &BagPage::onShowLowResCostmapOriginDriftActionTriggered);
  // setMenu does not take ownership; the menu is deleted by the page, its parent. The refresh
  // enables or disables this button as a whole, not the single actions.
  _ui->moreActionButton->setMenu(_moreActionsMenu);
}

// Counts 0 without a bag, which makes every index out of range for the callers.
int BagPage::_frameCount() const {
  const sp<quor::BagMaps>& bag = _dataCenter->bagMaps;
  return bag ? int(bag->naviFrames().size()) : 0;
}

void BagPage::_goToFrame(int index, bool stopPlayer) {
  // Hold the bag: the index change below runs every page's refresh.
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  if (!bag) {
    return;
  }
  ros::Time stamp;
  // Doubles as the range check: the -1 of a step back from the first frame, or the count of a step
  // past the last, ends here before the player or the model is touched.
  if (!bag->stampAt(index, &stamp)) {
    return;
  }
  if (stopPlayer) {
    _dataCenter->framePlayer->stop();
  }
  _dataCenter->setCurrentNaviFrameIndex(index);
  _dataCenter->seekLidarFrameToTime(stamp);
}

// The slider is 1-based, so value 1 is index 0. Only moves from outside the refresh arrive here,
// since the refresh blocks the slider's signals.
void BagPage::onNaviFrameSliderValueChanged(int value) {
  _goToFrame(value - 1, true);
}

void BagPage::onGoToPreviousFrameButtonClicked() {
  _goToFrame(_dataCenter->currentNaviFrameIndex - 1, true);
}

void BagPage::onGoToNextFrameButtonClicked() {
  _goToFrame(_dataCenter->currentNaviFrameIndex + 1, true);
}

void BagPage::onGoToFrameButtonClicked() {
  bool ok = false;
  const int number = _ui->frameIndexEdit->text().toInt(&ok, 10);
  // Empty text and numbers too large for an int both clear ok. A number past the last frame passes
  // here and is refused in _goToFrame: with 120 frames, 121 becomes index 120.
  if (!ok) {
    return;
  }
  // Frame numbers start at 1; refusing the rest here also keeps the
  // subtraction below clear of the int range's edge.
  if (number < 1) {
    return;
  }
  _goToFrame(number - 1, true);
}

void BagPage::onGoToEndFrameButtonClicked() {
  if (!_dataCenter->bagMaps) {
    return;
  }
  // An open bag with no frames gives index -1, which _goToFrame refuses.
  _goToFrame(_frameCount() - 1, true);
}

void BagPage::onGoToBeginFrameButtonClicked() {
  _goToFrame(0, true);
}

// Leaves the icon alone: it changes when the player reports its new state through
// playingStateChanged.
void BagPage::onFramePlayButtonClicked() {
  FramePlayer* player = _dataCenter->framePlayer;
  if (player->playing()) {
    player->stop();
  } else {
    player->start(FrameKind::navi);
  }
}

void BagPage::onCurrentNaviFrameIndexChanged() {
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  const int count = _frameCount();
  const int current = _dataCenter->currentNaviFrameIndex;

  _frameIndexValidator->setRange(1, count);
  // With 5 frames, index 0 enables only the forward side, index 4 only the backward side, and
  // index -1 the forward side, whose next step leads to index 0. With no frames both stay off.
  const bool canGoBack = count >= 1 && current >= 1;
  const bool canGoOn = count >= 1 && current + 1 < count;
  _ui->goToBeginFrameButton->setEnabled(canGoBack);
  _ui->goToPreviousFrameButton->setEnabled(canGoBack);
  _ui->framePlayButton->setEnabled(canGoOn);
  _ui->goToNextFrameButton->setEnabled(canGoOn);
  _ui->goToEndFrameButton->setEnabled(canGoOn);
#ifdef Q_OS_WIN
  _ui->startRqtBagButton->setEnabled(false);
#else
  _ui->startRqtBagButton->setEnabled(bool(bag));
#endif
  _ui->moreActionButton->setEnabled(bool(bag));
  _ui->frameCountLabel->setText(tr("/%1").arg(count));

  NearbyRobotCenter* robots = _dataCenter->nearbyRobotCenter;
  // Also covers the missing bag, whose count is 0, so below this branch the bag is set and the
  // index valid.
  if (current < 0 || current >= count) {
    _ui->frameIndexEdit->setText(QStringLiteral("N/A"));
    _ui->frameIndexEdit->setEnabled(false);
    _ui->goToFrameButton->setEnabled(false);
    _ui->frameSnapshotButton->setEnabled(false);
    _ui->naviFrameSlider->setEnabled(false);
    _fieldTreeWidgetLogic->showFrame(nullptr, bag.get());
    robots->setCurrentMapUid(nullptr);
    robots->setV2xRobots(nullptr);
    return;
  }

  _ui->frameIndexEdit->setText(QString::number(current + 1));
  _ui->frameIndexEdit->setEnabled(true);
  _ui->goToFrameButton->setEnabled(true);
  _ui->frameSnapshotButton->setEnabled(true);
  {
    // setRange can clamp the value and setValue changes it; either would emit valueChanged and
    // come back through _goToFrame with stopPlayer set, ending playback at its first tick. A
    // slider at 40 given a 10-frame bag would also jump to index 9.
    const QSignalBlocker blocker(_ui->naviFrameSlider);
    _ui->naviFrameSlider->setRange(1, count);
    _ui->naviFrameSlider->setValue(current + 1);
  }
  _ui->naviFrameSlider->setEnabled(true);

  const quor::NaviFrame frame = bag->naviFrames().frame(size_t(current));
  _fieldTreeWidgetLogic->showFrame(&frame, bag.get());
  robots->setCurrentMapUid(frame.mapInfo.get());
  robots->setV2xRobots(frame.v2xRobots);
  robots->setNearbyRobotFootprints(frame.nearbyRobotFootprints);
}

void BagPage::onFramePlayerPlayingStateChanged(bool playing) {
  // The icon shows what the next click does: pause while playing, play while stopped.
  _ui->framePlayButton->setIcon(
      resourceIcon(playing ? ":/icons/icons/browse/pause.png" : ":/icons/icons/browse/play.png"));
}

void BagPage::onFramePlayerFrameIndexChanged(int index, FrameKind kind) {
  if (kind != FrameKind::navi) {
    return;
  }
  // Passes false because the move comes from the player itself; stopping it here would end
  // playback after one frame.
  _goToFrame(index, false);
}

void BagPage::onDwaPathTreeWidgetItemSelected(QTreeWidgetItem* item) {
  // Ignores null, detached items and items of another tree, as only an item of this page's tree
  // can become its current one.
  if (item == nullptr || item->treeWidget() != _ui->fieldTreeWidget) {
    return;
  }
  _ui->fieldTreeWidget->setCurrentItem(item);
}
