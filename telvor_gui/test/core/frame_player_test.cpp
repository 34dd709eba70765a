/*
 * Plays bags with a hand-moved clock and hand-fired ticks, so no test waits for real time. A tick
 * adds the time elapsed since start() to the stamp of the frame that was current then, looks up
 * the frame for that bag time and announces its index if it is not the current one. The player
 * does not move the model: the listener has to set the new index, and the tests play that part.
 * The last test checks the frame adaptor, which gives counts, stamps and lookups for one kind of
 * frame.
 */
#include "core/frame_player.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/frame_adaptor.h"
#include "core/model_test_bags.h"
#include "support/built_file.h"
#include "support/qt/scripted_prompter.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"

namespace {

using telvor_test::ModelBagContent;
using telvor_test::ScriptedPrompter;

const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");

// A steady clock the test moves by hand.
struct ManualClock {
  // The start value is arbitrary, since only the time elapsed since start() enters the bag time.
  ros::SteadyTime now{1000, 0};
  void advance(double seconds) { now = now + ros::WallDuration(seconds); }
};

// Each test gets its own model with a five-frame bag loaded and frame 0 current. The player
// belongs to the model, so the fixture only borrows the pointer. The prompter is declared before
// the model and therefore outlives it.
class FramePlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Navigation frames at 2, 2.5, 3, 4, 6 s; lidar frames at 1.5, 2.2, 5 s.
    ModelBagContent content;
    // The pose at 1 s, earlier than the first scan, yields no frame, so six poses give five
    // frames.
    content.trackedPoses = {{1, 0, 0, 0}, {2, 1, 0, 0}, {2.5, 2, 0, 0},
                            {3, 3, 0, 0}, {4, 4, 0, 0}, {6, 5, 0, 0}};
    content.scanTimes = {1.5, 2.2, 5};
    bag = telvor_test::writeModelBag("R1_play.bag", content);
    ASSERT_TRUE(bag);
    ASSERT_EQ(bag->naviFrames().size(), 5u);
    model.setBagMaps(bag);
    player = model.framePlayer;
    player->setSteadyClock([this] { return clock.now; });
  }
  // The slot is called by its name as text, so renaming it shows up here at run time and not when
  // compiling. No event loop is needed.
  void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(player, "_onTimerTimeout")); }

  ScriptedPrompter prompter;
  DataCenter model{kLibraryPath};
  sp<quor::BagMaps> bag;
  FramePlayer* player = nullptr;
  ManualClock clock;
};

TEST_F(FramePlayerTest, BagTimeRunsWithTheClockFromTheCurrentFrame) {
  QSignalSpy states(player, &FramePlayer::playingStateChanged);
  QSignalSpy frames(player, &FramePlayer::frameIndexChanged);
  player->start(FrameKind::navi);
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(player->kind(), FrameKind::navi);
  ASSERT_EQ(states.count(), 1);
  EXPECT_EQ(states[0][0].toBool(), true);

  clock.advance(0.3);
  tick();
  EXPECT_EQ(frames.count(), 0) << "2.3 s still belongs to frame 0";

  // A late tick maps the whole elapsed time: 2 s + 1.0 s is frame 2
  // (stamp 3), skipping frame 1.
  clock.advance(0.7);
  tick();
  ASSERT_EQ(frames.count(), 1);
  EXPECT_EQ(frames[0][0].toInt(), 2);
  EXPECT_EQ(frames[0][1].value<FrameKind>(), FrameKind::navi);

  // The page did not move the model: the same frame is announced again.
  tick();
  ASSERT_EQ(frames.count(), 2);
  EXPECT_EQ(frames[1][0].toInt(), 2);

  // Once the page follows, nothing is announced until the next frame's time.
  model.setCurrentNaviFrameIndex(2);
  tick();
  EXPECT_EQ(frames.count(), 2);
  // Two seconds after the start the bag time is 2 s + 2 s = 4 s, the stamp of frame 3.
  clock.advance(1.0);
  tick();
  ASSERT_EQ(frames.count(), 3);
  EXPECT_EQ(frames[2][0].toInt(), 3);

  // With the last frame current the next tick stops the player.
  model.setCurrentNaviFrameIndex(4);
  tick();
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->kind(), FrameKind::none);
  ASSERT_EQ(states.count(), 2);
  EXPECT_EQ(states[1][0].toBool(), false);
  tick();
  EXPECT_EQ(frames.count(), 3);
}

