// File loading through the real main window: the "Load Map" dialog, the
// recent-files menu and drops, on static maps and bags written by the test.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tf2_msgs/TFMessage.h>

#include <quor_msgs/gate_features.h>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "core/settings_file.h"
#include "dialogs/bag_info_dialog.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/route_result_item.h"
#include "graphics/status_notice.h"
#include "support/bag_file_records.h"
#include "support/bulk_bags.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/temporary_working_folder.h"
#include "support/raw_message.h"
#include "support/robot_recording.h"
#include "support/static_map_files.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "tools/navi_frame_store.h"
#include "tools/tf_finder.h"

namespace {

using telvor_test::absolutePath;
using telvor_test::ScriptedPrompter;

// Drives a real main window over its model and checks what opening a map or a bag leaves in the
// title, model, scene, saved settings and message boxes. A test first writes its input files by
// relative name, then opens them through loadFile, a menu action or simulated drag events, and
// reads the outcome once the call returns. Dialog answers have to be queued before the action that
// asks for them. Questions pile up in the prompter until it is cleared, so tests clear it before
// they count those of the next step.
const QString kNoMapTitle = QStringLiteral("Telvor GUI (Release) - [No map]");

// The JSON names its image by a relative path, and each call writes the same m.png again, so
// several maps in one test share an image and differ only in the name of their JSON file. The name
// is used as given, suffix included, which lets a test store a valid map under a suffix the window
// refuses. The pixel vector has to hold width times height values, here 20 x 10 = 200.
void writeMap(const std::string& json) {
  telvor_test::writeGreyPng("m.png", 20, 10, std::vector<uint8_t>(200, 254));
  telvor_test::writeTextFile(json, R"({"image": "m.png", "resolution": 0.05,
      "origin": [0.0, 0.0, 0.0], "occupied_thresh": 65, "free_thresh": 196})");
}

// A short recording with navigation and lidar frames and tracked poses.
void writeRecording(const std::string& path) {
  // Tests in this file rely on what the recording holds: tracked poses, a frame 0 to copy, an
  // index 2 to select, and both costmaps in its last frame. Other options here have to keep these.
  telvor_test::writeRobotRecording(path, telvor_test::BagCompression::Lz4,
                                   telvor_test::smallRecordingOptions(2.0));
}

