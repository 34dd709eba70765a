/*
 * Exercises DataCenter by driving its setters and seeks, then checking its fields, the maps in its
 * RouterAtlas and the exact order of its signals. Most tests that need recorded data fill a
 * ModelBagContent, let writeModelBag turn it into a loaded bag, hand that to setBagMaps and then
 * move the frame indices. SignalLog turns signals into strings so that whole sequences can be
 * compared, and TimedLargeReads counts large reads and whether a timer fired during them. A
 * ScriptedPrompter is made before the model, because a planner library that fails to load is
 * reported while the model is being constructed. The settings file, and in two tests an
 * environment variable, are state outside the model that has to be arranged around its lifetime.
 */
#include "core/data_center.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_player.h"
#include "core/model_test_bags.h"
#include "core/router_atlas.h"
#include "core/settings_file.h"
#include "costmap/costmap_2d.h"
#include "planner_api/planner_debug_info.h"
#include "polyline/kivo_polyline.h"
#include "support/built_file.h"
#include "support/large_reads_through.h"
#include "support/qt/scripted_prompter.h"
#include "support/robot_records.h"
#include "support/sized_bodies.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"
#include "tools/bag_record_source.h"
#include "tools/navi_frame.h"

#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/robot_model.h>

namespace {

using telvor_test::ModelBagContent;
using telvor_test::ScriptedPrompter;
using telvor_test::writeModelBag;

// Loading this library gives the model three routers and raises no prompt, as the first test
// checks.
const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");
// This library yields theta_star alone and writes its calls to the file named by
// TELVOR_FAKE_PLANNER_LOG, so the order of teardown can be read back once the model is gone.
const std::string kFakeFullPath = telvor_test::builtFile("fake_planner_full.so");
// π/2 rounded to float. Poses taken from a bag are expected to carry it on top of the recorded
// yaw, so 0.25 becomes about 1.82.
constexpr float kQuarterTurn = 1.5707964f;

// Every signal of one model, recorded in emission order by one object.
class SignalLog : public QObject {
 public:
  // The log is the context object of its connections, so Qt drops them when it is destroyed. A log
  // declared after the model goes first and records nothing of the model's teardown.
  explicit SignalLog(DataCenter& model) {
    // The inner lambda copies the pointer and not the text, so the name must outlive the
    // connection, as the string literals below do.
    auto note = [this](const char* name) { return [this, name] { _entries << name; }; };
    // Puts the emitted index into the entry, so a move to frame 2 reads navi(2) and a list without
    // a current frame reads navi(-1).
    auto noteIndex = [this](const char* name) {
      return [this, name](int index) { _entries << QString("%1(%2)").arg(name).arg(index); };
    };
    connect(&model, &DataCenter::startPoseChanged, this, note("startPoseChanged"));
    connect(&model, &DataCenter::endPoseChanged, this, note("endPoseChanged"));
    connect(&model, &DataCenter::secondaryStartPoseChanged, this,
            note("secondaryStartPoseChanged"));
    connect(&model, &DataCenter::referenceRouteChanged, this, note("referenceRouteChanged"));
    connect(&model, &DataCenter::routeResultChanged, this, note("routeResultChanged"));
    connect(&model, &DataCenter::routePlanningEnded, this,
            [this](const QString& text) { _entries << "routePlanningEnded:" + text; });
    connect(&model, &DataCenter::bagMapsChanged, this, note("bagMapsChanged"));
    connect(&model, &DataCenter::currentNaviFrameIndexChanged, this, noteIndex("navi"));
    connect(&model, &DataCenter::currentLidarFrameIndexChanged, this, noteIndex("lidar"));
    connect(&model, &DataCenter::robotPoseChanged, this, note("robotPoseChanged"));
    connect(&model, &DataCenter::pathwayChanged, this, note("pathwayChanged"));
    connect(&model, &DataCenter::routeAdded, this, note("routeAdded"));
    connect(&model, &DataCenter::routeRemoved, this, note("routeRemoved"));
    connect(&model, &DataCenter::staticMapSet, this, note("staticMapSet"));
    connect(&model, &DataCenter::recentFilesChanged, this, note("recentFilesChanged"));
  }
  // The entries so far, then forgets them.
  QStringList take() {
    // Taking also empties the log, so each comparison covers the signals sent since the last take.
    QStringList entries = _entries;
    _entries.clear();
    return entries;
  }

