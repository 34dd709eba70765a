// The walk of the main window that finds what a user can run on it (the
// large-message sweep runs every entry it finds): entries of each kind are
// found where a user meets them, a context-menu entry runs through the
// menu as a click runs it, and entries added at run time are found.

#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <set>

#include "dialogs/main_window_fixture.h"
#include "graphics/lidar_point_square.h"
#include "support/qt/context_menu_targets.h"
#include "support/qt/temporary_working_folder.h"
#include "support/qt/window_actions.h"
#include "support/qt/window_entries.h"

namespace {

using telvor_test::WindowEntry;
using Kind = WindowEntry::Kind;

struct WindowEntries : telvor_test::MainWindowFixtureWith<telvor_test::EveryPageShown> {
  void SetUp() override {
    window->resize(1280, 800);
    window->show();
  }

  const WindowEntry* find(const std::vector<WindowEntry>& entries, const QString& place,
                          const QString& textOrName) const {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const WindowEntry& e) {
      return e.place == place && (e.text == textOrName || e.objectName == textOrName);
    });
    return found != entries.end() ? &*found : nullptr;
  }
};

TEST_F(WindowEntries, FindsEachKindWhereTheUserMeetsIt) {
  const std::vector<WindowEntry> entries = telvor_test::findWindowEntries(*window);
  struct Expected {
    Kind kind;
    const char* place;
    const char* textOrName;
    const char* page;
  };
  const Expected expected[] = {
      {Kind::Action, "File menu", "loadMapAction", ""},
      {Kind::Action, "File menu", "Export Obstacle Map...", ""},
      {Kind::Action, "Tools menu", "collisionDetectorAction", ""},
      {Kind::Action, "tool bar", "showStaticMapAction", ""},
      {Kind::Action, "tool bar", "Zoom to robot", ""},
      {Kind::Button, "Bag page", "goToNextFrameButton", "Bag"},
      {Kind::Button, "Lidar page", "exportAllButton", "Lidar"},
      {Kind::Button, "tool box", "Route", ""},
      {Kind::Action, "Bag page, Move actions menu", "Show move task list...", "Bag"},
      {Kind::Action, "V2X page, Operations menu", "Params...", "V2X"},
      {Kind::MenuEntry, "Bag page, fieldTreeWidget menu", "Copy field name", "Bag"},
      {Kind::MenuEntry, "Bag page, fieldTreeWidget menu", "Copy value", "Bag"},
      {Kind::MenuEntry, "graphicsView menu", "Planning > Set start", ""},
      {Kind::MenuEntry, "graphicsView menu", "V2X > Add nearby robot", ""},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.place) + " > " + e.textOrName);
    const WindowEntry* entry = find(entries, e.place, e.textOrName);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, e.kind);
    EXPECT_EQ(entry->page, e.page);
  }

  // Each entry once, under a name of its own; the buttons a tool bar makes
  // for its actions are the actions', and the "File" menu is no entry.
  std::set<QString> ids;
  for (const WindowEntry& entry : entries) {
    EXPECT_TRUE(ids.insert(entry.id).second) << entry.id.toStdString();
    EXPECT_FALSE(entry.kind == Kind::Button && entry.place == "tool bar")
        << entry.text.toStdString();
  }
  EXPECT_EQ(find(entries, "", "File"), nullptr);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const WindowEntry& e) { return e.objectName == "loadMapAction"; }),
            1)
      << "Load Map is in the File menu and on the tool bar: one entry";
}

