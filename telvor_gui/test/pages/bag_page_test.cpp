// The bag page on a real model: bags written by the test and loaded, the
// page stepping, jumping and playing through their navigation frames, and
// the bag tools writing their files.

#include "pages/bag_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QIntValidator>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <iterator>
#include <list>

#include <quor_msgs/nearby_robot_footprints.h>

#include "core/nearby_robot_center.h"
#include "data/kivo_data.h"
#include "dialogs/icon_resources.h"
#include "pages/bag_page_fixture.h"
#include "support/static_map_files.h"
#include "tools/navi_frame.h"
#include "tools/static_map_loader.h"
#include "tools/time_text.h"
#include "v2x/robot_trend.h"

namespace {

using bag_page_test::BagPageTest;
using bag_page_test::PageBag;
using bag_page_test::posesBag;

// What an icon draws, to compare icons by their pictures.
QImage iconImage(const QIcon& icon) {
  // An icon path that does not resolve gives a null image, and two null images compare equal. The
  // tests therefore assert that the expected image is not null before they compare.
  return icon.pixmap(16, 16).toImage();
}

TEST_F(BagPageTest, FormAndMenuBeforeAnyBag) {
  EXPECT_EQ(page->objectName(), "BagPage");
  EXPECT_EQ(page->windowTitle(), "Bag");
  EXPECT_EQ(page->size(), QSize(293, 629));
  const QMetaObject* meta = page->metaObject();
  QStringList slotNames;
  // Starting at methodOffset() skips the methods inherited from the base classes, so the list
  // holds what BagPage itself declares. A signal or an invokable method added to the page fails
  // the type check, and a slot that is added, renamed or moved fails the list below.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    EXPECT_EQ(meta->method(i).methodType(), QMetaMethod::Slot);
    slotNames << QString::fromLatin1(meta->method(i).methodSignature());
  }
  EXPECT_EQ(slotNames, (QStringList{"onNaviFrameSliderValueChanged(int)",
                                    "onGoToPreviousFrameButtonClicked()",
                                    "onGoToNextFrameButtonClicked()",
                                    "onGoToFrameButtonClicked()",
                                    "onGoToEndFrameButtonClicked()",
                                    "onGoToBeginFrameButtonClicked()",
                                    "onFrameSnapshotButtonClicked()",
                                    "onFramePlayButtonClicked()",
                                    "onStartRqtBagButtonClicked()",
                                    "onShowInfoActionTriggered()",
                                    "onDumpRosOutActionTriggered()",
                                    "onShowMoveTaskListActionTriggered()",
                                    "onShowV2xInboundMessageListActionTriggered()",
                                    "onShowV2xOutboundMessageListActionTriggered()",
                                    "onShowViewportBlockedPeriodActionTriggered()",
                                    "onShowLowResCostmapOriginDriftActionTriggered()",
                                    "onCurrentNaviFrameIndexChanged()",
                                    "onFramePlayerPlayingStateChanged(bool)",
                                    "onFramePlayerFrameIndexChanged(int,FrameKind)",
                                    "onDwaPathTreeWidgetItemSelected(QTreeWidgetItem*)"}));
  EXPECT_EQ(child<QGroupBox>("groupBox")->title(), "Navi Frames");
  EXPECT_EQ(child<QPushButton>("goToFrameButton")->text(), "Go to");
  QTreeWidgetItem* header = child<QTreeWidget>("fieldTreeWidget")->headerItem();
  EXPECT_EQ(header->text(0), "Field");
  EXPECT_EQ(header->text(1), "Value");

