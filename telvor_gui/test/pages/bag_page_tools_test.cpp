// The bag page's tools on bags written by the test: the snapshot bag of the
// current frame written and read back, the /rosout dump, rqt_bag started
// through the process seam (and for real, from a stand-in first on PATH),
// and the more-actions entries with their dialogs and reports.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rosbag/message_instance.h>
#include <sys/stat.h>

#include "pages/bag_page_fixture.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/recording_process_launcher.h"
#include "support/qt/temporary_working_folder.h"
#include "support/large_records.h"
#include "support/static_map_files.h"
#include "tools/bag_record_source.h"
#include "tools/costmap_peek.h"
#include "tools/navi_frame.h"
#include "tools/navi_frame_store.h"

namespace {

using bag_page_test::BagPageTest;
using bag_page_test::PageBag;
using telvor_test::absolutePath;
using telvor_test::ScriptedPrompter;

// Poses at 0 ... 4 s and costmaps at 0.5 and 2.5 s, each completing a
// frame (frames at 0.5, 1, 2, 2.5, 3 and 4 s), log messages at 0.5 and
// 2.5 s, a scan at 1.5 s.
class BagPageToolsTest : public BagPageTest {
 protected:
  void SetUp() override {
    bag = bag_page_test::posesBag(4)
              .costmap(0.5, 12.3456, -3.2)
              .costmap(2.5, 1.0, 2.02)
              .rosout(0.5, 1, "planner up")
              .rosout(2.5, 2, "blocked")
              .scan(1.5)
              .write("R3_tools.bag");
    ASSERT_TRUE(bag);
    ASSERT_EQ(bag->naviFrames().size(), 6u);
    model.setBagMaps(bag);
    prompter.clear();
  }

  // Runs a dialog action through the prompter and returns what the text
  // dialog it opened showed.
  QString reportOf(const QString& entry) {
    QString shown = QStringLiteral("<no dialog>");
    prompter.queueDialog([&shown](QDialog& dialog) {
      auto* browser = dialog.findChild<QTextBrowser*>();
      shown = browser ? browser->toPlainText() : QStringLiteral("<no browser>");
      return int(QDialog::Accepted);
    });
    QAction* action = moreAction(entry);
    if (action != nullptr) {
      action->trigger();
    }
    return shown;
  }