 private:
  QStringList _entries;
};

// Gives one entry for each non-empty line. A file that cannot be opened gives an empty list, so a
// missing log shows up as a failed comparison in the caller.
QStringList fakeLog(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Each pose has its own x, so a step between frames changes the robot pose and is announced. The
// doubled time of 3 s gives the seek test a tie to resolve.
ModelBagContent posesEverySecond() {
  ModelBagContent content;
  // The first record lies at the bag's begin and completes no frame, so
  // the frames are stamped 2, 3, 3 and 4.
  content.trackedPoses = {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}, {3, 3, 0, 0}, {4, 4, 0, 0}};
  // The scans fall halfway between the poses, so one time can select different indices in the two
  // lists: 2.5 s is lidar frame 1 but navigation frame 0.
  content.scanTimes = {1.5, 2.5, 3.5};
  return content;
}

TEST(DataCenter, StartsFromDefaultsAndWritesTheSettingsAtTeardown) {
  ScriptedPrompter prompter;
  // An existing settings file would be loaded in place of the defaults, so the test stops here if
  // there is one.
  ASSERT_FALSE(QFile::exists(kSettingsFileName));
  {
    // The enclosing scope ends the model's life early, so that the settings file can be checked
    // both before and after its destructor has run.
    DataCenter model(kLibraryPath);
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_EQ(model.currentNaviFrameIndex, -1);
    EXPECT_EQ(model.currentLidarFrameIndex, -1);
    EXPECT_FALSE(model.bagMaps);
    EXPECT_FALSE(model.robotPose.hasValue);
    EXPECT_EQ(model.robotPose.value.orientation, kivo::Quaterniond(0, 0, 0, 1));
    EXPECT_FALSE(model.robotPose2.hasValue);
    EXPECT_FALSE(model.startPose.hasValue);
    EXPECT_FALSE(model.hiddenMode);
    EXPECT_TRUE(model.recentFiles.isEmpty());
    ASSERT_TRUE(model.spinTimer);
    EXPECT_TRUE(model.spinTimer->isActive());
    EXPECT_EQ(model.spinTimer->interval(), 50);
    // No QObject parent will delete this timer, whereas the frame player below is a child of the
    // model and goes with it.
    EXPECT_EQ(model.spinTimer->parent(), nullptr);
    ASSERT_TRUE(model.framePlayer);
    EXPECT_EQ(model.framePlayer->parent(), &model);
    EXPECT_TRUE(model.routeSimplifier);
    EXPECT_TRUE(model.routerAtlas);
    EXPECT_NE(model.routerLoader.mapCenter, nullptr);

    // What the settings reader gives for a missing file.
    QStringList files;
    DisplayOptions display;
    PlanningOptions planning;
    // The expected values come from the reader itself, so the comparison still holds after a
    // default is changed.
    loadSettings(files, display, planning);
    EXPECT_EQ(model.displayOptions, display);
    EXPECT_EQ(model.planningOptions, planning);

    ASSERT_EQ(model.routers.size(), 3u);
    EXPECT_EQ(model.routers[0].id, "nav_fn_a_star");
    EXPECT_EQ(model.routers[1].name, "NavFn Dijkstra");
    EXPECT_EQ(model.routers[2].id, "theta_star");
    // The lookup gives the address of the element inside routers, so the pointer is good only
    // while that vector is left unchanged. The id has to match in letter case too.
    EXPECT_EQ(model.routerById("theta_star"), &model.routers[2]);
    EXPECT_EQ(model.routerById("Theta_star"), nullptr);
    EXPECT_EQ(model.routerById(""), nullptr);
    ASSERT_TRUE(model.aStarDebugInfo);
    ASSERT_TRUE(model.dijkstraDebugInfo);
    EXPECT_NE(model.aStarDebugInfo.get(), model.dijkstraDebugInfo.get());
    // One count is the model's handle and the other the planner's, so both work on the same
    // object. The two NavFn planners have separate ones.
    EXPECT_EQ(model.aStarDebugInfo->strongCount(), 2) << "the NavFn A* planner holds it";
    EXPECT_EQ(model.dijkstraDebugInfo->strongCount(), 2);

    // The main window stores its view states before the model goes.
    DisplayOptions changed = model.displayOptions;
    changed.currentToolBoxPage = "Planning";
    changed.showPathwayCostmap = true;
    model.setDisplayOptions(changed);
    model.setRecentFiles({"/data/b.bag", "/data/a.json"});
    EXPECT_FALSE(QFile::exists(kSettingsFileName)) << "nothing written before teardown";
  }
  ASSERT_TRUE(QFile::exists(kSettingsFileName));
  QStringList files;
  DisplayOptions display;
  PlanningOptions planning;
  // Reading back through loadSettings checks writer and reader together: a value stored under a
  // key the reader does not use would come back as its default.
  loadSettings(files, display, planning);
  EXPECT_EQ(files, QStringList({"/data/b.bag", "/data/a.json"}));
  EXPECT_EQ(display.currentToolBoxPage, "Planning");
  EXPECT_TRUE(display.showPathwayCostmap);
  // The raw keys are looked up as well, because an option still at its default reads back the same
  // whether or not it was written.
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  EXPECT_TRUE(settings.contains("display/scene/showDashboard"));
  EXPECT_TRUE(settings.contains("planning/tunnelRadius"));
}

TEST(DataCenter, AbsentPlannerLibraryWarnsOnceAndTheModelRunsWithoutPlanners) {
  ScriptedPrompter prompter;
  // An absolute path into the working directory, where loading has to fail for the prompt below to
  // appear.
  const std::string path = QDir::current().absoluteFilePath("telvor_ros.dll").toStdString();
  DataCenter model(path);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].title, "Error in loading telvor_ros.dll");
  // Only the prefix is compared, since the rest of the text comes from the system's loader and
  // differs between systems.
  EXPECT_TRUE(prompter.asked()[0].text.startsWith("dlerror(): "));
  EXPECT_TRUE(model.routers.empty());
  EXPECT_EQ(model.routerLoader.mapCenter, nullptr);
  // The debug info exists even when there are no planners to fill it, with zero resolution and an
  // empty potential.
  ASSERT_TRUE(model.aStarDebugInfo);
  EXPECT_EQ(model.aStarDebugInfo->resolution, 0.0f);
  EXPECT_TRUE(model.aStarDebugInfo->potential.empty());

  SignalLog log(model);
  // Clearing the maps of a model without bag or planners still sends the sequence, but no
  // robotPoseChanged, because the pose was empty already. It must not prompt a second time either.
  model.setStaticMap(nullptr, nullptr, nullptr);
  EXPECT_EQ(log.take(), QStringList({"routeResultChanged", "bagMapsChanged", "navi(-1)",
                                     "lidar(-1)", "staticMapSet"}));
  EXPECT_EQ(prompter.asked().size(), 1u);
}

TEST(DataCenter, TeardownDestroysPlannersBeforeTheMapCenterAndTheLibrary) {
  const QString logPath = QDir::current().absoluteFilePath("fake_planner.log");
  // Set before the model is built, because the library's first calls are made during construction
  // and have to be in the log.
  setenv("TELVOR_FAKE_PLANNER_LOG", logPath.toLocal8Bit().constData(), 1);
  ScriptedPrompter prompter;
  {
    DataCenter model(kFakeFullPath);
    ASSERT_EQ(model.routers.size(), 1u) << "the stand-in makes only theta_star";
    EXPECT_EQ(model.routers[0].id, "theta_star");
  }
  unsetenv("TELVOR_FAKE_PLANNER_LOG");
  // Both NavFn ids are tried and give null, which is handed back as "destroy null". The map center
  // is retained before the first planner is created and released after the last one is destroyed,
  // and the library is unloaded with no references left. Releasing or unloading sooner would leave
  // the planner's destruction to run on a freed map center or in unmapped code.
  EXPECT_EQ(fakeLog(logPath),
            QStringList({"retain", "create nav_fn_a_star", "destroy null", "create nav_fn_dijkstra",
                         "destroy null", "create theta_star", "destroy planner", "release",
                         "unload references=0"}));
  EXPECT_TRUE(QFile::exists(kSettingsFileName));
}