// The map view's entry runs through the menu a right click opens, and the
// entries it brings (the robot's own menu in the V2X list) are found when
// the window is walked again.
TEST_F(WindowEntries, MenuEntryRunsAsAClickAndWhatItAddsIsFound) {
  std::vector<WindowEntry> entries = telvor_test::findWindowEntries(*window);
  const WindowEntry* add = find(entries, "graphicsView menu", "V2X > Add nearby robot");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(find(entries, "V2X page, robotListWidget menu", "Edit pose..."), nullptr)
      << "no robot of the user's own yet";
  auto* robots = window->findChild<QListWidget*>("robotListWidget");
  ASSERT_NE(robots, nullptr);
  const int before = robots->count();
  const QString fingerprint = telvor_test::windowEntryFingerprint(*window);

  QString why;
  ASSERT_TRUE(telvor_test::runWindowEntry(*add, &why)) << why.toStdString();
  EXPECT_EQ(robots->count(), before + 1);
  EXPECT_NE(telvor_test::windowEntryFingerprint(*window), fingerprint);

  entries = telvor_test::findWindowEntries(*window);
  const WindowEntry* edit = find(entries, "V2X page, robotListWidget menu", "Edit pose...");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->kind, Kind::MenuEntry);
  EXPECT_EQ(edit->page, "V2X");
  EXPECT_TRUE(telvor_test::windowEntryOffered(*edit));

  // An entry the menu no longer holds is not run, and says why.
  WindowEntry gone = *edit;
  gone.menuPath = QStringList{"No such entry"};
  EXPECT_FALSE(telvor_test::runWindowEntry(gone, &why));
  EXPECT_EQ(why, "the menu holds no such entry");
}

// Entries a page gains at run time are found without any list naming them.
TEST_F(WindowEntries, EntriesAddedToAPageAtRunTimeAreFound) {
  auto* toolBox = window->findChild<QToolBox*>("toolBox");
  ASSERT_NE(toolBox, nullptr);
  QWidget* routePage = nullptr;
  for (int i = 0; i < toolBox->count(); ++i) {
    if (toolBox->itemText(i) == "Route")
      routePage = toolBox->widget(i);
  }
  ASSERT_NE(routePage, nullptr);
  auto* probe = new QPushButton("Probe the routes", routePage);
  probe->setObjectName("probeButton");
  int clicks = 0;
  QObject::connect(probe, &QPushButton::clicked, [&clicks] { ++clicks; });
  auto* more = window->findChild<QToolButton*>("moreActionButton");
  ASSERT_TRUE(more != nullptr && more->menu() != nullptr);
  QAction* added = more->menu()->addAction("Show probe list...");
  added->setEnabled(false);

  const std::vector<WindowEntry> entries = telvor_test::findWindowEntries(*window);
  const WindowEntry* button = find(entries, "Route page", "probeButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text, "Probe the routes");
  EXPECT_EQ(button->page, "Route");
  ASSERT_TRUE(telvor_test::runWindowEntry(*button));
  EXPECT_EQ(clicks, 1);

  const WindowEntry* action = find(entries, "Bag page, Move actions menu", "Show probe list...");
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->enabled);
  QString why;
  EXPECT_FALSE(telvor_test::runWindowEntry(*action, &why));
  EXPECT_EQ(why, "disabled");

  // A button hidden on its page is not the user's to click.
  probe->hide();
  EXPECT_EQ(find(telvor_test::findWindowEntries(*window), "Route page", "probeButton"), nullptr);
}