  // Made before SetUp writes the bag: the tests look at the bags of the
  // whole folder.
  telvor_test::TemporaryWorkingFolder folder;
  sp<quor::BagMaps> bag;
};

TEST_F(BagPageToolsTest, SnapshotHoldsTheCheckedTopicsOfTheCurrentFrame) {
  typeFrameNumber("5");
  const quor::NaviFrame& frame = bag->naviFrames().frame(4);
  ASSERT_EQ(frame.stamp, PageBag::at(3));
  ASSERT_EQ(frame.topicStamps.get("/costmap/low_res"), PageBag::at(2.5));

  QStringList listed;
  QObject* parent = nullptr;
  prompter.queueDialog([&listed, &parent](QDialog& dialog) {
    parent = dialog.parent();
    auto* list = dialog.findChild<QListWidget*>();
    if (list == nullptr) {
      return int(QDialog::Rejected);
    }
    for (int i = 0; i < list->count(); ++i) {
      listed << list->item(i)->text();
      if (list->item(i)->text() == "/costmap/low_res") {
        list->item(i)->setCheckState(Qt::Unchecked);
      }
    }
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  prompter.queueFileName(absolutePath("snap.bag"));
  button("frameSnapshotButton")->click();

  EXPECT_EQ(listed, (QStringList{"/costmap/low_res", "/tracked_pose"}));
  EXPECT_EQ(parent, page.get());
  ASSERT_EQ(prompter.asked().size(), 2u);
  const ScriptedPrompter::Question& save = prompter.asked()[1];
  EXPECT_EQ(save.kind, ScriptedPrompter::Kind::SaveFile);
  EXPECT_EQ(save.title, "Save navi frame snapshot");
  EXPECT_EQ(save.directory, bag->snapshotFileName(frame.stamp));
  EXPECT_EQ(save.text, "ROS bag file (*.bag)");
  EXPECT_TRUE(prompter.allAnswered());

  telvor_test::TestBagReader snapshot("snap.bag");
  ASSERT_EQ(snapshot.records().size(), 1u);
  EXPECT_EQ(snapshot.records()[0].getTopic(), "/tracked_pose");
  EXPECT_EQ(snapshot.records()[0].getTime(), PageBag::at(3));
}

TEST_F(BagPageToolsTest, CancelledOrFailedSnapshots) {
  struct Case {
    const char* why;
    bool accept;
    QString target;
    QStringList titles;  // of every question asked
    QString warning;
  };
  const QString title = "Save navi frame snapshot";
  const Case cases[] = {
      {"topics cancelled", false, "", {"Select topics"}, ""},
      {"file cancelled", true, "", {"Select topics", title}, ""},
      {"over the open bag",
       true,
       absolutePath("R3_tools.bag"),
       {"Select topics", title, title},
       "Error in saving snapshot, see stdout for more information."},
  };
  const QByteArray bagBytes = QByteArray::fromStdString(telvor_test::readTextFile("R3_tools.bag"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    prompter.clear();
    prompter.queueDialog([&c](QDialog& dialog) {
      if (!c.accept) {
        dialog.reject();
        return dialog.result();
      }
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      return dialog.result();
    });
    if (!c.target.isEmpty()) {
      prompter.queueFileName(c.target);
    }
    page->onFrameSnapshotButtonClicked();
    EXPECT_EQ(prompter.askedTitles(), c.titles);
    if (!c.warning.isEmpty()) {
      ASSERT_EQ(prompter.asked().size(), 3u);
      EXPECT_EQ(prompter.asked()[2].boxKind, ScriptedPrompter::BoxKind::Warning);
      EXPECT_EQ(prompter.asked()[2].text, c.warning);
    }
    EXPECT_EQ(QByteArray::fromStdString(telvor_test::readTextFile("R3_tools.bag")), bagBytes);
    EXPECT_EQ(QDir::current().entryList({"*.bag"}, QDir::Files), QStringList{"R3_tools.bag"});
  }
}

// The copy of a record takes twice its size: a decoded message kept for
// reuse past the bag's budget (the newest is kept whatever its size) is given
// back before it; messages within the budget stay.
TEST_F(BagPageToolsTest, SnapshotGivesBackADecodedMessagePastTheBudgetFirst) {
  typeFrameNumber("5");
  // The costmap of another frame than the one shown, which holds its own.
  const quor::NaviFrame frame = bag->naviFrames().frame(0);
  ASSERT_TRUE(frame.lowResCostmap);
  ASSERT_NE(frame.lowResCostmap, bag->naviFrames().frame(4).lowResCostmap);
  for (const bool pastBudget : {false, true}) {
    SCOPED_TRACE(pastBudget);
    bag->setRecentBudget(pastBudget ? 0 : quor::BagRecordSource::kDefaultRecentBudget);
    ASSERT_TRUE(frame.lowResCostmap.load());
    ASSERT_GT(bag->recentBytes(), 0u);
    prompter.clear();
    prompter.queueDialog([](QDialog& dialog) {
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      return dialog.result();
    });
    prompter.queueFileName(absolutePath("snap.bag"));
    button("frameSnapshotButton")->click();
    EXPECT_EQ(prompter.askedTitles(), QStringList({"Select topics", "Save navi frame snapshot"}));
    EXPECT_EQ(bag->recentBytes() > 0, !pastBudget);
    EXPECT_EQ(frame.lowResCostmap.isLoaded(), !pastBudget);
    telvor_test::TestBagReader snapshot("snap.bag");
    EXPECT_EQ(snapshot.records().size(), 2u);
  }
}

TEST_F(BagPageToolsTest, RosoutDumpGoesBesideTheBagByDefault) {
  EXPECT_EQ(BagPage::rosoutDumpPath("/data/run.2.bag"), "/data/run.2.log");
  EXPECT_EQ(BagPage::rosoutDumpPath("R3_tools.bag"), absolutePath("R3_tools.log"));

  prompter.queueFileName(absolutePath("out.log"));
  moreAction("Dump /rosout log...")->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].title, "Dump /rosout");
  EXPECT_EQ(prompter.asked()[0].directory, absolutePath("R3_tools.log"));
  EXPECT_EQ(prompter.asked()[0].text, "*.log");
  EXPECT_EQ(telvor_test::readTextFile("out.log"),
            "-----\n"
            "header.seq: 1\n"
            "header.stamp: 1700000000.500000000, 0.0000s (0m00.00s), 2023-11-14 22:13:20.500\n"
            "level: 2\n"
            "name: /planner\n"
            "msg: planner up\n"
            "file: planner.cpp\n"
            "function: plan\n"
            "line:7\n"
            "-----\n"
            "header.seq: 2\n"
            "header.stamp: 1700000002.500000000, 2.0000s (0m02.00s), 2023-11-14 22:13:22.500\n"
            "level: 2\n"
            "name: /planner\n"
            "msg: blocked\n"
            "file: planner.cpp\n"
            "function: plan\n"
            "line:7\n");

  // A target whose name is not ASCII is written under that name.
  prompter.clear();
  const QString accentedName = QString::fromUtf8("run_\u00e9t\u00e9.log");
  const QString accented = absolutePath(accentedName);
  prompter.queueFileName(accented);
  moreAction("Dump /rosout log...")->trigger();
  EXPECT_EQ(prompter.askedTitles(), QStringList{"Dump /rosout"});
  EXPECT_TRUE(QFileInfo::exists(accented));
  EXPECT_EQ(QDir::current().entryList({"run_*"}, QDir::Files), QStringList{accentedName});

  // A cancelled dialog writes nothing; a target that cannot be written, or
  // that is the open bag, is reported.
  prompter.clear();
  moreAction("Dump /rosout log...")->trigger();
  EXPECT_EQ(prompter.askedTitles(), QStringList{"Dump /rosout"});
  for (const QString& target :
       {absolutePath("R3_tools.bag"), absolutePath("no_such_folder/out.log")}) {
    SCOPED_TRACE(target.toStdString());
    prompter.clear();
    prompter.queueFileName(target);
    moreAction("Dump /rosout log...")->trigger();
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[1].boxKind, ScriptedPrompter::BoxKind::Warning);
    EXPECT_EQ(prompter.asked()[1].title, "Dump /rosout");
    EXPECT_EQ(prompter.asked()[1].text,
              "Error in dumping the /rosout log, see stdout for more information.");
  }
  ASSERT_TRUE(model.bagMaps);
  EXPECT_TRUE(quor::BagMaps::create("R3_tools.bag")) << "the bag is left as it was";
}

// A dump long enough for its progress dialog to report: the bar rises to
// its end while the dump runs; a dump cancelled half way leaves no file,
// and a file already at the target as it was.
TEST_F(BagPageToolsTest, ALongDumpShowsItsProgressAndCancellingItLeavesTheTarget) {
  constexpr int kMessages = 40000;
  bag_page_test::PageBag many = bag_page_test::posesBag(2);
  for (int i = 0; i < kMessages; ++i) {
    many.rosout(1.0 + i * 1e-5, uint32_t(i), "a line of the planner's log, long as such lines are");
  }
  const sp<quor::BagMaps> longBag = many.write("long.bag");
  ASSERT_TRUE(longBag);
  model.setBagMaps(longBag);

  // Runs a dump to `target` and watches the bar of its dialog; with
  // `cancelMidway` the dump is cancelled at the first value past 0.
  struct BarWatch {
    std::vector<int> values;
    int maximum = 0;
  };
  const auto dump = [this](const QString& target, bool cancelMidway) {
    auto watch = std::make_shared<BarWatch>();
    QTimer::singleShot(0, page.get(), [this, watch, cancelMidway] {
      auto* dialog = page->findChild<QProgressDialog*>();
      ASSERT_NE(dialog, nullptr) << "no dump is running";
      watch->maximum = dialog->maximum();
      QObject::connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged, dialog,
                       [dialog, watch, cancelMidway](int value) {
                         watch->values.push_back(value);
                         if (cancelMidway && value > 0) {
                           dialog->cancel();
                         }
                       });
    });
    prompter.clear();
    prompter.queueFileName(absolutePath(target));
    moreAction("Dump /rosout log...")->trigger();
    return *watch;
  };