TEST(DataCenter, BagAndStaticMapAnnounceTheirChangesInOrder) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  SignalLog log(model);

  // A null bag is announced even when there was none before. Both indices are sent as -1, and the
  // pose signal is missing because the pose stays empty.
  model.setBagMaps(nullptr);
  EXPECT_EQ(log.take(),
            QStringList({"routeResultChanged", "bagMapsChanged", "navi(-1)", "lidar(-1)"}));

  sp<quor::BagMaps> bag = writeModelBag("R1_run.bag", posesEverySecond());
  ASSERT_TRUE(bag);
  // Both lists have frames, so both indices go to 0. The pose signal comes after both index
  // signals, and it is sent because the pose goes from empty to a value.
  model.setBagMaps(bag);
  EXPECT_EQ(log.take(), QStringList({"routeResultChanged", "bagMapsChanged", "navi(0)", "lidar(0)",
                                     "robotPoseChanged"}));
  EXPECT_EQ(model.bagMaps.get(), bag.get());

  // The same bag again: both indices and signals once more, the pose as it was.
  model.setBagMaps(bag);
  EXPECT_EQ(log.take(),
            QStringList({"routeResultChanged", "bagMapsChanged", "navi(0)", "lidar(0)"}));

  // A static map and a bag exclude each other: this call drops the bag even though all three maps
  // are null, and the pose that came from the bag goes with it. staticMapSet closes the sequence.
  model.setStaticMap(nullptr, nullptr, nullptr);
  EXPECT_EQ(log.take(), QStringList({"routeResultChanged", "bagMapsChanged", "navi(-1)",
                                     "lidar(-1)", "robotPoseChanged", "staticMapSet"}));
  EXPECT_FALSE(model.bagMaps);
  EXPECT_FALSE(model.routerAtlas->staticMap());
  EXPECT_FALSE(model.robotPose.hasValue);
  EXPECT_FALSE(model.robotPose2.hasValue);
  EXPECT_EQ(model.currentNaviFrame(), nullptr);
}

TEST(DataCenter, TheCurrentFrameFeedsThePlanningMaps) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  ModelBagContent content = posesEverySecond();
  // The map comes after frame 0's stamp of 2 s, so frame 0 has no map to offer and frame 1 is the
  // first that does.
  content.mapTime = 2.5;
  sp<quor::BagMaps> bag = writeModelBag("R1_map.bag", content);
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);
  EXPECT_FALSE(model.routerAtlas->staticMap()) << "no map yet at the first frame";
  model.setCurrentNaviFrameIndex(1);
  // This handle keeps the map message alive after setStaticMap has dropped the bag further down.
  const quor_msgs::MapMsgConstPtr map = bag->naviFrames().frame(1).staticMap;
  ASSERT_TRUE(map);
  EXPECT_EQ(model.routerAtlas->staticMap().get(), map.get());
  ASSERT_TRUE(model.routerAtlas->inflatedStaticCostmap());
  EXPECT_EQ(model.routerAtlas->inflatedStaticCostmap()->sizeX(), 40);

  // The pathway costmap takes the inflated static costmap's grid.
  model.generatePathwayCostmap({{0.2f, 0.2f, 0}, {1.5f, 0.2f, 0}});
  ASSERT_TRUE(model.pathwayCostmap);
  EXPECT_EQ(model.pathwayCostmap->sizeX(), 40);
  EXPECT_EQ(model.pathwayCostmap->sizeY(), 30);

  // A static map replaces the frame's maps.
  model.setStaticMap(map, nullptr, nullptr);
  EXPECT_EQ(model.routerAtlas->staticMap().get(), map.get());
  model.setStaticMap(nullptr, nullptr, nullptr);
  EXPECT_FALSE(model.routerAtlas->staticMap());
}

// Counts the large reads and those made while a timer of the window fired:
// each read waits (at most a few seconds) for the timer, which fires only
// while the window handles its events. Reads go on through the call the
// window set.
class TimedLargeReads {
 public:
  // Copies the large-read call in place at this moment and later forwards to it. Reads from
  // largeFrom bytes up count as large: with the 4096 used here, an 8 KiB costmap counts and one of
  // 512 bytes does not.
  explicit TimedLargeReads(uint64_t largeFrom)
      : _windowsCall(quor::BagRecordSource::largeReadCall()),
        _through(largeFrom, [this](const std::function<void()>& read) { _read(read); }) {
    // An interval of 0 fires whenever the event loop runs, so a waiting read notices quickly that
    // events are being handled.
    _timer.setInterval(0);
    QObject::connect(&_timer, &QTimer::timeout, [this] { _fired = true; });
    _timer.start();
  }
  int reads() const { return _reads; }
  int readsWhileFired() const { return _readsWhileFired; }

 private:
  // Wraps the real read in one that first waits for the timer, then gives the wrapper to the
  // window's call. If that call lets the window handle events meanwhile, the timer sets _fired and
  // both counters rise. Otherwise the wait runs out, the read still goes ahead, and
  // _readsWhileFired falls behind _reads, which is what the tests compare.
  void _read(const std::function<void()>& read) {
    ++_reads;
    // Cleared before each read, so that a firing from between two reads does not count for the
    // next one.
    _fired = false;
    // Captures the parameter by reference, so the window's call has to finish running it before it
    // returns.
    const auto waitingRead = [&] {
      // The deadline turns a window that handles no events into a failed count after 3 s, where an
      // open wait would hang the test.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!_fired && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      _readsWhileFired += _fired ? 1 : 0;
      read();
    };
    if (_windowsCall) {
      _windowsCall(waitingRead);
    } else {
      // Without a call the wait runs right here. On the timer's own thread nothing can fire it
      // meanwhile, so the wait lasts its full 3 s and the read is not counted as fired.
      waitingRead();
    }
  }

  // Declared before _through because members are initialised in declaration order: the window's
  // call has to be copied before _through starts routing reads to _read, or forwarding would lead
  // back here.
  const quor::BagRecordSource::LargeReadCall _windowsCall;
  const telvor_test::LargeReadsThrough _through;
  QTimer _timer;
  // Atomic because the timer sets it on the window's thread while the waiting read may poll it on
  // another.
  std::atomic<bool> _fired{false};
  int _reads = 0;
  int _readsWhileFired = 0;
};

// A bag of poses every second and two high-resolution costmaps of
// `firstSide` and `secondSide` cells a side, seq 1 and 2, at 2.5 s and
// 3.5 s (each costmap makes a frame: frames 1 to 3 show the first).
sp<quor::BagMaps> writeTwoCostmapsBag(const char* name, int firstSide, int secondSide) {
  ModelBagContent content = posesEverySecond();
  const telvor_test::LayoutId costmapLayout = telvor_test::layoutIdOf<quor_msgs::CostmapMsg>();
  // A cell takes two bytes, so a side of 64 makes 64 × 64 × 2 = 8192 bytes of cells and a side of
  // 16 makes 512. The sides decide which of the two records counts as large.
  content.records.push_back({2.5, "/costmap/high_res", costmapLayout,
                             telvor_test::costmapBody(firstSide, 0.05f, 1, 2, 0)});
  content.records.push_back({3.5, "/costmap/high_res", costmapLayout,
                             telvor_test::costmapBody(secondSide, 0.05f, 2, 3, 0)});
  return writeModelBag(name, content);
}