// A tree of one's own with a menu of its own: it is asked for on one row of
// each kind, the heaviest, and an entry runs as a click runs it.
TEST(ContextMenus, EachKindOfRowIsClickedAtItsHeaviestAndEntriesRunAsClicks) {
  QTreeWidget tree;
  tree.setColumnCount(2);
  tree.setContextMenuPolicy(Qt::CustomContextMenu);
  auto* small = new QTreeWidgetItem(&tree, {"small", "1"});
  auto* large = new QTreeWidgetItem(&tree, {"large", "first 4096 of 10485760 characters shown: x"});
  auto* section = new QTreeWidgetItem(&tree, {"section"});
  for (int i = 0; i < 100; ++i)
    new QTreeWidgetItem(section, {QString("[%1]").arg(i), "(1, 2)"});
  tree.resize(400, 300);
  tree.show();
  QStringList clickedRows;
  int marked = 0;
  QObject::connect(&tree, &QWidget::customContextMenuRequested, [&](const QPoint& at) {
    QTreeWidgetItem* row = tree.itemAt(at);
    if (row == nullptr)
      return;
    clickedRows << row->text(0);
    QMenu menu;
    menu.addAction("&Copy value");
    QMenu* more = menu.addMenu("More");
    QObject::connect(more->addAction(QString("Mark all %1 points").arg(row->childCount())),
                     &QAction::triggered, [&] { ++marked; });
    menu.exec(tree.viewport()->mapToGlobal(at));
  });

  const std::vector<telvor_test::MenuTarget> targets = telvor_test::contextMenuTargets(tree);
  const auto rowTarget = [&](const QString& label, int column) {
    for (const telvor_test::MenuTarget& target : targets)
      if (target.kind == telvor_test::MenuTarget::Kind::Row && target.column == column &&
          target.label.startsWith("row \"" + label + "\""))
        return &target;
    return static_cast<const telvor_test::MenuTarget*>(nullptr);
  };
  ASSERT_NE(rowTarget("large", 1), nullptr) << "a leaf's value column: the one showing the most";
  EXPECT_EQ(rowTarget("small", 1), nullptr) << "of the same kind, lighter";
  ASSERT_NE(rowTarget("section", 0), nullptr) << "a row with rows of its own";
  EXPECT_GT(rowTarget("large", 1)->weight, 10485760.0);
  const auto points = std::count_if(targets.begin(), targets.end(), [](const auto& target) {
    return target.label.startsWith("row \"section > [");
  });
  EXPECT_EQ(points, 2) << "the 100 rows under the section are one kind, clicked in each column";
  (void)small;
  (void)large;

  std::vector<telvor_test::MenuLeaf> leaves;
  ASSERT_TRUE(telvor_test::withShownContextMenu(
      *rowTarget("section", 0), [&](QMenu& menu) { leaves = telvor_test::menuLeaves(menu); }));
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0].path, QStringList{"Copy value"});
  EXPECT_EQ(leaves[1].path, (QStringList{"More", "Mark all 100 points"}));

  // A row inside a closed section is opened to be clicked, and closed again.
  const auto inside = std::find_if(targets.begin(), targets.end(), [](const auto& target) {
    return target.label.startsWith("row \"section > [");
  });
  ASSERT_NE(inside, targets.end());
  ASSERT_TRUE(telvor_test::withShownContextMenu(*inside, [](QMenu&) {}));
  EXPECT_TRUE(inside->label.startsWith("row \"section > " + clickedRows.last() + "\""))
      << inside->label.toStdString() << " clicked " << clickedRows.last().toStdString();
  EXPECT_FALSE(section->isExpanded()) << "the tree is left as it was";

  // Asked for again on another row the count differs; the entry is the same.
  QString why;
  EXPECT_TRUE(telvor_test::clickContextMenuEntry(*rowTarget("large", 1),
                                                 {"More", "Mark all 100 points"}, &why))
      << why.toStdString();
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(clickedRows.last(), "large");
  EXPECT_FALSE(telvor_test::clickContextMenuEntry(*rowTarget("large", 1), {"Delete"}, &why));
  EXPECT_EQ(why, "the menu holds no such entry");
  EXPECT_EQ(marked, 1);
}