// The search goes by object name through all descendants of the window. Callers use the result at
// once, so the name has to match the action's object name exactly.
QAction* action(QWidget& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

// The order of the members matters. The prompter is made first and destroyed last, so it is there
// for a question asked while the window is built or torn down. The window holds a pointer to the
// model and is declared after it, so it goes first.
struct MainWindowFiles : testing::Test {
  ScriptedPrompter prompter;
  DataCenter model;
  std::unique_ptr<MainWindow> window{new MainWindow(&model)};

  QMenu* recentMenu() const { return window->findChild<QMenu*>(QStringLiteral("recentFilesMenu")); }
  // A separator becomes "-" instead of being skipped, so a position in this list is also the index
  // in the menu's actions(): 0 is "Clear List", 1 the separator and 2 the newest file.
  QStringList recentEntries() const {
    QStringList texts;
    for (QAction* a : recentMenu()->actions())
      texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }
  // Message boxes of any kind are listed as "title: text", in the order asked since the last
  // clear. File dialogs are left out, so the same expected list serves a file picked in the dialog
  // and one that was dropped.
  QStringList warnings() const {
    QStringList texts;
    for (const ScriptedPrompter::Question& q : prompter.asked()) {
      if (q.kind == ScriptedPrompter::Kind::MessageBox)
        texts << q.title + ": " + q.text;
    }
    return texts;
  }
  // The mime data lives on this stack frame and both events only point to it. That works because
  // sendEvent delivers at once; posting the events would leave them with a dangling pointer.
  void drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter event has to come first. QApplication remembers the widget that accepted it and
    // hands the following drop to that widget, so a drop without an accepted enter reaches no
    // handler.
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
};

// One window goes from map to bag and back to the map, so each load also has to remove what a file
// of the other kind left behind.
TEST_F(MainWindowFiles, MenuLoadsAMapThenABagThenAMapAgain) {
  writeMap("m.json");
  writeRecording("run.bag");
  // The poses and the route are set before the first load so that the checks below see them being
  // cleared. On a new model they would be empty anyway and the checks would prove nothing.
  model.setStartPose(kivo::Pose2{1, 2, 0});
  model.setEndPose(kivo::Pose2{3, 4, 0});
  model.setReferenceRoute({{0, 0, 0}, {1, 1, 0}});

  prompter.queueFileName(absolutePath("m.json"));
  action(*window, "loadMapAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::OpenFile);
  EXPECT_EQ(prompter.asked()[0].title, "Load Map");
  // No file has been opened yet, so the dialog starts in ".". The second dialog below starts in
  // the folder of m.json, which is the current directory written out in full.
  EXPECT_EQ(prompter.asked()[0].directory, ".");
  EXPECT_EQ(prompter.asked()[0].text, "Map data files(*.json *.bag)");
  EXPECT_EQ(window->windowTitle(), "Telvor GUI (Release) - " + absolutePath("m.json"));
  EXPECT_FALSE(model.startPose.hasValue);
  EXPECT_FALSE(model.endPose.hasValue);
  EXPECT_TRUE(model.referenceRoute.empty());
  EXPECT_TRUE(model.routerAtlas->staticMap());
  // The action is enabled in a new window, as StepsAfterALoadRunInOrder asserts, so finding it
  // disabled here shows that loading a map switched it off.
  EXPECT_FALSE(action(*window, "showTrackedPosesAction")->isEnabled());

  prompter.queueFileName(absolutePath("run.bag"));
  action(*window, "loadMapAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].directory, QDir::currentPath()) << "the folder of the last file";
  ASSERT_TRUE(model.bagMaps);
  EXPECT_EQ(model.currentNaviFrameIndex, 0);
  EXPECT_EQ(window->windowTitle(), "Telvor GUI (Release) - " + absolutePath("run.bag"));
  const QList<RouteResultItem*> routes = telvor_test::sceneItemsBottomToTop<RouteResultItem>(
      *window->findChild<GraphicsView*>()->scene());
  // The items are counted instead of stopping at the first match, so a second "Tracked poses"
  // route left in the scene would fail the test too.
  int tracked = 0;
  for (RouteResultItem* route : routes) {
    if (route->title() == "Tracked poses") {
      ++tracked;
      EXPECT_EQ(route->color(), QColor(Qt::lightGray));
      EXPECT_EQ(route->poses().size(), model.bagMaps->trackedPoses.size());
      EXPECT_TRUE(route->isVisible());
    }
  }
  EXPECT_EQ(tracked, 1);
  EXPECT_TRUE(action(*window, "showTrackedPosesAction")->isEnabled());
  EXPECT_EQ(model.recentFiles, QStringList({absolutePath("run.bag"), absolutePath("m.json")}));

  QGraphicsScene& scene = *window->findChild<GraphicsView*>()->scene();
  // Bottom to top, index 0 is the low-resolution map and index 1 the high-resolution one. The
  // pointers are taken here and read again after the next load, so the window has to empty these
  // items and not replace them.
  const QList<ObstacleMapItem*> obstacleMaps =
      telvor_test::sceneItemsBottomToTop<ObstacleMapItem>(scene);
  // The last frame is selected because both costmaps are expected in it. Unless they are seen
  // filled first, finding them empty after the map load would say nothing.
  model.setCurrentNaviFrameIndex(int(model.bagMaps->naviFrames().size()) - 1);
  ASSERT_FALSE(obstacleMaps[0]->boundingRect().isEmpty()) << "the recording's costmaps are shown";
  ASSERT_FALSE(obstacleMaps[1]->boundingRect().isEmpty());

  // The file is already in the list, so it moves to the front instead of being added again:
  // run.bag, m.json becomes m.json, run.bag.
  window->loadFile(absolutePath("m.json"));
  EXPECT_FALSE(model.bagMaps);
  EXPECT_TRUE(obstacleMaps[0]->boundingRect().isEmpty()) << "low-res obstacle map cleared";
  EXPECT_TRUE(obstacleMaps[1]->boundingRect().isEmpty()) << "high-res obstacle map cleared";
  EXPECT_EQ(telvor_test::sceneItemsBottomToTop<RouteResultItem>(
                *window->findChild<GraphicsView*>()->scene())
                .size(),
            0);
  EXPECT_FALSE(action(*window, "showTrackedPosesAction")->isEnabled());
  EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
  EXPECT_EQ(model.recentFiles, QStringList({absolutePath("m.json"), absolutePath("run.bag")}));
  // The list is read through a new QSettings while the window is still open, so it must have been
  // stored by the load itself and not when the window closes.
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  EXPECT_EQ(settings.value("misc/recentFiles").toStringList(), model.recentFiles)
      << "saved at once";
}

// One good map is loaded first and every failing file is then opened in the same window. Each case
// is compared with the state recorded before the loop, so a change made by one failure also shows
// in the cases after it.
TEST_F(MainWindowFiles, FailuresAreReportedAndChangeNothing) {
  writeMap("good.json");
  window->loadFile("good.json");
  ASSERT_TRUE(model.routerAtlas->staticMap());
  // Holding the shared pointer lets the loop compare identity: a map that was read again, even
  // with equal content, would be another object. It also keeps the message alive, so its address
  // cannot be taken by a new one.
  const quor_msgs::MapMsgConstPtr loaded = model.routerAtlas->staticMap();
  const QString title = window->windowTitle();
  // These are set after the good load, because a successful load clears them.
  model.setStartPose(kivo::Pose2{1, 2, 0});
  model.setEndPose(kivo::Pose2{3, 4, 0});
  model.setSecondaryStartPose(kivo::Pose2{5, 6, 0});
  model.setReferenceRoute({{0, 0, 0}, {1, 1, 0}});
  prompter.clear();

  telvor_test::writeTextFile("broken.json", "{resolution");
  telvor_test::writeTextFile("text.bag", "not a bag");
  writeMap("upper.JSON");
  // A PNG that claims 100,000 x 100,000 pixels, and a recording cut short.
  telvor_test::writeTextFile("huge.png", telvor_test::pngHeaderClaiming(100000, 100000));
  telvor_test::writeTextFile("huge.json", R"({"image": "huge.png", "resolution": 0.05,
      "origin": [0.0, 0.0, 0.0], "occupied_thresh": 65, "free_thresh": 196})");
  writeRecording("whole.bag");
  const std::string whole = telvor_test::readTextFile("whole.bag");
  // A bag keeps its index at the end of the file, so the first half still begins like a bag but
  // has lost the part that a reader needs to find its messages.
  telvor_test::writeTextFile("cut.bag", whole.substr(0, whole.size() / 2));
  struct Case {
    const char* path;
    const char* warning;  // null: nothing at all
  };
  // The warnings are prefixes of the text shown. One that ends in a newline also demands that a
  // reason follows it. notes.txt is never written and upper.JSON holds a valid map, yet both
  // expect the suffix message: the suffix is judged before the file is looked at.
  const Case cases[] = {
      {"missing.json", "Load Map: Failed to open map file: missing.json"},
      {"broken.json", "Load Map: Failed to open map file: broken.json"},
      {"text.bag", "Load Map: Failed to open bag file: text.bag.\n"},
      {"missing.bag", "Load Map: Failed to open bag file: missing.bag.\n"},
      {"huge.json", "Load Map: Failed to open map file: huge.json"},
      {"cut.bag", "Load Map: Failed to open bag file: cut.bag.\n"},
      {"upper.JSON", "Load Map: Cannot open upper.JSON.\nOnly map files ending in"},
      {"notes.txt", "Load Map: Cannot open notes.txt.\nOnly map files ending in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    prompter.clear();
    window->loadFile(c.path);
    if (c.warning == nullptr) {
      EXPECT_TRUE(prompter.asked().empty());
    } else {
      ASSERT_EQ(prompter.asked().size(), 1u);
      EXPECT_EQ(prompter.asked()[0].boxKind, ScriptedPrompter::BoxKind::Warning);
      // value(0) gives an empty string when no message box was asked, so that case fails the check
      // below instead of reading past the end of the list.
      const QString shown = warnings().value(0);
      EXPECT_TRUE(shown.startsWith(c.warning)) << shown.toStdString();
      // The reason comes from the loader and is not spelled out here, so only its presence is
      // checked: the text shown has to be longer than a prefix such as "Load Map: Failed to open
      // bag file: text.bag." with its newline.
      if (QString(c.warning).endsWith('\n')) {
        EXPECT_GT(shown.size(), int(strlen(c.warning))) << "the loader's reason follows";
      }
    }
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(model.recentFiles, QStringList({"good.json"}));
    EXPECT_EQ(model.routerAtlas->staticMap(), loaded);
    EXPECT_TRUE(model.startPose.hasValue && model.endPose.hasValue &&
                model.secondaryStartPose.hasValue && model.referenceRoute.size() == 2u)
        << "the planning poses are kept";
  }

  prompter.clear();
  const QString before = window->windowTitle();
  // A null string is what Qt's file dialog returns when the user cancels it.
  prompter.queueFileName(QString());
  action(*window, "loadMapAction")->trigger();
  EXPECT_EQ(window->windowTitle(), before) << "a cancelled dialog loads nothing";
}

// The box says why, below the path: the image named with its fault, or a
// map too large for the planning grid (which would show and plan nothing).
TEST_F(MainWindowFiles, AMapThatCannotBeLoadedIsReportedWithTheReason) {
  telvor_test::writeTextFile("bad.png", "not a png");
  telvor_test::writeGreyPng("vast.png", 200, 200, std::vector<uint8_t>(40000, 254));
  // The tail starts with a comma and closes the object, so each head below has to end after a
  // value with the brace still open.
  const char* const rest = R"(, "origin": [0, 0, 0], "occupied_thresh": 65, "free_thresh": 196})";
  telvor_test::writeTextFile("nopng.json",
                             std::string(R"({"image": "gone.png", "resolution": 0.05)") + rest);
  telvor_test::writeTextFile("badpng.json",
                             std::string(R"({"image": "bad.png", "resolution": 0.05)") + rest);
  // The image itself can be read; the resolution makes the map too large. 200 cells of 5 m are
  // 1000 m, or 20000 cells of 0.05 m a side, and 20000 x 20000 = 400000000 is more than 268435456.
  telvor_test::writeTextFile("vast.json",
                             std::string(R"({"image": "vast.png", "resolution": 5)") + rest);
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"nopng.json", "Cannot read the map image \"gone.png\": the file does not exist."},
      {"badpng.json", "Cannot read the map image \"bad.png\": it is not a PNG image."},
      {"vast.json",
       "Map of 200 x 200 cells of 5 m would need 20000 x 20000 cells of 0.05 m, more than "
       "268435456; it is not converted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    prompter.clear();
    window->loadFile(c.path);
    // Comparing the whole list also demands exactly one box for each load, with the reason on its
    // own line below the path.
    EXPECT_EQ(
        warnings(),
        QStringList{
            QStringLiteral("Load Map: Failed to open map file: %1\n%2").arg(c.path, c.reason)});
    EXPECT_FALSE(model.routerAtlas->staticMap());
    EXPECT_EQ(window->windowTitle(), kNoMapTitle);
    EXPECT_TRUE(model.recentFiles.isEmpty());
  }
}

// Only the exact suffixes ".json" and ".bag" choose a loader; any other file
// gets a box that names them, however it arrived.
TEST_F(MainWindowFiles, AFileOfAnotherKindIsNamedAndLoadsNothing) {
  // Both files have valid content under an upper-case suffix, so nothing but the suffix can be the
  // reason they are refused.
  writeRecording("run.BAG");
  writeMap("m.JSON");
  telvor_test::writeTextFile("notes.txt", "text");
  GraphicsView* view = window->findChild<GraphicsView*>();
  for (const char* name : {"run.BAG", "m.JSON", "notes.txt"}) {
    const QString path = absolutePath(name);
    const QString expected =
        "Load Map: Cannot open " + path +
        ".\nOnly map files ending in \".json\" and recorded bag files ending in \".bag\" can "
        "be opened.";
    struct Way {
      const char* how;
      std::function<void()> load;
    };
    // Three ways in have to end in the same box. The view is given the drop on its viewport, the
    // child widget that covers a scroll area's contents and gets its mouse and drag events. The
    // lambdas refer to the path of this loop pass and run before it ends.
    const Way ways[] = {
        {"picked",
         [&] {
           prompter.queueFileName(path);
           action(*window, "loadMapAction")->trigger();
         }},
        {"dropped on the window", [&] { drop(window.get(), {QUrl::fromLocalFile(path)}); }},
        {"dropped on the map view", [&] { drop(view->viewport(), {QUrl::fromLocalFile(path)}); }},
    };
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(name) + " " + way.how);
      prompter.clear();
      way.load();
      EXPECT_EQ(warnings(), QStringList{expected});
      EXPECT_FALSE(model.bagMaps);
      EXPECT_FALSE(model.routerAtlas->staticMap());
      EXPECT_EQ(window->windowTitle(), kNoMapTitle);
      EXPECT_TRUE(model.recentFiles.isEmpty());
    }
  }
}