// writeTwoCostmapsBag's bag given to `model`, with no recent message kept
// (each step to a costmap reads it again); null when it did not load.
sp<quor::BagMaps> loadTwoCostmapsBag(DataCenter* model, const char* name, int firstSide,
                                     int secondSide) {
  sp<quor::BagMaps> bag = writeTwoCostmapsBag(name, firstSide, secondSide);
  // Four frames come from the poses and one from each costmap, at 2, 2.5, 3, 3, 3.5 and 4 s. The
  // tests rely on this order: the first costmap shows from frame 1 and the second from frame 4.
  if (!bag || bag->naviFrames().size() != 6u) {
    ADD_FAILURE() << name << " did not load as six frames";
    return nullptr;
  }
  // Frame 0 comes before both costmaps, so the first step to either still has to read it.
  model->setBagMaps(bag);
  bag->setRecentBudget(0);
  return bag;
}

// A step to a frame whose costmap record is large reads it while the
// window handles its events (its timers fire), and shows what an ordinary
// read shows; smaller records are read as they always were.
TEST(DataCenter, ALargeRecordIsReadWhileTheWindowHandlesItsEvents) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  // 8 KiB of cells from frame 1, 512 bytes from frame 4.
  const sp<quor::BagMaps> bag = loadTwoCostmapsBag(&model, "R1_costmaps.bag", 64, 16);
  ASSERT_TRUE(bag);
  // Made once the bag is loaded, so that reads made by loading are not counted.
  const TimedLargeReads reads(4096);

  const struct {
    int frame;
    int side;
    uint32_t seq;
    int largeReadsAfter;
  } steps[] = {{1, 64, 1, 1}, {4, 16, 2, 1}, {2, 64, 1, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.frame);
    model.setCurrentNaviFrameIndex(step.frame);
    const RouterAtlas::CostmapPtr costmap = model.routerAtlas->highResObstacleCostmap();
    EXPECT_EQ(reads.reads(), step.largeReadsAfter);
    ASSERT_TRUE(costmap);
    EXPECT_EQ(costmap->sizeX(), step.side);
    // This load must not count as a further large read: the next step's expected count leaves no
    // room for one.
    const quor_msgs::CostmapMsgConstPtr message =
        bag->naviFrames().frame(size_t(step.frame)).highResCostmap.load();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->header.seq, step.seq);
    ASSERT_EQ(message->data.size(), size_t(step.side * step.side));
    // The last 2 × side × side bytes of a body are its cells, and only those are compared. The
    // arguments that differ from the ones written to the bag affect the part in front of them.
    const std::vector<uint8_t> body = telvor_test::costmapBody(step.side, 0.05f, step.seq, 0, 0);
    const std::vector<uint8_t> cells(body.end() - 2 * step.side * step.side, body.end());
    EXPECT_EQ(std::memcmp(message->data.data(), cells.data(), cells.size()), 0);
  }
  // Equal counts mean that the timer fired during each counted read, so the window was never
  // blocked by one.
  EXPECT_EQ(reads.readsWhileFired(), reads.reads());
}

// A map image is read that way whatever its record's size: a picture of
// kilobytes may hold hundreds of millions of cells.
TEST(DataCenter, AMapImageIsReadWhileTheWindowHandlesItsEvents) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  ModelBagContent content = posesEverySecond();
  // The picture stands for 160000 cells yet takes less than 4096 bytes, so by size alone it would
  // be an ordinary read. The assertion below keeps that true if the encoding changes.
  const std::vector<uint8_t> picture = telvor_test::sized::mapImage(400 * 400, 2.5);
  ASSERT_LT(picture.size(), 4096u);
  content.records.push_back(
      {2.5, "/maps/5cm/1hz", telvor_test::layoutIdOf<quor_msgs::MapImageMsgV2>(), picture});
  sp<quor::BagMaps> bag = writeModelBag("R1_picture.bag", content);
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);
  const TimedLargeReads reads(4096);
  // The last frame, at 4 s, comes after the picture's 2.5 s and therefore shows it.
  model.setCurrentNaviFrameIndex(int(bag->naviFrames().size()) - 1);
  EXPECT_EQ(reads.reads(), 1);
  EXPECT_EQ(reads.readsWhileFired(), 1);
  const RouterAtlas::CostmapPtr grid = model.routerAtlas->lowResObstacleCostmap();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->sizeX(), 400);
}

// A small record stored in one chunk with a large one costs that chunk's
// whole read: it is read that way too while the chunk is not kept, and as
// an ordinary record once it is.
TEST(DataCenter, ASmallRecordBesideALargeOneIsReadWhileTheWindowHandlesItsEvents) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  // 512 bytes of cells from frame 1, 8 KiB from frame 4: one chunk.
  const sp<quor::BagMaps> bag = loadTwoCostmapsBag(&model, "R1_shared_chunk.bag", 16, 64);
  ASSERT_TRUE(bag);
  const TimedLargeReads reads(4096);

  const struct {
    int frame;
    bool chunkReleased;
    int side;
    int largeReadsAfter;
  } steps[] = {{1, true, 16, 1}, {4, false, 64, 2}, {2, false, 16, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.frame);
    if (step.chunkReleased) {
      // Loading the bag may leave the chunk in memory, and the small record would then be read as
      // an ordinary one.
      bag->releaseCaches();
    }
    model.setCurrentNaviFrameIndex(step.frame);
    const RouterAtlas::CostmapPtr costmap = model.routerAtlas->highResObstacleCostmap();
    EXPECT_EQ(reads.reads(), step.largeReadsAfter);
    ASSERT_TRUE(costmap);
    EXPECT_EQ(costmap->sizeX(), step.side);
  }
  EXPECT_EQ(reads.readsWhileFired(), reads.reads());
}