// Items of a graphics view: one place for each class and keys of data, and
// lidar point squares apart by whether their points take fog marks (a
// message whose seq repeats in its topic offers other entries).
TEST(ContextMenus, EachKindOfItemIsClickedOnce) {
  QGraphicsScene scene;
  QGraphicsView view(&scene);
  view.setContextMenuPolicy(Qt::CustomContextMenu);
  const auto addSquare = [&](double x, bool takesMarks) {
    auto* square = new LidarPointSquare(QRectF(x, 0, 1, 1));
    if (takesMarks)
      square->setFogMarkKey(0, int(x));
    scene.addItem(square);
  };
  addSquare(0, true);
  addSquare(2, true);
  addSquare(4, false);
  addSquare(6, false);
  QGraphicsItem* feature = scene.addRect(8, 0, 1, 1);
  feature->setData(1, qulonglong(1));
  scene.addRect(10, 0, 1, 1);
  view.resize(400, 300);
  view.show();

  QStringList labels;
  for (const telvor_test::MenuTarget& target : telvor_test::contextMenuTargets(view))
    labels << target.label.section(" at (", 0, 0);
  labels.sort();
  EXPECT_EQ(labels, QStringList({"a LidarPointSquare", "a LidarPointSquare", "a QGraphicsRectItem",
                                 "a QGraphicsRectItem", "the middle of the view"}));
}

TEST(ContextMenus, EntryKeysWriteNumbersAndFilesAlike) {
  struct Case {
    QStringList path;
    const char* key;
  };
  const Case cases[] = {
      {{"Mark all 12 points as fog"}, "Mark all N points as fog"},
      {{"MapInfo features", "pose: (5.300, -9.000, 1.571)"}, "MapInfo features > pose: (N, N, N)"},
      {{"Recent Files", "/work/tmp/sweep/odom-10M.bag"}, "Recent Files > <file>"},
      {{"Show /horizontal_laser_2d/points2"}, "Show /horizontal_laser_Nd/pointsN"},
      {{"&Copy"}, "&Copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.join(" > ").toStdString());
    EXPECT_EQ(telvor_test::entryKey(c.path), c.key);
  }
  EXPECT_EQ(telvor_test::shownText("&Load Map... && more"), "Load Map... & more");
}

// What a timing program answers when it cannot know the questions: what a
// user who confirms would answer; queued answers still come first.
TEST(ContextMenus, UnqueuedQuestionsAreAnsweredAsAUserWhoConfirms) {
  telvor_test::TemporaryWorkingFolder folder;
  telvor_test::ScriptedPrompter prompter;
  prompter.setUnqueuedAnswers(telvor_test::userAnswers("/bags/a.bag", "/work/route.geojson"));
  using namespace prompter_buttons;
  Prompter& ask = Prompter::instance();
  EXPECT_EQ(ask.messageBox(nullptr, Prompter::BoxKind::Question, "Remove", "?", kYes | kNo, kNo),
            kYes);
  EXPECT_EQ(ask.messageBox(nullptr, Prompter::BoxKind::Warning, "Failed", "!", 0, 0), kOk);
  EXPECT_EQ(ask.messageBox(nullptr, Prompter::BoxKind::Question, "Save marks?", "?",
                           kSave | kDiscard | kCancel, kCancel),
            kSave);
  EXPECT_EQ(ask.saveFileName(nullptr, "Save navi frame snapshot", ".", "ROS bag file (*.bag)"),
            telvor_test::absolutePath("save-navi-frame-snapshot.bag"));
  EXPECT_EQ(ask.openFileName(nullptr, "Load Map", ".", "Map data files(*.json *.bag)"),
            "/bags/a.bag");
  EXPECT_EQ(ask.openFileName(nullptr, "Load Route GeoJSON", ".", "GeoJSON (*.geojson)"),
            "/work/route.geojson");
  EXPECT_EQ(ask.openFileName(nullptr, "Open image", ".", "Images (*.png)"), "");
  QString text = "kept";
  EXPECT_TRUE(ask.text(nullptr, "Route title", "Change title to:", text));
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(prompter.allAnswered());
  EXPECT_EQ(prompter.asked().size(), 8u);

  prompter.queueButton(kNo);
  EXPECT_EQ(ask.messageBox(nullptr, Prompter::BoxKind::Question, "Remove", "?", kYes | kNo, kNo),
            kNo)
      << "a queued answer first";
}

}  // namespace
