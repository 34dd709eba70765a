// The bag page on a real model: bags written by the test and loaded, the
// page stepping, jumping and playing through their navigation frames, and
// the bag tools writing their files.

#include "pages/bag_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <list>

#include "core/nearby_robot_center.h"
#include "data/kivo_data.h"
#include "dialogs/icon_resources.h"
#include "pages/bag_page_fixture.h"
#include "support/static_map_files.h"
#include "tools/navi_frame.h"
#include "tools/static_map_loader.h"
#include "v2x/robot_trend.h"

namespace {

using bag_page_test::BagPageTest;
using bag_page_test::PageBag;
using bag_page_test::posesBag;

TEST_F(BagPageTest, FormAndMenuBeforeAnyBag) {
  EXPECT_EQ(page->objectName(), "BagPage");
  EXPECT_EQ(page->windowTitle(), "Bag");
  EXPECT_EQ(page->size(), QSize(293, 629));
  const QMetaObject* meta = page->metaObject();
  EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 20);
  EXPECT_EQ(meta->method(meta->methodOffset()).methodSignature(),
            "onNaviFrameSliderValueChanged(int)");
  EXPECT_EQ(meta->method(meta->methodOffset() + 18).methodSignature(),
            "onFramePlayerFrameIndexChanged(int,FrameKind)");