// The costmap a frame shows is made of its message, which is then let go:
// once the bag gives back its recent messages nothing holds the decoded
// message, and a step to another frame of the same message reads and
// converts nothing again.
TEST(DataCenter, AShownCostmapLetsGoOfItsDecodedMessage) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  const sp<quor::BagMaps> bag = loadTwoCostmapsBag(&model, "R1_let_go.bag", 64, 16);
  ASSERT_TRUE(bag);
  const TimedLargeReads reads(4096);
  // Builds are counted from here, so that the check at the end does not depend on what loading the
  // bag has built.
  const int builds = model.routerAtlas->buildCount(RouterAtlas::Product::highResObstacleCostmap);

  model.setCurrentNaviFrameIndex(1);
  const RouterAtlas::CostmapPtr shown = model.routerAtlas->highResObstacleCostmap();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->sizeX(), 64);
  EXPECT_EQ(reads.reads(), 1);
  // Holding this handle does not keep the decoded message alive, which is why isLoaded can turn
  // false below while the handle still exists.
  const quor::LazyMessage<quor_msgs::CostmapMsg> message =
      bag->naviFrames().frame(1).highResCostmap;
  // The message is still loaded here although the recent budget is 0, so the change below is the
  // work of releaseCaches.
  EXPECT_TRUE(message.isLoaded());
  bag->releaseCaches();
  EXPECT_FALSE(message.isLoaded());

  // (The release frees a large message through the large-read call too.)
  const int readsBefore = reads.reads();
  model.setCurrentNaviFrameIndex(2);
  // Comparing the handles shows that it is the very same costmap object and not an equal one built
  // again.
  EXPECT_EQ(model.routerAtlas->highResObstacleCostmap(), shown);
  EXPECT_EQ(reads.reads(), readsBefore);
  EXPECT_FALSE(message.isLoaded());
  // One build serves both steps: frame 1 made the costmap and frame 2 took it over.
  EXPECT_EQ(model.routerAtlas->buildCount(RouterAtlas::Product::highResObstacleCostmap),
            builds + 1);
}

TEST(DataCenter, SeekingSelectsTheLastFrameNotLaterThanTheTime) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  sp<quor::BagMaps> bag = writeModelBag("R1_run.bag", posesEverySecond());
  ASSERT_TRUE(bag);
  ASSERT_EQ(bag->naviFrames().size(), 4u);
  ASSERT_EQ(bag->lidarFrames.count(), 3);
  model.setBagMaps(bag);
  SignalLog log(model);

  struct Case {
    double time;
    int navi;
  };
  // A time before the first stamp selects frame 0 and one past the end selects the last frame. At
  // 3.0 s frames 1 and 2 share the stamp and the later one, 2, is taken; 3.9 s stays there because
  // frame 3 starts at 4 s.
  const Case cases[] = {{0.5, 0}, {2.0, 0}, {2.5, 0}, {3.0, 2}, {3.9, 2}, {4.0, 3}, {99, 3}};
  int current = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    model.seekNaviFrameToTime(ros::Time(c.time));
    EXPECT_EQ(model.currentNaviFrameIndex, c.navi);
    QStringList expected;
    // A seek that lands on the current frame sends nothing, so 0.5, 2.0 and 2.5 s are all silent
    // after the bag has started at frame 0.
    if (c.navi != current)
      expected = QStringList({QString("navi(%1)").arg(c.navi), "robotPoseChanged"});
    EXPECT_EQ(log.take(), expected);
    current = c.navi;
  }
  ASSERT_NE(model.currentNaviFrame(), nullptr);
  EXPECT_EQ(model.currentNaviFrame()->stamp, bag->naviFrames().stamps()[3]);
  EXPECT_EQ(model.currentNaviFrame()->trackedPose, bag->naviFrames().frame(3).trackedPose);

  // The scans lie at 1.5, 2.5 and 3.5 s, so an exact hit selects its own frame, index 1.
  model.seekLidarFrameToTime(ros::Time(2.5));
  EXPECT_EQ(model.currentLidarFrameIndex, 1);
  EXPECT_EQ(log.take(), QStringList({"lidar(1)"})) << "a navigation frame gives the pose";

  // The index setters ignore unchanged and out-of-range values.
  for (int index : {3, -1, 4, 100}) {
    model.setCurrentNaviFrameIndex(index);
    // The lidar list has three frames, so 3 would be out of range there. Its current index 1 is
    // used in that pass to try an unchanged value, as 3 does for the navigation list.
    model.setCurrentLidarFrameIndex(index == 3 ? 1 : index);
  }
  EXPECT_TRUE(log.take().isEmpty());
  model.setCurrentNaviFrameIndex(1);
  model.setCurrentLidarFrameIndex(2);
  EXPECT_EQ(log.take(), QStringList({"navi(1)", "robotPoseChanged", "lidar(2)"}));

  // seekToTime moves both lists, the navigation frames first.
  model.seekToTime(ros::Time(1.0));
  // 1.0 s lies before the first stamp of either list, so both indices go to 0.
  EXPECT_EQ(log.take(), QStringList({"navi(0)", "robotPoseChanged", "lidar(0)"}));
}

TEST(DataCenter, SeekingOnShortFrameLists) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  SignalLog log(model);

  // Without a bag nothing moves.
  model.seekToTime(ros::Time(5));
  model.setCurrentNaviFrameIndex(0);
  EXPECT_TRUE(log.take().isEmpty());

  // Lidar frames only: the navigation index goes from -1 to 0 on the first
  // seek, though there is still no current frame.
  ModelBagContent lidarOnly;
  lidarOnly.scanTimes = {1, 2};
  model.setBagMaps(writeModelBag("lidar.bag", lidarOnly));
  ASSERT_TRUE(model.bagMaps);
  // setBagMaps leaves the index of an empty list at -1, whereas the seek below moves it to 0.
  EXPECT_EQ(model.currentNaviFrameIndex, -1);
  // Throws away the signals of loading, so that the next comparison starts with the seek.
  log.take();
  model.seekNaviFrameToTime(ros::Time(1.5));
  // An index of 0 is therefore no proof that a frame exists. Whoever needs the frame has to test
  // currentNaviFrame() for null.
  EXPECT_EQ(model.currentNaviFrameIndex, 0);
  EXPECT_EQ(model.currentNaviFrame(), nullptr);
  EXPECT_EQ(log.take(), QStringList({"navi(0)"}));
  model.seekNaviFrameToTime(ros::Time(3));
  EXPECT_TRUE(log.take().isEmpty());
  model.setCurrentNaviFrameIndex(0);
  EXPECT_TRUE(log.take().isEmpty()) << "no frames: the setter ignores every index";

  // One frame: every time selects it.
  ModelBagContent oneFrame;
  // Two poses are needed for one frame, since the first lies at the bag's begin and completes
  // none.
  oneFrame.trackedPoses = {{1, 0, 0, 0}, {2, 5, 0, 0}};
  model.setBagMaps(writeModelBag("one.bag", oneFrame));
  ASSERT_TRUE(model.bagMaps);
  ASSERT_EQ(model.bagMaps->naviFrames().size(), 1u);
  EXPECT_EQ(model.currentLidarFrameIndex, -1);
  log.take();
  for (double t : {0.0, 2.0, 7.0}) {
    model.seekToTime(ros::Time(t));
    EXPECT_EQ(model.currentNaviFrameIndex, 0);
  }
  // No lidar frames: like the navigation index above, the lidar index
  // moves from -1 to 0 once.
  EXPECT_EQ(log.take(), QStringList({"lidar(0)"}));
  EXPECT_EQ(model.currentLidarFrameIndex, 0);
}