TEST_F(MainWindowFiles, BagWithoutFramesOrWithUnknownLayoutsIsLoadedWithAWarning) {
  telvor_test::writeBagWithoutFrames("plain.bag", false);
  window->loadFile("plain.bag");
  EXPECT_EQ(warnings(),
            QStringList({"Load Map: No navi or lidar frame data loaded from bag file: plain.bag"}));
  // The warning does not undo the load: the bag is in the model, the title names it and it enters
  // the recent files.
  ASSERT_TRUE(model.bagMaps);
  EXPECT_EQ(window->windowTitle(), "Telvor GUI (Release) - plain.bag");

  prompter.clear();
  telvor_test::writeBagWithoutFrames("odd.bag", true);
  window->loadFile("odd.bag");
  // This bag also has no frames to show, but the list holds the format box alone, so "/path" in an
  // unknown layout replaces the message about missing frame data.
  EXPECT_EQ(warnings(),
            QStringList({"WARNING: Incompatible message format: Message in incompatible format "
                         "encountered in the following topics:\n/path"}));
  EXPECT_EQ(model.recentFiles, QStringList({"odd.bag", "plain.bag"}));
}

TEST_F(MainWindowFiles, TransformsLeftOutAreSaidInTheStatusBarAndTheBagInfo) {
  {
    // The inner block destroys the writer before loadFile opens the bag, so the file is finished
    // by then.
    telvor_test::TestBagWriter writer("tree.bag");
    // One frame besides those counted by the argument takes a place under the bound. Asking for
    // 10002 therefore leaves out 3 and not 2, and asking for 10001 in the second bag leaves out 2.
    writer.writeAt(ros::Time(10, 0), "/tf", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
                   telvor_test::tfTreeBody(0, uint32_t(TfFinder::kMaxFrames) + 2, 10));
  }
  window->loadFile("tree.bag");
  ASSERT_TRUE(model.bagMaps);
  // No box of its own: only the one every bag without frames gives.
  EXPECT_EQ(warnings(), QStringList({"Load Map: No navi or lidar frame data loaded from bag file: "
                                     "tree.bag"}));
  QLabel* notice = statusNoticeLabel(window.get());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->toolTip(), "Left out of /tf: 3 transforms to frames past the first 10000");

  BagInfoDialog info(model.bagMaps->info, nullptr);
  auto* tree = info.findChild<QTreeWidget*>("treeWidget");
  // The topics are found by position, as children of top-level row 10. A topic has five detail
  // rows, and the sixth, at index 5, is there only when something was left out; the loop at the
  // end of this test checks for the plain five.
  QTreeWidgetItem* tf = tree->topLevelItem(10)->child(0);
  ASSERT_EQ(tf->text(1), "/tf");
  ASSERT_EQ(tf->childCount(), 6);
  EXPECT_EQ(tf->child(5)->text(0), "left out");
  EXPECT_EQ(tf->child(5)->text(1), "3 transforms to frames past the first 10000");

  // Transforms stamped later than tf2 can keep (within a day of the end of
  // ROS time) are left out too, and the bag loads.
  {
    telvor_test::TestBagWriter writer("late.bag");
    writer.writeAt(ros::Time(10, 0), "/tf", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
                   telvor_test::tfTreeBody(0, uint32_t(TfFinder::kMaxFrames) + 1, 10));
    // 4294967295 is the largest second a ROS time can hold. This transform is counted for its
    // stamp and not among the frames past the bound, and the note joins both reasons, with the
    // singular form for one transform.
    writer.writeAt(ros::Time(11, 0), "/tf", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
                   telvor_test::tfTreeBody(0, 1, 4294967295u));
  }
  window->loadFile("late.bag");
  ASSERT_TRUE(model.bagMaps);
  EXPECT_EQ(window->windowTitle(), "Telvor GUI (Release) - late.bag");
  EXPECT_EQ(statusNoticeLabel(window.get())->toolTip(),
            "Left out of /tf: 2 transforms to frames past the first 10000, 1 transform stamped "
            "later than tf2 can keep");

  // A bag that left out nothing says nothing of it.
  writeRecording("run.bag");
  window->loadFile("run.bag");
  // The empty text also shows that the note of the bag loaded before has gone.
  EXPECT_EQ(statusNoticeLabel(window.get())->toolTip(), "");
  BagInfoDialog runInfo(model.bagMaps->info, nullptr);
  tree = runInfo.findChild<QTreeWidget*>("treeWidget");
  for (int i = 0; i < tree->topLevelItem(10)->childCount(); ++i)
    EXPECT_EQ(tree->topLevelItem(10)->child(i)->childCount(), 5);
}