  {
    SCOPED_TRACE("to the end");
    const BarWatch watch = dump("whole.log", false);
    ASSERT_FALSE(watch.values.empty()) << "the window kept its events going during the dump";
    EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
    EXPECT_EQ(watch.values.back(), watch.maximum);
    const QString text = QString::fromStdString(telvor_test::readTextFile("whole.log"));
    EXPECT_EQ(text.count(QStringLiteral("-----\n")), kMessages);
    EXPECT_TRUE(text.endsWith(QStringLiteral("function: plan\nline:7\n")));
    EXPECT_EQ(prompter.askedTitles(), QStringList{"Dump /rosout"}) << "nothing but the file";
  }
  {
    SCOPED_TRACE("cancelled over an earlier dump");
    telvor_test::writeTextFile("kept.log", "an earlier dump\n");
    const BarWatch watch = dump("kept.log", true);
    ASSERT_FALSE(watch.values.empty());
    EXPECT_LT(watch.values.back(), watch.maximum) << "stopped half way";
    // Only its start, should it hold a whole dump.
    EXPECT_EQ(telvor_test::readTextFile("kept.log").substr(0, 100), "an earlier dump\n");
    EXPECT_EQ(prompter.askedTitles(), QStringList{"Dump /rosout"}) << "a cancel says nothing";
  }
  {
    SCOPED_TRACE("cancelled to a new file");
    dump("new.log", true);
    EXPECT_FALSE(QFileInfo::exists("new.log"));
  }
  EXPECT_EQ(QDir::current().entryList({"*.log*"}, QDir::Files),
            (QStringList{"kept.log", "whole.log"}))
      << "no part of a dump is left beside them";
}