TEST(DataCenter, RobotPoseComesFromTheFrameOrTheTransformsTurnedAQuarter) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);

  // Tracked pose of yaw 0: same position, yaw π/2.
  ModelBagContent tracked;
  // The marker at 0.5 s makes the bag begin before the poses, so a single tracked pose is enough
  // to give a current frame.
  tracked.beginMarker = 0.5;
  // Lies far from the tracked pose, so that taking the wrong source would be seen at once.
  tracked.lowFrequencyPoses = {{0.8, 9, 9, 0}};
  tracked.trackedPoses = {{1, 1.5, -2, 0}};
  model.setBagMaps(writeModelBag("tracked.bag", tracked));
  ASSERT_TRUE(model.currentNaviFrame());
  ASSERT_TRUE(model.robotPose2.hasValue);
  EXPECT_FLOAT_EQ(model.robotPose2.value.x, 1.5f) << "the tracked pose wins";
  EXPECT_FLOAT_EQ(model.robotPose2.value.y, -2.0f);
  EXPECT_FLOAT_EQ(model.robotPose2.value.theta, kQuarterTurn);
  // The long constant is the float nearest to π/2 written out as a double. A turn by that angle
  // about z has the sine of its half in z and the cosine in w.
  EXPECT_DOUBLE_EQ(model.robotPose.value.orientation.z, std::sin(1.5707963705062866 / 2));
  EXPECT_DOUBLE_EQ(model.robotPose.value.orientation.w, std::cos(1.5707963705062866 / 2));

  // Low-frequency pose only.
  ModelBagContent lowFrequency;
  lowFrequency.beginMarker = 0.5;
  lowFrequency.lowFrequencyPoses = {{1, 3, 4, 0.25}};
  model.setBagMaps(writeModelBag("low.bag", lowFrequency));
  ASSERT_TRUE(model.currentNaviFrame());
  ASSERT_TRUE(model.robotPose2.hasValue);
  EXPECT_FLOAT_EQ(model.robotPose2.value.x, 3.0f);
  EXPECT_FLOAT_EQ(model.robotPose2.value.theta, 0.25f + kQuarterTurn);

  // No navigation frames: the transforms at the current lidar frame's time.
  ModelBagContent transforms;
  // The first scan at 2 s lies halfway between the transforms at 1 s and 3 s, so x is 10 + (12 -
  // 10) / 2 = 11, while y and the yaw are equal at both ends.
  transforms.transforms = {{1, 10, 20, 0.5}, {3, 12, 20, 0.5}};
  transforms.scanTimes = {2, 5};
  model.setBagMaps(writeModelBag("tf.bag", transforms));
  ASSERT_EQ(model.currentNaviFrame(), nullptr);
  ASSERT_TRUE(model.robotPose2.hasValue);
  EXPECT_FLOAT_EQ(model.robotPose2.value.x, 11.0f) << "interpolated at 2 s";
  EXPECT_FLOAT_EQ(model.robotPose2.value.y, 20.0f);
  EXPECT_FLOAT_EQ(model.robotPose2.value.theta, 0.5f + kQuarterTurn);
  // Past the last transform at 3 s the pose is emptied, not extrapolated or held at its last
  // value.
  model.setCurrentLidarFrameIndex(1);
  EXPECT_FALSE(model.robotPose.hasValue) << "5 s lies past the transforms";
  EXPECT_FALSE(model.robotPose2.hasValue);
}

TEST(DataCenter, FootprintFollowsTheRobotModelOfTheCurrentFrame) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  // The steps below depend on this option being on by default, since it lets the topic replace the
  // configured footprint.
  ASSERT_TRUE(model.displayOptions.useFootprintFromRobotModelTopic);
  EXPECT_EQ(model.robotDimension.kind(), FootprintKind::fremo);

  ModelBagContent content;
  content.trackedPoses = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}};
  telvor_test::WireWriter square;
  // Eight floats make four x, y corners: (-0.4, -0.3), (0.4, -0.3), (0.4, 0.5) and (-0.4, 0.5).
  // The extent in x is therefore 0.4 + 0.4 = 0.8, as checked below.
  square.count(8).f32(-0.4f).f32(-0.3f).f32(0.4f).f32(-0.3f).f32(0.4f).f32(0.5f).f32(-0.4f).f32(
      0.5f);
  square.f32(0.8f);
  // Lies just before the charger message at 2.6 s, so the frame that message makes carries the
  // robot model too.
  content.records.push_back(
      {2.5, "/robot_model", telvor_test::layoutIdOf<quor_msgs::RobotModel>(), square.data()});
  // The first detected charger at (5, 6) facing +y; its message makes frame 1.
  telvor_test::WireWriter chargers;
  // Each pose is a position followed by a quaternion in x, y, z, w order. Here z = sin(π/4) and w
  // = cos(π/4), a turn of π/2 about the vertical axis. The second pose at (9, 9) is there to show
  // that the first is the one reported.
  chargers.count(2).pose(5, 6, 0, 0, 0, std::sin(M_PI / 4), std::cos(M_PI / 4));
  chargers.pose(9, 9, 0, 0, 0, 0, 1).count(0);
  content.records.push_back({2.6, "/detected_features/chargers",
                             telvor_test::layoutIdOf<quor_msgs::DetectedFeaturesMsg>(),
                             chargers.data()});
  sp<quor::BagMaps> bag = writeModelBag("R1_model.bag", content);
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);
  ASSERT_GE(bag->naviFrames().size(), 3u);
  ASSERT_FALSE(bag->naviFrames().frame(0).robotModel);
  ASSERT_TRUE(bag->naviFrames().frame(1).robotModel);
  EXPECT_EQ(model.robotDimension.kind(), FootprintKind::fremo) << "frame 0 has no robot model";
  EXPECT_FALSE(model.currentChargerPose().hasValue);

  // Set up after the bag is loaded, so it counts just the footprints applied by the steps below.
  QSignalSpy footprints(&model.robotDimension, &RobotDimension::robotFootprintChanged);
  model.setCurrentNaviFrameIndex(1);
  EXPECT_EQ(footprints.count(), 1);
  EXPECT_EQ(model.robotDimension.kind(), FootprintKind::none);
  ASSERT_EQ(model.robotDimension.footprint().size(), 4u);
  EXPECT_FLOAT_EQ(model.robotDimension.dimensions().extentX, 0.8f);
  // The remembered message tells whether a frame brings a new model. Frame 2 has the same message
  // and applies nothing, while frame 0 resets it to null, so that the return to frame 1 applies
  // the footprint again.
  EXPECT_EQ(model.lastRobotModel.get(), bag->naviFrames().frame(1).robotModel.get());
  const Some<kivo::Pose2> charger = model.currentChargerPose();
  ASSERT_TRUE(charger.hasValue);
  EXPECT_FLOAT_EQ(charger.value.x, 5.0f);
  EXPECT_FLOAT_EQ(charger.value.y, 6.0f);
  EXPECT_NEAR(charger.value.theta, M_PI / 2, 1e-6);

  // Frame 2 shares the message: nothing to apply.
  model.setCurrentNaviFrameIndex(2);
  EXPECT_EQ(footprints.count(), 1);
  // Back to a frame without one: the footprint stays; forward again: applied again.
  model.setCurrentNaviFrameIndex(0);
  EXPECT_EQ(footprints.count(), 1);
  EXPECT_EQ(model.robotDimension.kind(), FootprintKind::none);
  EXPECT_FALSE(model.lastRobotModel);
  model.setCurrentNaviFrameIndex(1);
  EXPECT_EQ(footprints.count(), 2);

  // Without the option the configured source decides.
  DisplayOptions options = model.displayOptions;
  options.useFootprintFromRobotModelTopic = false;
  model.setDisplayOptions(options);
  model.updateRobotFootprint();
  EXPECT_EQ(model.robotDimension.kind(), FootprintKind::fremo);
  // Frame 2 has a robot model, but with the option off the step must leave the configured
  // footprint alone.
  model.setCurrentNaviFrameIndex(2);
  EXPECT_EQ(model.robotDimension.kind(), FootprintKind::fremo);
}