// After a bag is handed over: the planning poses are cleared, then the title
// and the tracked poses change, then the file is recorded and saved, and
// only then the incompatible topics are named.
TEST_F(MainWindowFiles, StepsAfterALoadRunInOrder) {
  telvor_test::writeBagWithoutFrames("odd.bag", true);
  model.setStartPose(kivo::Pose2{1, 2, 0});
  model.setEndPose(kivo::Pose2{3, 4, 0});
  model.setSecondaryStartPose(kivo::Pose2{5, 6, 0});
  model.setReferenceRoute({{0, 0, 0}, {1, 1, 0}});
  QAction* tracked = action(*window, "showTrackedPosesAction");
  // The action has to start enabled, or "tracked off" in the last step would not show a change.
  ASSERT_TRUE(tracked->isEnabled());

  QStringList steps;
  // Each call records what a listener would see at the moment of the signal: the title, the state
  // of the action and the number of questions asked so far. The order of steps that send no signal
  // of their own can be read from these values.
  auto note = [&](const QString& step) {
    steps << QStringLiteral("%1: %2, tracked %3, %4 asked")
                 .arg(step, window->windowTitle())
                 .arg(tracked->isEnabled() ? "on" : "off")
                 .arg(prompter.asked().size());
  };
  // The connections end with this object. It is declared after the list and the lambda they use,
  // so it is destroyed before them and no later signal can reach locals that are gone.
  QObject context;
  QObject::connect(&model, &DataCenter::startPoseChanged, &context, [&] { note("start"); });
  QObject::connect(&model, &DataCenter::endPoseChanged, &context, [&] { note("end"); });
  QObject::connect(&model, &DataCenter::secondaryStartPoseChanged, &context,
                   [&] { note("secondary"); });
  QObject::connect(&model, &DataCenter::recentFilesChanged, &context, [&] {
    note("recent");
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    EXPECT_TRUE(settings.value("misc/recentFiles").toStringList().isEmpty())
        << "saved after the list is handed back";
  });
  window->loadFile("odd.bag");

  // The title and the action change between the third and the fourth entry, so after the poses are
  // cleared and before the recent files are set. Every entry says 0 asked, so the format box
  // checked below came after all of them.
  EXPECT_EQ(steps, QStringList({"start: " + kNoMapTitle + ", tracked on, 0 asked",
                                "end: " + kNoMapTitle + ", tracked on, 0 asked",
                                "secondary: " + kNoMapTitle + ", tracked on, 0 asked",
                                "recent: Telvor GUI (Release) - odd.bag, tracked off, 0 asked"}));
  EXPECT_FALSE(model.startPose.hasValue || model.endPose.hasValue ||
               model.secondaryStartPose.hasValue);
  EXPECT_TRUE(model.referenceRoute.empty());
  EXPECT_EQ(prompter.askedTitles(), QStringList({"WARNING: Incompatible message format"}));
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  EXPECT_EQ(settings.value("misc/recentFiles").toStringList(), QStringList({"odd.bag"}));
}