TEST_F(FramePlayerTest, ATickWhileTheWindowWorksIsSkippedAndTheNextCatchesUp) {
  QSignalSpy frames(player, &FramePlayer::frameIndexChanged);
  player->start(FrameKind::navi);
  clock.advance(1.0);
  {
    // The busy state lasts as long as this object, so the closing brace must come before the next
    // tick.
    const BusyScope busy;
    tick();
    EXPECT_EQ(frames.count(), 0) << "a step in progress is not stepped over";
  }
  // The skipped tick does not shift the starting point: both seconds count.
  clock.advance(1.0);
  tick();
  ASSERT_EQ(frames.count(), 1);
  EXPECT_EQ(frames[0][0].toInt(), 3) << "2 s + 2 s is frame 3 (stamp 4)";
  EXPECT_TRUE(player->playing());
}

TEST_F(FramePlayerTest, StartingTwiceOrWithoutACurrentFrameChangesNothing) {
  QSignalSpy states(player, &FramePlayer::playingStateChanged);
  player->start(FrameKind::lidar);
  player->start(FrameKind::navi);
  EXPECT_EQ(player->kind(), FrameKind::lidar) << "starting while playing keeps the kind";
  EXPECT_EQ(states.count(), 1);

  clock.advance(0.75);  // 1.5 s + 0.75 s: lidar frame 1 (2.2 s)
  QSignalSpy frames(player, &FramePlayer::frameIndexChanged);
  tick();
  ASSERT_EQ(frames.count(), 1);
  EXPECT_EQ(frames[0][0].toInt(), 1);
  EXPECT_EQ(frames[0][1].value<FrameKind>(), FrameKind::lidar);

  player->stop();
  // The second stop must not signal again: one start and one stop make two signals.
  player->stop();
  EXPECT_EQ(states.count(), 2);

  // A bag without navigation frames has no current navigation frame.
  ModelBagContent lidarOnly;
  lidarOnly.scanTimes = {1, 2};
  model.setBagMaps(telvor_test::writeModelBag("lidar.bag", lidarOnly));
  player->start(FrameKind::navi);
  EXPECT_FALSE(player->playing());
  // Neither number is a kind that can be played.
  for (int kind : {0, 3}) {
    player->start(FrameKind(kind));
    EXPECT_FALSE(player->playing());
  }
  EXPECT_EQ(states.count(), 2);
}

TEST_F(FramePlayerTest, AnotherBagOrASeekStopsThePlayer) {
  QSignalSpy states(player, &FramePlayer::playingStateChanged);
  player->start(FrameKind::navi);
  model.setStaticMap(nullptr, nullptr, nullptr);
  EXPECT_TRUE(player->playing()) << "the player notices on its next tick";
  tick();
  EXPECT_FALSE(player->playing());

  model.setBagMaps(bag);
  player->start(FrameKind::navi);
  // The same file name but a new object: the player must not take it for the bag it started with.
  model.setBagMaps(telvor_test::writeModelBag("R1_play.bag", {}));
  tick();
  EXPECT_FALSE(player->playing()) << "another bag object";

  model.setBagMaps(bag);
  player->start(FrameKind::navi);
  EXPECT_TRUE(player->playing());
  // A seek stops the player at once, without a tick, and frame 3 is the one stamped 4 s.
  model.seekToTime(ros::Time(4));
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(model.currentNaviFrameIndex, 3);
  // Three starts and three stops, each signalled once.
  EXPECT_EQ(states.count(), 6);
}