TEST(DataCenter, PlanningMapsAreInflatedForTheRobotsWidth) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  const float halfWidth = model.robotDimension.dimensions().extentX * 0.5f;
  ASSERT_GT(halfWidth, 0.0f);
  const quor::CostmapInflatorParams& params = model.routerAtlas->params();
  EXPECT_FLOAT_EQ(params.resolution, 0.05f);
  // The inflation reaches the configured radius beyond the robot's side. With an extentX of 0.8
  // the inscribed radius is 0.4 and the inflation radius 0.4 plus costmapPotentialRadius.
  EXPECT_FLOAT_EQ(params.inflationRadius, halfWidth + model.planningOptions.costmapPotentialRadius);
  EXPECT_FLOAT_EQ(params.inscribedRadius, halfWidth);
  EXPECT_FLOAT_EQ(params.costScalingFactor, model.planningOptions.costmapScalingFactor);

  // The option is written straight into the field, with no setter to pass it on, so
  // updateAtlasParams has to be called for the planning maps to follow.
  model.planningOptions.costmapScalingFactor = 3.0f;
  model.updateAtlasParams();
  EXPECT_FLOAT_EQ(model.routerAtlas->params().costScalingFactor, 3.0f);
}

TEST(DataCenter, RobotPoseIsAnnouncedOnlyWhenItChanges) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  SignalLog log(model);
  Pose3d pose;
  pose.position = {1, 2, 0};
  model.setRobotPose(Some<Pose3d>(pose));
  model.setRobotPose(Some<Pose3d>(pose));
  pose.position.z = -0.0;
  model.setRobotPose(Some<Pose3d>(pose));
  EXPECT_EQ(log.take(), QStringList({"robotPoseChanged"})) << "0 equals -0";
  EXPECT_FLOAT_EQ(model.robotPose2.value.x, 1.0f);
  EXPECT_FLOAT_EQ(model.robotPose2.value.theta, 0.0f);

  // NaN is not equal to itself, so a pose that holds one differs even from its own copy and is
  // announced on both calls.
  pose.position.x = std::nan("");
  model.setRobotPose(Some<Pose3d>(pose));
  model.setRobotPose(Some<Pose3d>(pose));
  EXPECT_EQ(log.take(), QStringList({"robotPoseChanged", "robotPoseChanged"}));
  // Two empty values are equal, so the second call sends nothing.
  model.setRobotPose(Some<Pose3d>());
  model.setRobotPose(Some<Pose3d>());
  EXPECT_EQ(log.take(), QStringList({"robotPoseChanged"}));
  EXPECT_FALSE(model.robotPose2.hasValue);
}

TEST(DataCenter, RecentFilesAreAnnouncedWhenTheListDiffers) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  SignalLog log(model);
  model.setRecentFiles({"/a.bag", "/b.bag"});
  model.setRecentFiles({"/a.bag", "/b.bag"});
  // Handing the model its own list must neither empty it nor announce it.
  model.setRecentFiles(model.recentFiles);
  EXPECT_EQ(log.take(), QStringList({"recentFilesChanged"}));
  model.setRecentFiles({"/b.bag", "/a.bag"});
  // Order and letter case both count as differences, so each of these three calls sends one
  // signal.
  model.setRecentFiles({"/b.bag", "/A.bag"});
  model.setRecentFiles({});
  EXPECT_EQ(log.take(),
            QStringList({"recentFilesChanged", "recentFilesChanged", "recentFilesChanged"}));
  model.setPlanningMessage("done");
  EXPECT_EQ(model.planningMessage, "done");
  EXPECT_EQ(log.take(), QStringList({"routePlanningEnded:done"}));
}

TEST(DataCenter, HiddenModeNeedsTheCodeWhoseDigestIsConfigured) {
  const QByteArray code = "Tq7-wX2p9LmZ4rB8sK1vN0";
  ASSERT_EQ(code.size(), 22);
  // The settings hold the SHA-256 digest of the code in lower-case hex, not the code itself.
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(code, QCryptographicHash::Sha256).toHex());
  struct Case {
    const char* why;
    QString digest;
    QByteArray value;
    bool hidden;
  };
  QByteArray otherCase = code;
  otherCase[0] = 't';
  const Case cases[] = {
      {"the code", digest, code, true},
      {"one letter in another case", digest, otherCase, false},
      {"unset", digest, QByteArray(), false},
      {"no digest configured", QString(), code, false},
      {"the digest itself is no code", digest, digest.toLatin1(), false},
  };
  ScriptedPrompter prompter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    {
      QSettings settings(kSettingsFileName, QSettings::IniFormat);
      // The inner scope destroys the QSettings object, which writes the key to the file before the
      // model reads it. The key is set afresh in each pass, after the previous model has saved its
      // settings at teardown.
      settings.setValue("misc/hiddenModeCodeSha256", c.digest);
    }
    // A null byte array, unlike an empty one, stands for a variable that is not set at all.
    if (c.value.isNull())
      qunsetenv("TELVOR_GUI_SECRET");
    else
      qputenv("TELVOR_GUI_SECRET", c.value);
    DataCenter model(kLibraryPath);
    EXPECT_EQ(model.hiddenMode, c.hidden);
    // The variable has to be gone whether or not the code matched, so a process started later does
    // not inherit it.
    EXPECT_EQ(std::getenv("TELVOR_GUI_SECRET"), nullptr) << "removed once read";
  }
}