TEST_F(BagPageToolsTest, RqtBagGetsTheAbsoluteBagPathAndAFailedStartIsReported) {
  telvor_test::RecordingProcessLauncher launcher;
  button("startRqtBagButton")->click();
  ASSERT_EQ(launcher.started().size(), 1u);
  EXPECT_EQ(launcher.started()[0].program, "rqt_bag");
  EXPECT_EQ(launcher.started()[0].arguments, QStringList{absolutePath("R3_tools.bag")});
  EXPECT_TRUE(prompter.asked().empty());

  launcher.queueResult(false);
  button("startRqtBagButton")->click();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].boxKind, ScriptedPrompter::BoxKind::Warning);
  EXPECT_EQ(prompter.asked()[0].title, "Open with rqt_bag");
  EXPECT_EQ(prompter.asked()[0].text,
            "Could not start rqt_bag. Check that it is installed and on the PATH.");
}

// Sets PATH for its lifetime.
class PathOverride {
 public:
  explicit PathOverride(const QByteArray& path) : _saved(qgetenv("PATH")) { qputenv("PATH", path); }
  ~PathOverride() { qputenv("PATH", _saved); }

 private:
  QByteArray _saved;
};

TEST_F(BagPageToolsTest, RqtBagFirstOnPathIsStartedDetached) {
  // A stand-in rqt_bag that writes its arguments, one per line, beside the
  // bag (through a temporary file, so the test never reads half a file).
  ASSERT_TRUE(QDir::current().mkpath("bin"));
  ASSERT_TRUE(QDir::current().mkpath("empty"));
  const QString argsFile = absolutePath("rqt_bag_args.txt");
  telvor_test::writeTextFile("bin/rqt_bag", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                argsFile.toStdString() + ".tmp'\n/bin/mv '" +
                                                argsFile.toStdString() + ".tmp' '" +
                                                argsFile.toStdString() + "'\n");
  ASSERT_EQ(::chmod("bin/rqt_bag", 0755), 0);
  {
    PathOverride path(QFile::encodeName(absolutePath("bin")) + ":" + qgetenv("PATH"));
    page->onStartRqtBagButtonClicked();
  }
  EXPECT_TRUE(prompter.asked().empty());
  for (int waited = 0; waited < 10000 && !QFileInfo::exists(argsFile); waited += 50) {
    QTest::qWait(50);
  }
  ASSERT_TRUE(QFileInfo::exists(argsFile));
  EXPECT_EQ(telvor_test::readTextFile("rqt_bag_args.txt"),
            absolutePath("R3_tools.bag").toStdString() + "\n");

  // Nowhere on PATH: the start fails and says so.
  {
    PathOverride path(QFile::encodeName(absolutePath("empty")));
    page->onStartRqtBagButtonClicked();
  }
  EXPECT_EQ(prompter.askedTitles(), QStringList{"Open with rqt_bag"});
}