TEST_F(MainWindowFiles, RecentFilesKeepTwentyNewestFirstAndLoadFromTheMenu) {
  writeMap("m.json");
  window->loadFile("m.json");
  // Opening the same file twice must leave a single entry.
  window->loadFile("m.json");
  EXPECT_EQ(recentEntries(), QStringList({"Clear List", "-", "m.json"}));
  EXPECT_TRUE(recentMenu()->isEnabled());

  QStringList twenty;
  for (int i = 0; i < 20; ++i)
    twenty << QStringLiteral("old%1.json").arg(i);
  model.setRecentFiles(twenty);
  // The list is full with old0 to old19. The new name goes to the front and old19 falls off, which
  // leaves m.json and old0 to old18, again 20. Opening m.json once more moves it within the list,
  // so old18 has to survive.
  window->loadFile("m.json");
  ASSERT_EQ(model.recentFiles.size(), 20);
  EXPECT_EQ(model.recentFiles.front(), "m.json");
  EXPECT_FALSE(model.recentFiles.contains("old19.json"));
  window->loadFile("m.json");
  EXPECT_TRUE(model.recentFiles.contains("old18.json")) << "re-opening drops nothing";

  // An entry loads its file; the menu is rebuilt while its handler runs.
  writeMap("n.json");
  window->loadFile("n.json");
  // This is a copy of the menu's list, with n.json at index 2 and m.json at index 3. Once the
  // entry has been triggered the menu holds new actions, so the checks after it ask the menu again
  // instead of using this copy.
  const QList<QAction*> entries = recentMenu()->actions();
  ASSERT_EQ(entries[3]->text(), "m.json");
  entries[3]->trigger();
  EXPECT_EQ(window->windowTitle(), "Telvor GUI (Release) - m.json");
  EXPECT_EQ(recentEntries().mid(2, 2), QStringList({"m.json", "n.json"}));

  // "No" is tried first and must leave the 20 entries alone; "Yes" then empties the list, disables
  // the menu and stores the empty list.
  prompter.queueButton(QMessageBox::No);
  recentMenu()->actions()[0]->trigger();
  EXPECT_EQ(prompter.asked().back().title, "Confirm clearing recent files");
  EXPECT_EQ(prompter.asked().back().text,
            "Are you sure that you want to delete recent files list?");
  EXPECT_EQ(model.recentFiles.size(), 20);

  prompter.queueButton(QMessageBox::Yes);
  recentMenu()->actions()[0]->trigger();
  EXPECT_TRUE(model.recentFiles.isEmpty());
  EXPECT_FALSE(recentMenu()->isEnabled());
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  EXPECT_TRUE(settings.value("misc/recentFiles").toStringList().isEmpty());
  EXPECT_TRUE(prompter.allAnswered());
}