  EXPECT_EQ(countText(), "/0");
  EXPECT_EQ(indexEdit()->text(), "");
  EXPECT_FALSE(indexEdit()->isEnabled());
  EXPECT_FALSE(child<QPushButton>("goToFrameButton")->isEnabled());
  EXPECT_EQ(navigationState(), "00000");
  for (const char* name : {"startRqtBagButton", "frameSnapshotButton", "moreActionButton"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(button(name)->isEnabled());
  }
  // The slider starts enabled, unlike the other controls. Once a bag without navigation frames or
  // a static map has been loaded it is disabled, as the test after next checks.
  EXPECT_TRUE(slider()->isEnabled());
  EXPECT_EQ(slider()->orientation(), Qt::Horizontal);
  EXPECT_EQ(button("moreActionButton")->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(button("moreActionButton")->menu(), page->moreActionsMenu());

  // The tool buttons, left to right: tool tip, auto-repeat, icon.
  struct Tool {
    const char* name;
    const char* toolTip;
    bool autoRepeat;
    const char* icon;  // null: none
  };
  const Tool tools[] = {
      {"goToBeginFrameButton", "Go to begin", false, ":/icons/icons/browse/go_to_begin.png"},
      {"goToPreviousFrameButton", "Go to previous", true, ":/icons/icons/browse/previous.png"},
      {"framePlayButton", "Play/Pause", false, ":/icons/icons/browse/play.png"},
      {"goToNextFrameButton", "Go to next", true, ":/icons/icons/browse/next.png"},
      {"goToEndFrameButton", "Go to end", false, ":/icons/icons/browse/go_to_end.png"},
      {"startRqtBagButton", "Open with rqt_bag", false, ":/icons/icons/timeline_marker.png"},
      {"frameSnapshotButton", "Save snapshot", false, ":/icons/icons/snapshot.png"},
      {"moreActionButton", "Move actions", false, nullptr},
  };
  // Runs before the ":/icons" paths below are drawn for comparison.
  loadIconResources();
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    QToolButton* toolButton = button(tool.name);
    // child() reports a missing widget with EXPECT, which does not stop the test, so this
    // assertion keeps the lines below from using a null pointer.
    ASSERT_NE(toolButton, nullptr);
    EXPECT_EQ(toolButton->toolTip(), tool.toolTip);
    EXPECT_EQ(toolButton->text(), "");
    EXPECT_EQ(toolButton->autoRepeat(), tool.autoRepeat);
    if (tool.icon == nullptr) {
      EXPECT_TRUE(toolButton->icon().isNull());
    } else {
      const QImage expected = iconImage(QIcon(tool.icon));
      ASSERT_FALSE(expected.isNull());
      EXPECT_EQ(iconImage(toolButton->icon()), expected);
    }
  }

  // The more-actions entries in order; only the first two have icons.
  struct Entry {
    const char* text;
    const char* icon;  // null: none
  };
  const Entry entries[] = {
      {"Show bag info...", ":/icons/icons/information.png"},
      {"Dump /rosout log...", ":/icons/icons/file_extension_log.png"},
      {"Show move task list...", nullptr},
      {"Show V2X inbound message list...", nullptr},
      {"Show V2X outbound message list...", nullptr},
      {"Show viewport blocked period...", nullptr},
      {"Show low-res costmap origin and drift...", nullptr},
  };
  const QList<QAction*> actions = page->moreActionsMenu()->actions();
  // The loop indexes entries by the menu's own count, so a longer menu would read past the table
  // without this check.
  ASSERT_EQ(actions.size(), int(std::size(entries)));
  for (int i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(entries[i].text);
    EXPECT_EQ(actions[i]->text(), entries[i].text);
    if (entries[i].icon == nullptr) {
      EXPECT_TRUE(actions[i]->icon().isNull());
    } else {
      const QImage expected = iconImage(QIcon(entries[i].icon));
      ASSERT_FALSE(expected.isNull());
      EXPECT_EQ(iconImage(actions[i]->icon()), expected);
    }
  }

  // Without a bag nothing moves and no tool asks anything.
  slider()->setValue(5);
  // The index counts from 0, and -1 stands for no current frame.
  EXPECT_EQ(model.currentNaviFrameIndex, -1);
  for (QAction* action : page->moreActionsMenu()->actions()) {
    action->trigger();
  }
  // These slots are called directly because click() does nothing on a disabled button. That way
  // the test shows that the slots themselves cope with having no bag.
  page->onFrameSnapshotButtonClicked();
  page->onStartRqtBagButtonClicked();
  page->onGoToEndFrameButtonClicked();
  EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(BagPageTest, SteppingAndJumpingMoveBothFrameIndices) {
  // Frames at 1 ... 5 s, lidar frames at 0.5, 2.5 and 4.5 s.
  sp<quor::BagMaps> bag = posesBag(5).scan(0.5).scan(2.5).scan(4.5).write("R3_steps.bag");
  ASSERT_TRUE(bag);
  ASSERT_EQ(bag->naviFrames().size(), 5u);
  ASSERT_EQ(bag->naviFrames().frame(2).stamp, PageBag::at(3));
  model.setBagMaps(bag);
  EXPECT_EQ(countText(), "/5");
  EXPECT_EQ(indexEdit()->text(), "1");
  // The page counts frames from 1 while the model counts from 0, so five frames give the range 1
  // to 5. The validator limits typing by key, but setText() bypasses it, so the out-of-range steps
  // below still reach the page's own check.
  const auto* validator = qobject_cast<const QIntValidator*>(indexEdit()->validator());
  ASSERT_NE(validator, nullptr);
  EXPECT_EQ(validator->bottom(), 1);
  EXPECT_EQ(validator->top(), 5);
  EXPECT_EQ(navigationState(), "00111");
  EXPECT_TRUE(button("moreActionButton")->isEnabled());
  EXPECT_TRUE(button("frameSnapshotButton")->isEnabled());
  EXPECT_TRUE(button("startRqtBagButton")->isEnabled());

  QSignalSpy naviChanges(&model, &DataCenter::currentNaviFrameIndexChanged);
  // The expected lidar frame is the last one at or before the navigation frame, not the nearest.
  // Navigation index 3 is at 4 s: the scan at 4.5 s is closer, but the one at 2.5 s, index 1, is
  // expected. Likewise index 1 at 2 s goes with the scan at 0.5 s, index 0.
  struct Step {
    const char* what;
    std::function<void()> act;
    int naviIndex;   // expected afterwards
    int lidarIndex;  // expected afterwards
  };
  // The steps run in order, and each starts where the one before it ended. The two steps past an
  // end call the slot, as the button is disabled there. The rejected entries must leave both
  // indices alone; -2147483648 is the smallest int, so subtracting 1 to get an index before
  // checking the range would overflow.
  const std::vector<Step> steps = {
      {"next", [&] { button("goToNextFrameButton")->click(); }, 1, 0},
      {"end", [&] { button("goToEndFrameButton")->click(); }, 4, 2},
      {"next at the end", [&] { page->onGoToNextFrameButtonClicked(); }, 4, 2},
      {"previous", [&] { button("goToPreviousFrameButton")->click(); }, 3, 1},
      {"begin", [&] { button("goToBeginFrameButton")->click(); }, 0, 0},
      {"previous at the start", [&] { page->onGoToPreviousFrameButtonClicked(); }, 0, 0},
      {"typed 5", [&] { typeFrameNumber("5"); }, 4, 2},
      {"typed 3 with Return",
       [&] {
         // Return emits returnPressed only when the validator accepts the text, so this step needs
         // a number from 1 to 5.
         indexEdit()->setText("3");
         QTest::keyClick(indexEdit(), Qt::Key_Return);
       },
       2, 1},
      {"typed 6", [&] { typeFrameNumber("6"); }, 2, 1},
      {"typed 0", [&] { typeFrameNumber("0"); }, 2, 1},
      {"typed -2147483648", [&] { typeFrameNumber("-2147483648"); }, 2, 1},
      {"typed text", [&] { typeFrameNumber("x2"); }, 2, 1},
      {"slider at 2", [&] { slider()->setValue(2); }, 1, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Taken before the step, to tell a real move, which must signal exactly once, from a step that
    // stays put, which must not signal at all.
    const int before = model.currentNaviFrameIndex;
    naviChanges.clear();
    step.act();
    EXPECT_EQ(model.currentNaviFrameIndex, step.naviIndex);
    EXPECT_EQ(model.currentLidarFrameIndex, step.lidarIndex);
    // The refresh moves the slider without asking for a second change.
    EXPECT_EQ(naviChanges.count(), before == step.naviIndex ? 0 : 1);
    // After a rejected entry the field may still hold the rejected text, so its content is checked
    // only when the frame changed. The slider and the field tree are checked after each step.
    if (before != step.naviIndex) {
      EXPECT_EQ(indexEdit()->text(), QString::number(step.naviIndex + 1));
    }
    EXPECT_EQ(slider()->value(), step.naviIndex + 1);
    EXPECT_EQ(slider()->maximum(), 5);
    // The field tree shows the frame the page moved to.
    EXPECT_EQ(fieldValue("Abs. stamp"), quor::formatStamp(PageBag::at(step.naviIndex + 1)));
  }

  // At the first frame only begin and previous are off, at the last play,
  // next and end.
  page->onGoToBeginFrameButtonClicked();
  EXPECT_EQ(navigationState(), "00111");
  page->onGoToNextFrameButtonClicked();
  EXPECT_EQ(navigationState(), "11111");
  page->onGoToEndFrameButtonClicked();
  EXPECT_EQ(navigationState(), "11000");
}

TEST_F(BagPageTest, OneFrameNoFramesAndAStaticMap) {
  // The only frame is both first and last, so the buttons disabled at either end are disabled
  // together: "00111" and "11000" leave "00000". Going to a typed number stays possible.
  model.setBagMaps(posesBag(1).write("one.bag"));
  EXPECT_EQ(countText(), "/1");
  EXPECT_EQ(indexEdit()->text(), "1");
  EXPECT_EQ(navigationState(), "00000");
  EXPECT_TRUE(child<QPushButton>("goToFrameButton")->isEnabled());

  // A bag with only a lidar scan has no navigation frame but is open.
  model.setBagMaps(PageBag().scan(1).scan(2).write("lidar_only.bag"));
  ASSERT_TRUE(model.bagMaps);
  EXPECT_EQ(countText(), "/0");
  // An open bag without frames shows "N/A", while the field is empty before any bag has been
  // loaded.
  EXPECT_EQ(indexEdit()->text(), "N/A");
  EXPECT_FALSE(indexEdit()->isEnabled());
  EXPECT_EQ(navigationState(), "00000");
  EXPECT_FALSE(child<QPushButton>("goToFrameButton")->isEnabled());
  EXPECT_FALSE(button("frameSnapshotButton")->isEnabled());
  EXPECT_FALSE(slider()->isEnabled());
  // These two work on the bag as a whole and stay enabled, while the snapshot needs a current
  // frame and is off.
  EXPECT_TRUE(button("moreActionButton")->isEnabled());
  EXPECT_TRUE(button("startRqtBagButton")->isEnabled());
  EXPECT_EQ(fieldValue("Abs. stamp"), "N/A");
  page->onGoToBeginFrameButtonClicked();
  page->onGoToEndFrameButtonClicked();
  EXPECT_EQ(model.currentNaviFrameIndex, -1);

  // A static map drops the bag: every control is off, the slider too.
  model.setBagMaps(posesBag(3).write("three.bag"));
  telvor_test::writeGreyPng("room.png", 4, 4, std::vector<uint8_t>(16, 254));
  telvor_test::writeTextFile("room.json",
                             R"({"image": "room.png", "resolution": 0.05, "origin": [0, 0, 0], )"
                             R"("occupied_thresh": 65, "free_thresh": 196})");
  quor::StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("room.json"));
  model.setStaticMap(loader.mapMsg, loader.mapInfoMsg, loader.rawMapMsg);
  EXPECT_EQ(countText(), "/0");
  EXPECT_EQ(indexEdit()->text(), "N/A");
  EXPECT_EQ(navigationState(), "00000");
  for (const char* name : {"startRqtBagButton", "frameSnapshotButton", "moreActionButton"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(button(name)->isEnabled());
  }
  EXPECT_FALSE(slider()->isEnabled());
  EXPECT_FALSE(child<QPushButton>("goToFrameButton")->isEnabled());
}

TEST_F(BagPageTest, PlayingFollowsTheClockAndManualStepsStopIt) {
  // Six frames at 1 to 6 s, with indices 0 to 5.
  model.setBagMaps(posesBag(6).write("R3_play.bag"));
  FramePlayer* player = model.framePlayer;
  QSignalSpy states(player, &FramePlayer::playingStateChanged);

  loadIconResources();
  const QImage play = iconImage(QIcon(":/icons/icons/browse/play.png"));
  const QImage pause = iconImage(QIcon(":/icons/icons/browse/pause.png"));
  // If the two pictures were missing or equal, the icon checks below would pass whatever the
  // button showed.
  ASSERT_FALSE(play.isNull() || pause.isNull() || play == pause);

  button("framePlayButton")->click();
  ASSERT_TRUE(player->playing());
  EXPECT_EQ(player->kind(), FrameKind::navi);
  EXPECT_EQ(iconImage(button("framePlayButton")->icon()), pause);

  // The player's own frame changes move the page and keep it playing.
  clock.advance(2.2);
  tick();
  EXPECT_EQ(model.currentNaviFrameIndex, 2);
  EXPECT_EQ(indexEdit()->text(), "3");
  EXPECT_TRUE(player->playing());

  // Lidar frames from the player are the lidar page's business.
  emit player->frameIndexChanged(4, FrameKind::lidar);
  EXPECT_EQ(model.currentNaviFrameIndex, 2);

  // A manual step stops the player (each control: the test below).
  button("goToNextFrameButton")->click();
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(model.currentNaviFrameIndex, 3);
  EXPECT_EQ(iconImage(button("framePlayButton")->icon()), play);

  // The button toggles; playing ends by itself at the last frame.
  button("framePlayButton")->click();
  EXPECT_TRUE(player->playing());
  button("framePlayButton")->click();
  EXPECT_FALSE(player->playing());
  // Playing resumes at index 3, the frame at 4 s. Ten seconds more run far past the last frame at
  // 6 s, so the first tick stops at index 5, and after the second the player must have stopped.
  button("framePlayButton")->click();
  clock.advance(10);
  tick();
  EXPECT_EQ(model.currentNaviFrameIndex, 5);
  EXPECT_EQ(navigationState(), "11000");
  tick();
  EXPECT_FALSE(player->playing());
  // Three starts and three stops: play, the manual step, play, pause, play, and the end of the
  // frames. The last change recorded must be a stop.
  ASSERT_EQ(states.count(), 6);
  EXPECT_EQ(states[5][0].toBool(), false);
}

TEST_F(BagPageTest, EveryManualStepStopsThePlayerBeforeItMoves) {
  model.setBagMaps(posesBag(6).write("R3_stop.bag"));
  FramePlayer* player = model.framePlayer;
  struct Control {
    const char* what;
    std::function<void()> act;
    // No target equals the starting index 2, since a control that did not move the frame would not
    // emit the signal the probe waits for.
    int naviIndex;  // from index 2
  };
  const std::vector<Control> controls = {
      {"begin", [&] { button("goToBeginFrameButton")->click(); }, 0},
      {"previous", [&] { button("goToPreviousFrameButton")->click(); }, 1},
      {"next", [&] { button("goToNextFrameButton")->click(); }, 3},
      {"end", [&] { button("goToEndFrameButton")->click(); }, 5},
      {"typed 5", [&] { typeFrameNumber("5"); }, 4},
      {"slider at 2", [&] { slider()->setValue(2); }, 1},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.what);
    // Puts each pass back at index 2, wherever the control before it ended.
    typeFrameNumber("3");
    button("framePlayButton")->click();
    ASSERT_TRUE(player->playing());
    // Starts as true so that a control that never signals a move fails the check below, just like
    // one that moves before it stops the player.
    bool playingWhenMoved = true;
    // The lambda runs inside the signal's emission, so it sees the player's state at the moment of
    // the move. Checking after the control returns could not tell which came first.
    const QMetaObject::Connection probe =
        QObject::connect(&model, &DataCenter::currentNaviFrameIndexChanged,
                         [&] { playingWhenMoved = player->playing(); });
    control.act();
    // The lambda refers to playingWhenMoved, which ends with this pass. Left connected, it would
    // write to a dead variable when the next pass types its frame number.
    QObject::disconnect(probe);
    EXPECT_EQ(model.currentNaviFrameIndex, control.naviIndex);
    EXPECT_FALSE(playingWhenMoved);
    EXPECT_FALSE(player->playing());
  }
}

std::vector<uint8_t> trendPayload(const char* uid) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->active = true;
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(trend->setUid(uid));
  EXPECT_TRUE(trend->setMapUid("m1"));
  // The test below gives footprintsBody the same digest, so the robot and the outline message name
  // the same footprint.
  EXPECT_TRUE(trend->setFootprintDigest("0badf00d"));
  trend->radius = 0.4f;
  trend->trend = {{1.0f, 2.0f}};
  // A failed encode gives a null pointer, which is turned into an empty payload instead of being
  // dereferenced.
  sp<KivoData> data = trend->encode();
  return data ? std::vector<uint8_t>(data->bytes(), data->bytes() + data->length())
              : std::vector<uint8_t>();
}

// quor_msgs/NearbyRobotFootprints with one outline: a triangle.
std::vector<uint8_t> footprintsBody(const std::string& digest) {
  telvor_test::WireWriter w;
  // One outline: its digest, then 6 floats, which are the x and y of three corners in turn. The
  // count is of floats, not of points.
  w.count(1).string(digest).count(6);
  for (float value : {-0.5f, -0.25f, 0.5f, -0.25f, 0.0f, 0.75f}) {
    w.f32(value);
  }
  return w.data();
}

TEST_F(BagPageTest, NearbyRobotsFollowTheFramesV2xRobots) {
  // Frames at 1 (no robot), 2.5 (robot heard at 2 s, its outline at
  // 2.2 s) and 30 s (forgotten).
  sp<quor::BagMaps> bag = PageBag()
                              .pose(0)
                              .pose(1)
                              .inbound(2, trendPayload("R8"))
                              .add(2.2, "/nearby_robot_footprints",
                                   telvor_test::layoutIdOf<quor_msgs::NearbyRobotFootprints>(),
                                   footprintsBody("0badf00d"))
                              .pose(2.5)
                              .pose(30)
                              .write("v.bag");
  ASSERT_TRUE(bag);
  std::vector<int> withRobots;
  // The steps below depend on where the robot first appears, so its index is looked up in the
  // loaded bag. The assertions that follow also make sure that the last frame has no robot, as the
  // removal check needs.
  for (size_t i = 0; i < bag->naviFrames().size(); ++i) {
    const quor::NaviFrame frame = bag->naviFrames().frame(i);
    if (frame.v2xRobots && !frame.v2xRobots->empty()) {
      withRobots.push_back(int(i));
    }
  }
  ASSERT_FALSE(withRobots.empty());
  const quor::NaviFrame last = bag->naviFrames().frame(bag->naviFrames().size() - 1);
  ASSERT_FALSE(last.v2xRobots && !last.v2xRobots->empty());

  model.setBagMaps(bag);
  // Held by reference so that the checks below see the center's list change as the page moves from
  // frame to frame.
  const std::list<sp<DisplayRobot>>& robots = model.nearbyRobotCenter->robots();
  EXPECT_TRUE(robots.empty());
  // The field takes numbers counted from 1, hence the added 1.
  typeFrameNumber(QString::number(withRobots.front() + 1));
  ASSERT_EQ(robots.size(), 1u);
  EXPECT_EQ(robots.front()->uid(), "R8");
  // The next frame's footprints message gives the robot its outline.
  ASSERT_LT(size_t(withRobots.front() + 1), bag->naviFrames().size());
  ASSERT_TRUE(bag->naviFrames().frame(size_t(withRobots.front() + 1)).nearbyRobotFootprints);
  // Before the footprints message the outline must not have three points already, or the
  // comparison after the next step would prove less.
  EXPECT_NE(robots.front()->footprint().size(), 3u);
  page->onGoToNextFrameButtonClicked();
  ASSERT_EQ(robots.size(), 1u);
  const std::vector<kivo::Point2> triangle = {{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.0f, 0.75f}};
  const std::vector<kivo::Point2>& outline = robots.front()->footprint();
  ASSERT_EQ(outline.size(), triangle.size());
  // Exact comparison works because the values are written and read as 32-bit floats. It also shows
  // that the outline stays in the robot's own coordinates and is not shifted to its position.
  for (size_t i = 0; i < triangle.size(); ++i) {
    EXPECT_EQ(outline[i].x, triangle[i].x);
    EXPECT_EQ(outline[i].y, triangle[i].y);
  }

  // A frame without V2X robots removes them.
  page->onGoToEndFrameButtonClicked();
  EXPECT_TRUE(robots.empty());

  // So does moving to no frame at all.
  typeFrameNumber(QString::number(withRobots.front() + 1));
  // The robot has to be back before the bag is closed, or the empty list afterwards would show
  // nothing.
  ASSERT_EQ(robots.size(), 1u);
  model.setBagMaps(nullptr);
  EXPECT_TRUE(robots.empty());
}

TEST_F(BagPageTest, ViewSelectionOfADwaPathRowMakesItCurrent) {
  auto* tree = child<QTreeWidget>("fieldTreeWidget");
  // The tree has its rows even without a bag. Without a fourth row, topLevelItem(3) would be null,
  // and the comparison below could pass with nothing selected.
  ASSERT_GT(tree->topLevelItemCount(), 3);
  QTreeWidgetItem* row = tree->topLevelItem(3);
  emit view.dwaPathTreeWidgetItemSelected(row);
  EXPECT_EQ(tree->currentItem(), row);

  // A row of another tree is not this page's to select.
  QTreeWidget other;
  // Built with the other tree as its parent, which owns the row and deletes it at the end of the
  // test.
  auto* stranger = new QTreeWidgetItem(&other, QStringList{"x"});
  emit view.dwaPathTreeWidgetItemSelected(stranger);
  // A null row must be ignored as well: handed on to the tree, it would clear the current row.
  emit view.dwaPathTreeWidgetItemSelected(nullptr);
  EXPECT_EQ(tree->currentItem(), row);
}

}  // namespace