  EXPECT_EQ(countText(), "/0");
  EXPECT_EQ(indexEdit()->text(), "");
  EXPECT_FALSE(indexEdit()->isEnabled());
  EXPECT_FALSE(child<QPushButton>("goToFrameButton")->isEnabled());
  EXPECT_EQ(navigationState(), "00000");
  for (const char* name : {"startRqtBagButton", "frameSnapshotButton", "moreActionButton"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(button(name)->isEnabled());
  }
  EXPECT_TRUE(slider()->isEnabled());
  EXPECT_EQ(button("moreActionButton")->toolTip(), "Move actions");
  EXPECT_EQ(button("moreActionButton")->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(button("moreActionButton")->menu(), page->moreActionsMenu());
  EXPECT_TRUE(button("goToNextFrameButton")->autoRepeat());
  EXPECT_EQ(button("startRqtBagButton")->toolTip(), "Open with rqt_bag");

  QStringList entries;
  for (const QAction* action : page->moreActionsMenu()->actions()) {
    entries << action->text();
  }
  EXPECT_EQ(
      entries,
      (QStringList{"Show bag info...", "Dump /rosout log...", "Show move task list...",
                   "Show V2X inbound message list...", "Show V2X outbound message list...",
                   "Show viewport blocked period...", "Show low-res costmap origin and drift..."}));

  // Without a bag nothing moves and no tool asks anything.
  slider()->setValue(5);
  EXPECT_EQ(model.currentNaviFrameIndex, -1);
  for (QAction* action : page->moreActionsMenu()->actions()) {
    action->trigger();
  }
  page->onFrameSnapshotButtonClicked();
  page->onStartRqtBagButtonClicked();
  page->onGoToEndFrameButtonClicked();
  EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(BagPageTest, SteppingAndJumpingMoveBothFrameIndices) {
  // Frames at 1 ... 5 s, lidar frames at 0.5, 2.5 and 4.5 s.
  sp<quor::BagMaps> bag = posesBag(5).scan(0.5).scan(2.5).scan(4.5).write("R3_steps.bag");
  ASSERT_TRUE(bag);
  ASSERT_EQ(bag->naviFrames.size(), 5u);
  ASSERT_EQ(bag->naviFrames[2].stamp, PageBag::at(3));
  model.setBagMaps(bag);
  EXPECT_EQ(countText(), "/5");
  EXPECT_EQ(indexEdit()->text(), "1");
  EXPECT_EQ(navigationState(), "00111");
  EXPECT_TRUE(button("moreActionButton")->isEnabled());
  EXPECT_TRUE(button("frameSnapshotButton")->isEnabled());
  EXPECT_TRUE(button("startRqtBagButton")->isEnabled());

  QSignalSpy naviChanges(&model, &DataCenter::currentNaviFrameIndexChanged);
  struct Step {
    const char* what;
    std::function<void()> act;
    int naviIndex;   // expected afterwards
    int lidarIndex;  // expected afterwards
  };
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
    const int before = model.currentNaviFrameIndex;
    naviChanges.clear();
    step.act();
    EXPECT_EQ(model.currentNaviFrameIndex, step.naviIndex);
    EXPECT_EQ(model.currentLidarFrameIndex, step.lidarIndex);
    // The refresh moves the slider without asking for a second change.
    EXPECT_EQ(naviChanges.count(), before == step.naviIndex ? 0 : 1);
    if (before != step.naviIndex) {
      EXPECT_EQ(indexEdit()->text(), QString::number(step.naviIndex + 1));
    }
    EXPECT_EQ(slider()->value(), step.naviIndex + 1);
    EXPECT_EQ(slider()->maximum(), 5);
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
  model.setBagMaps(posesBag(1).write("one.bag"));
  EXPECT_EQ(countText(), "/1");
  EXPECT_EQ(indexEdit()->text(), "1");
  EXPECT_EQ(navigationState(), "00000");
  EXPECT_TRUE(child<QPushButton>("goToFrameButton")->isEnabled());

  // A bag with only a lidar scan has no navigation frame but is open.
  model.setBagMaps(PageBag().scan(1).scan(2).write("lidar_only.bag"));
  ASSERT_TRUE(model.bagMaps);
  EXPECT_EQ(countText(), "/0");
  EXPECT_EQ(indexEdit()->text(), "N/A");
  EXPECT_FALSE(indexEdit()->isEnabled());
  EXPECT_EQ(navigationState(), "00000");
  EXPECT_FALSE(child<QPushButton>("goToFrameButton")->isEnabled());
  EXPECT_FALSE(button("frameSnapshotButton")->isEnabled());
  EXPECT_FALSE(slider()->isEnabled());
  EXPECT_TRUE(button("moreActionButton")->isEnabled());
  EXPECT_TRUE(button("startRqtBagButton")->isEnabled());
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
  model.setBagMaps(posesBag(6).write("R3_play.bag"));
  FramePlayer* player = model.framePlayer;
  QSignalSpy states(player, &FramePlayer::playingStateChanged);

  loadIconResources();
  const auto iconImage = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
  const QImage play = iconImage(QIcon(":/icons/icons/browse/play.png"));
  const QImage pause = iconImage(QIcon(":/icons/icons/browse/pause.png"));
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

  // A manual step stops the player before it moves.
  bool playingWhenMoved = true;
  QMetaObject::Connection probe =
      QObject::connect(&model, &DataCenter::currentNaviFrameIndexChanged,
                       [&] { playingWhenMoved = player->playing(); });
  button("goToNextFrameButton")->click();
  QObject::disconnect(probe);
  EXPECT_FALSE(playingWhenMoved);
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(model.currentNaviFrameIndex, 3);
  EXPECT_EQ(iconImage(button("framePlayButton")->icon()), play);

  // The button toggles; playing ends by itself at the last frame.
  button("framePlayButton")->click();
  EXPECT_TRUE(player->playing());
  button("framePlayButton")->click();
  EXPECT_FALSE(player->playing());
  button("framePlayButton")->click();
  clock.advance(10);
  tick();
  EXPECT_EQ(model.currentNaviFrameIndex, 5);
  EXPECT_EQ(navigationState(), "11000");
  tick();
  EXPECT_FALSE(player->playing());
  ASSERT_EQ(states.count(), 6);
  EXPECT_EQ(states[5][0].toBool(), false);
}

std::vector<uint8_t> trendPayload(const char* uid) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->active = true;
  EXPECT_TRUE(trend->setUid(uid));
  EXPECT_TRUE(trend->setMapUid("m1"));
  trend->radius = 0.4f;
  trend->trend = {{1.0f, 2.0f}};
  sp<KivoData> data = trend->encode();
  return data ? std::vector<uint8_t>(data->bytes(), data->bytes() + data->length())
              : std::vector<uint8_t>();
}

TEST_F(BagPageTest, NearbyRobotsFollowTheFramesV2xRobots) {
  // Frames at 1 (no robot), 2.5 (robot heard at 2 s) and 30 s (forgotten).
  sp<quor::BagMaps> bag =
      PageBag().pose(0).pose(1).inbound(2, trendPayload("R8")).pose(2.5).pose(30).write("v.bag");
  ASSERT_TRUE(bag);
  std::vector<int> withRobots;
  for (size_t i = 0; i < bag->naviFrames.size(); ++i) {
    if (bag->naviFrames[i].v2xRobots && !bag->naviFrames[i].v2xRobots->empty()) {
      withRobots.push_back(int(i));
    }
  }
  ASSERT_FALSE(withRobots.empty());
  ASSERT_FALSE(bag->naviFrames.back().v2xRobots && !bag->naviFrames.back().v2xRobots->empty());

  model.setBagMaps(bag);
  const std::list<sp<DisplayRobot>>& robots = model.nearbyRobotCenter->robots();
  EXPECT_TRUE(robots.empty());
  typeFrameNumber(QString::number(withRobots.front() + 1));
  ASSERT_EQ(robots.size(), 1u);
  EXPECT_EQ(robots.front()->uid(), "R8");

  // A frame without V2X robots removes them.
  page->onGoToEndFrameButtonClicked();
  EXPECT_TRUE(robots.empty());

  // So does moving to no frame at all.
  typeFrameNumber(QString::number(withRobots.front() + 1));
  ASSERT_EQ(robots.size(), 1u);
  model.setBagMaps(nullptr);
  EXPECT_TRUE(robots.empty());
}

TEST_F(BagPageTest, ViewSelectionOfADwaPathRowMakesItCurrent) {
  auto* tree = child<QTreeWidget>("fieldTreeWidget");
  ASSERT_GT(tree->topLevelItemCount(), 3);
  QTreeWidgetItem* row = tree->topLevelItem(3);
  emit view.dwaPathTreeWidgetItemSelected(row);
  EXPECT_EQ(tree->currentItem(), row);

  // A row of another tree is not this page's to select.
  QTreeWidget other;
  auto* stranger = new QTreeWidgetItem(&other, QStringList{"x"});
  emit view.dwaPathTreeWidgetItemSelected(stranger);
  emit view.dwaPathTreeWidgetItemSelected(nullptr);
  EXPECT_EQ(tree->currentItem(), row);
}

}  // namespace