// A click on an entry of the open menu: loading rebuilds the menu under
// the click.
TEST_F(MainWindowFiles, AClickOnARecentEntryLoadsItsFile) {
  writeMap("m.json");
  writeMap("n.json");
  window->loadFile("m.json");
  window->loadFile("n.json");
  window->show();
  QMenu* menu = recentMenu();
  // popup returns at once, where exec would block the test until the menu closes. The menu has to
  // be on screen before its entry can be clicked, hence the wait.
  menu->popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // value(3) gives null if the menu is shorter than expected. Index 3 is m.json, behind "Clear
  // List", the separator and the newer n.json.
  QAction* entry = menu->actions().value(3);
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->text(), "m.json");
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
  EXPECT_EQ(window->windowTitle(), "Telvor GUI (Release) - m.json");
  EXPECT_EQ(model.recentFiles, QStringList({"m.json", "n.json"}));
  // Runs the event loop briefly, so that events still queued after the click are handled while the
  // window and its menu exist.
  QTest::qWait(10);
}

TEST_F(MainWindowFiles, DropsLoadTheFirstLocalFileOnly) {
  struct Case {
    const char* why;
    bool urls;
    bool accepted;
  };
  // Only the enter event is sent here. a.json has not been written yet, so the answer depends on
  // the kind of data offered and not on whether the file can be opened.
  const Case cases[] = {{"a file is offered", true, true}, {"plain text is not", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QMimeData data;
    if (c.urls)
      data.setUrls({QUrl::fromLocalFile(absolutePath("a.json"))});
    else
      data.setText(QStringLiteral("a.json"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted);
  }

  writeMap("a.json");
  writeMap("b.json");
  // If both files were loaded, b.json would stand in front of a.json in the recent files.
  drop(window.get(),
       {QUrl::fromLocalFile(absolutePath("a.json")), QUrl::fromLocalFile(absolutePath("b.json"))});
  EXPECT_EQ(model.recentFiles, QStringList({absolutePath("a.json")}));

  drop(window.get(), {QUrl(QStringLiteral("https://example.com/b.json"))});
  EXPECT_EQ(model.recentFiles, QStringList({absolutePath("a.json")})) << "a web link does nothing";

  GraphicsView* view = window->findChild<GraphicsView*>();
  drop(view->viewport(), {QUrl::fromLocalFile(absolutePath("b.json"))});
  EXPECT_EQ(model.recentFiles, QStringList({absolutePath("b.json"), absolutePath("a.json")}))
      << "the map view hands its drops to the window";
}

// The frames of a bag replaced by another one, with the messages only they
// hold, are freed beside the window's thread.
TEST_F(MainWindowFiles, TheReplacedBagsFramesAreFreedBesideTheWindowsThread) {
  writeRecording("first.bag");
  writeRecording("second.bag");
  window->loadFile("first.bag");
  ASSERT_TRUE(model.bagMaps);
  // A message that only the loaded bag's frames hold tells on which thread
  // the bag lets it go.
  std::thread::id freedOn;
  int freed = 0;
  {
    // The frame is a copy, and its new message gets a deleter that notes the thread it runs on. A
    // shared pointer calls its deleter when the last owner lets go, so this block has to end
    // first: after it the bag's frames are the sole owner.
    quor::NaviFrame frame = model.bagMaps->naviFrames().frame(0);
    frame.gates = boost::shared_ptr<const quor_msgs::GateFeatures>(
        new quor_msgs::GateFeatures, [&](const quor_msgs::GateFeatures* gates) {
          freedOn = std::this_thread::get_id();
          ++freed;
          delete gates;
        });
    model.bagMaps->setNaviFrames(quor::NaviFrameStore(std::vector<quor::NaviFrame>{frame}));
  }
  window->loadFile("second.bag");
  ASSERT_TRUE(model.bagMaps);
  EXPECT_EQ(model.bagMaps->info.fileName.toStdString(), "second.bag");
  // The counter and the thread id are plain variables read right after loadFile, so the freeing on
  // the other thread has to be complete when loadFile returns.
  EXPECT_EQ(freed, 1);
  EXPECT_NE(freedOn, std::this_thread::get_id());
  EXPECT_EQ(window->windowTitle(), "Telvor GUI (Release) - second.bag");
}

// A bag whose index holds a damaged connection record, loaded after a good
// bag: the check refuses it before rosbag reads it, and the good bag stays
// with its frame, title, recent files and tracked poses.
TEST_F(MainWindowFiles, ADamagedBagAfterAGoodOneKeepsEverything) {
  writeRecording("good.bag");
  window->loadFile("good.bag");
  ASSERT_TRUE(model.bagMaps);
  const quor::BagMaps* loaded = model.bagMaps.get();
  // An index other than 0 is chosen so that a reset to the first frame would be noticed.
  model.setCurrentNaviFrameIndex(2);
  const QString title = window->windowTitle();
  const quor_msgs::MapMsgConstPtr map = model.routerAtlas->staticMap();
  const QStringList recent = model.recentFiles;
  prompter.clear();

  telvor_test::BagBytes bag = telvor_test::readBagBytes("good.bag");
  // The helper changes the bytes in place and returns the reason the check is expected to give, so
  // it has to run before the bytes are written to damaged.bag.
  const QString text = QString::fromStdString(telvor_test::damageConnectionTopicField(bag));
  telvor_test::writeBagBytes("damaged.bag", bag);
  window->loadFile("damaged.bag");

  EXPECT_EQ(warnings(), QStringList({"Load Map: Failed to open bag file: damaged.bag.\n" + text}));
  EXPECT_EQ(model.bagMaps.get(), loaded);
  EXPECT_EQ(model.currentNaviFrameIndex, 2);
  EXPECT_EQ(model.routerAtlas->staticMap(), map);
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(model.recentFiles, recent);
  EXPECT_TRUE(action(*window, "showTrackedPosesAction")->isEnabled());
}

}  // namespace