TEST_F(FramePlayerTest, BagTimeStopsAtTheLastStampRosTimeCanHold) {
  // Frames 4 s and 2 s before the end of ros::Time's unsigned 32-bit
  // seconds: ten seconds of playing reach past it, where ros::Time's own
  // addition throws and a wrapped sum would land near zero.
  constexpr double kLastSecond = 4294967295.0;
  ModelBagContent content;
  // The first pose again yields no frame. Navigation starts 4 s before the end, so ten seconds of
  // playing would land 6 s beyond it; lidar starts 5 s before and would land 5 s beyond.
  content.trackedPoses = {
      {kLastSecond - 6, 0, 0, 0}, {kLastSecond - 4, 1, 0, 0}, {kLastSecond - 2, 2, 0, 0}};
  content.scanTimes = {kLastSecond - 5, kLastSecond - 1};
  sp<quor::BagMaps> late = telvor_test::writeModelBag("R1_late.bag", content);
  ASSERT_TRUE(late);
  ASSERT_EQ(late->naviFrames().size(), 2u);
  model.setBagMaps(late);

  for (FrameKind kind : {FrameKind::navi, FrameKind::lidar}) {
    SCOPED_TRACE(int(kind));
    // The clock keeps running from one kind to the next, as start() takes its present reading as
    // the base; only the spy has to be new for the count to begin at zero.
    QSignalSpy frames(player, &FramePlayer::frameIndexChanged);
    player->start(kind);
    ASSERT_TRUE(player->playing());
    clock.advance(1.0);
    tick();
    EXPECT_EQ(frames.count(), 0) << "one second on is still the first frame";
    clock.advance(9.0);
    tick();
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames[0][0].toInt(), 1) << "the last frame, not the first";
    player->stop();
  }
}

TEST(FrameAdaptor, MadeForTheCurrentBagAndAKnownKindOnly) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  EXPECT_FALSE(makeFrameAdaptor(FrameKind::navi, nullptr));
  EXPECT_FALSE(makeFrameAdaptor(FrameKind::navi, &model)) << "no bag";

  ModelBagContent content;
  content.trackedPoses = {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}};
  content.scanTimes = {1.5};
  sp<quor::BagMaps> bag = telvor_test::writeModelBag("R1_adapt.bag", content);
  model.setBagMaps(bag);
  for (int kind : {0, 3, -1}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(makeFrameAdaptor(FrameKind(kind), &model));
  }
  sp<FrameAdaptor> navi = makeFrameAdaptor(FrameKind::navi, &model);
  sp<FrameAdaptor> lidar = makeFrameAdaptor(FrameKind::lidar, &model);
  ASSERT_TRUE(navi);
  ASSERT_TRUE(lidar);
  EXPECT_EQ(navi->count(), 2);
  EXPECT_EQ(lidar->count(), 1);
  // A marker value: a refused index must leave the output as it was.
  ros::Time stamp(77, 0);
  EXPECT_FALSE(navi->stampAt(2, &stamp));
  EXPECT_FALSE(navi->stampAt(-1, &stamp));
  EXPECT_EQ(stamp, ros::Time(77, 0));
  EXPECT_TRUE(navi->stampAt(1, &stamp));
  EXPECT_EQ(stamp, ros::Time(3, 0));
  // A time before the first frame (2 s) gives frame 0. Otherwise it is the last frame not later
  // than the time, so 2.9 s is still frame 0 and exactly 3 s is frame 1.
  EXPECT_EQ(navi->indexAt(ros::Time(0.5)), 0);
  EXPECT_EQ(navi->indexAt(ros::Time(2.9)), 0);
  EXPECT_EQ(navi->indexAt(ros::Time(3)), 1);

  // The adaptor keeps its bag; only the current index follows the model.
  model.setStaticMap(nullptr, nullptr, nullptr);
  EXPECT_EQ(navi->count(), 2);
  EXPECT_EQ(navi->currentIndex(), -1);
  // The local pointer and the two adaptors hold the bag; the model has let go of it.
  EXPECT_EQ(bag->strongCount(), 3);
}

}  // namespace