TEST(DataCenter, PlanningPosesAreAnnouncedOnEveryCall) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  SignalLog log(model);
  const Some<kivo::Pose2> pose(kivo::Pose2{1, 2, 3});
  // Unlike setRobotPose and setRecentFiles, these setters make no comparison: the same pose given
  // twice is announced twice.
  model.setStartPose(pose);
  model.setStartPose(pose);
  model.setEndPose(pose);
  model.setSecondaryStartPose(Some<kivo::Pose2>());
  model.setReferenceRoute({{0, 0, 0}, {1, 0, 0}});
  // Passes the model's own member back in. It has to survive that with both points, as the size
  // check at the end shows.
  model.setReferenceRoute(model.referenceRoute);
  EXPECT_EQ(log.take(), QStringList({"startPoseChanged", "startPoseChanged", "endPoseChanged",
                                     "secondaryStartPoseChanged", "referenceRouteChanged",
                                     "referenceRouteChanged"}));
  EXPECT_EQ(model.startPose, pose);
  EXPECT_FALSE(model.secondaryStartPose.hasValue);
  EXPECT_EQ(model.referenceRoute.size(), 2u);
}

TEST(DataCenter, RoutesAreAddedSimplifiedAndRemoved) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  SignalLog log(model);

  sp<DisplayRoute> route = model.addRoute({{0, 0, 0}, {1, 1, 0}}, "Mine", Qt::red);
  ASSERT_TRUE(route);
  EXPECT_EQ(route->strongCount(), 2) << "the list and the caller";
  EXPECT_EQ(route->name, "Mine");
  EXPECT_EQ(route->colour, QColor(Qt::red));
  model.routes.push_back(route);  // the same route listed twice
  sp<DisplayRoute> other = model.addRoute({}, "Other", Qt::blue);
  EXPECT_EQ(log.take(), QStringList({"routeAdded", "routeAdded"}));

  // One call removes both entries of the route and sends a single signal, while the other route
  // stays.
  EXPECT_TRUE(model.removeRoute(route));
  EXPECT_EQ(log.take(), QStringList({"routeRemoved"}));
  ASSERT_EQ(model.routes.size(), 1u);
  EXPECT_EQ(model.routes.front().get(), other.get());
  // The caller's handle still keeps the route alive, but it is no longer listed, so the call
  // reports false and sends nothing. Null is treated the same way.
  EXPECT_FALSE(model.removeRoute(route));
  EXPECT_FALSE(model.removeRoute(nullptr));
  EXPECT_TRUE(log.take().isEmpty());

  // Negative headings come back in [0, 2π); a short route is kept whole.
  const std::vector<kivo::Pose2> input = {{0, 0, -1.0f}, {1, 0, -3.0f}, {2, 0, 0.5f}};
  // Headings below zero gain a full turn: -1 becomes about 5.28 and -3 about 3.28, while 0.5 stays
  // as it is.
  sp<DisplayRoute> simplified = model.addSimplifiedRoute(input, "Path", Qt::green);
  ASSERT_TRUE(simplified);
  EXPECT_EQ(simplified->name, "Path (Simplified)");
  ASSERT_EQ(simplified->points.size(), 3u);
  for (const kivo::Pose2& p : simplified->points) {
    EXPECT_GE(p.theta, 0.0f);
    EXPECT_LT(p.theta, 2 * float(M_PI));
  }
  EXPECT_NEAR(simplified->points[0].theta, 2 * M_PI - 1.0, 1e-5);
  EXPECT_EQ(log.take(), QStringList({"routeAdded"}));
}

TEST(DataCenter, PathwaysBuildOneCostmapWithEveryCorridor) {
  ScriptedPrompter prompter;
  DataCenter model(kLibraryPath);
  // Without a static map the planning maps hold an empty costmap.
  model.setStaticMap(nullptr, nullptr, nullptr);
  // Connected after the static map is cleared, so the log holds none of that call's signals.
  SignalLog log(model);

  // The two corridors run along y = 0 and y = 6 from x = 0 to 4. The second call must keep the
  // first corridor in the rebuilt costmap, so both centre lines are free, while (2, 3) lies 3 away
  // from each and is not.
  model.generatePathwayCostmap({{0, 0, 0}, {4, 0, 0}});
  model.generatePathwayCostmap({{0, 6, 0}, {4, 6, 0}});
  EXPECT_EQ(log.take(), QStringList({"pathwayChanged", "pathwayChanged"}));
  ASSERT_EQ(model.pathways.size(), 2u);
  EXPECT_FALSE(model.pathways[0]->isClosed());
  ASSERT_TRUE(model.pathwayCostmap);
  // Refers to the costmap of this moment. The calls below rebuild it, so the last check goes
  // through model.pathwayCostmap again.
  const quor::Costmap2D& costmap = *model.pathwayCostmap;
  EXPECT_EQ(costmap.getCostAtWorld(2, 0), 0);
  EXPECT_EQ(costmap.getCostAtWorld(2, 6), 0);
  EXPECT_EQ(costmap.getCostAtWorld(2, 3), 252) << "between the corridors";

  // A one-point route adds a polyline that draws nothing; an empty one
  // adds none. The costmap is rebuilt and announced either way.
  model.generatePathwayCostmap({{10, 10, 0}});
  model.generatePathwayCostmap({});
  EXPECT_EQ(log.take(), QStringList({"pathwayChanged", "pathwayChanged"}));
  // Two corridors and the one-point polyline make three; the empty route added nothing.
  EXPECT_EQ(model.pathways.size(), 3u);
  ASSERT_TRUE(model.pathwayCostmap);
  EXPECT_EQ(model.pathwayCostmap->getCostAtWorld(2, 6), 0);
}

}  // namespace