TEST_F(BagPageToolsTest, MoreActionsOpenTheirDialogsOverThePage) {
  struct Case {
    const char* entry;
    QString title;
  };
  const Case cases[] = {
      {"Show bag info...", "Bag Info"},
      {"Show move task list...", "Move task list"},
      {"Show V2X inbound message list...", "V2x inbound message list"},
      {"Show V2X outbound message list...", "V2x outbound message list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    prompter.clear();
    QObject* parent = nullptr;
    prompter.queueDialog([&parent](QDialog& dialog) {
      parent = dialog.parent();
      return int(QDialog::Accepted);
    });
    moreAction(c.entry)->trigger();
    EXPECT_EQ(prompter.askedTitles(), QStringList{c.title});
    EXPECT_EQ(parent, page.get());
    EXPECT_TRUE(prompter.allAnswered());
  }

  EXPECT_EQ(reportOf("Show viewport blocked period..."), "No viewport blocked period.");
  EXPECT_EQ(prompter.askedTitles().back(), "Show viewport blocked period");
  // Each costmap first appears in the frame it completes; the bag begins
  // at 0 s.
  EXPECT_EQ(reportOf("Show low-res costmap origin and drift..."),
            "t,x,y,drift_x,drift_y\n"
            "0.5,12.345600,-3.200000,-0.0044,0\n"
            "2.5,1.000000,2.020000,0,0.02");
  EXPECT_EQ(prompter.askedTitles().back(), "Show low-res costmap origin and drift");
}

// The drift report reads the origin of each large costmap without decoding
// its cells or keeping it: a costmap the bag gave back stays given back.
// One that is in memory is read as it is; small ones are kept as usual.
TEST_F(BagPageToolsTest, TheDriftReportKeepsNoLargeCostmapItReads) {
  bag->releaseCaches();
  const telvor_test::LargeRecordsFrom everyCostmapLarge(64);
  EXPECT_EQ(reportOf("Show low-res costmap origin and drift..."),
            "t,x,y,drift_x,drift_y\n"
            "0.5,12.345600,-3.200000,-0.0044,0\n"
            "2.5,1.000000,2.020000,0,0.02");
  int costmaps = 0;
  for (const quor::NaviFrame& frame : bag->naviFrames()) {
    if (frame.lowResCostmap) {
      ++costmaps;
      EXPECT_FALSE(frame.lowResCostmap.isLoaded());
    }
  }
  EXPECT_GT(costmaps, 0);
  EXPECT_EQ(bag->recentBytes(), 0u);

  const quor::LazyMessage<quor_msgs::CostmapMsg> last =
      bag->naviFrames().frame(bag->naviFrames().size() - 1).lowResCostmap;
  const quor_msgs::CostmapMsgConstPtr skimmed = quor::peekCostmap(last);
  ASSERT_TRUE(skimmed);
  EXPECT_TRUE(skimmed->data.empty());
  EXPECT_EQ(skimmed->metadata.width, 2u);
  EXPECT_DOUBLE_EQ(skimmed->metadata.origin.position.y, 2.02);
  {
    const quor_msgs::CostmapMsgConstPtr loaded = last.load();
    EXPECT_EQ(loaded->data.size(), 4u);
    EXPECT_EQ(quor::peekCostmap(last), loaded);
  }
  EXPECT_EQ(quor::peekCostmap({}), nullptr);

  // Small, the costmaps are decoded whole and kept among the recent ones.
  bag->releaseCaches();
  ASSERT_FALSE(last.isLoaded());
  {
    const telvor_test::LargeRecordsFrom noCostmapLarge(uint64_t(1) << 20);
    EXPECT_EQ(quor::peekCostmap(last)->data.size(), 4u);
    EXPECT_TRUE(last.isLoaded());
  }
}

TEST_F(BagPageToolsTest, ABagWithoutFramesReportsNothingAndTakesNoSnapshot) {
  model.setBagMaps(PageBag().scan(1).scan(2).write("lidar_only.bag"));
  ASSERT_TRUE(model.bagMaps);
  ASSERT_TRUE(model.bagMaps->naviFrames().empty());
  EXPECT_EQ(reportOf("Show viewport blocked period..."), "No viewport blocked period.");
  EXPECT_EQ(reportOf("Show low-res costmap origin and drift..."), "t,x,y,drift_x,drift_y");
  prompter.clear();
  page->onFrameSnapshotButtonClicked();
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(BagPageReports, LowResCostmapOriginDriftTable) {
  using telvor_test::costmapMsg;
  const std::vector<std::vector<uint16_t>> cells = {{0}};
  telvor_test::NaviFrameSequence frames(ros::Time(1700000000, 0));
  frames.frameAt(0.25);
  frames.frameAt(12.5).put(&quor::NaviFrame::lowResCostmap, "/costmap/low_res",
                           costmapMsg(cells, 0.05f, 12.3456, -3.2));
  frames.frameAt(13.0);
  frames.frameAt(14.0);
  frames.frameAt(15.0).put(&quor::NaviFrame::lowResCostmap, "/costmap/low_res",
                           costmapMsg(cells, 0.05f, -0.07, 0.0000123));
  frames.frameAt(16.0).put(&quor::NaviFrame::lowResCostmap, "/costmap/low_res",
                           costmapMsg(cells, 0.05f, -0.07, 0.0000123));
  EXPECT_EQ(BagPage::lowResCostmapOriginDriftText(quor::NaviFrameStore(frames.frames())),
            "t,x,y,drift_x,drift_y\n"
            "12.5,12.345600,-3.200000,-0.0044,0\n"
            "15,-0.070000,0.000012,-0.02,1.23e-05\n"
            "16,-0.070000,0.000012,-0.02,1.23e-05");
  EXPECT_EQ(BagPage::lowResCostmapOriginDriftText({}), "t,x,y,drift_x,drift_y");
}

}  // namespace
