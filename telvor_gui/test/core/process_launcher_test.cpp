/*
 * Checks how programs are started through the installed ProcessLauncher. Two tests use the real
 * launcher, one with a program that leaves a file behind and one with a name that cannot be
 * started. The third puts a RecordingProcessLauncher in its place for the length of a block.
 */
#include "core/process_launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include "support/qt/qt_printers.h"
#include "support/qt/recording_process_launcher.h"

namespace {

using telvor_test::RecordingProcessLauncher;

TEST(ProcessLauncher, StartsTheProgramDetachedWithItsArgumentsAsGiven) {
  // An argument with a space and a shell character reaches the program as
  // one argument, untouched: no shell in between.
  const QString marker = QDir::current().absoluteFilePath("started; echo x.txt");
  ASSERT_TRUE(ProcessLauncher::instance().startDetached("touch", {marker}));
  QElapsedTimer waited;
  waited.start();
  // A detached process cannot be waited for, and the call returns without waiting for it to
  // finish. The file is therefore polled every 10 ms, for at most 10 seconds.
  while (!QFile::exists(marker) && waited.elapsed() < 10000) {
    QThread::msleep(10);
  }
  EXPECT_TRUE(QFile::exists(marker));
}

TEST(ProcessLauncher, ProgramThatCannotStartIsReported) {
  EXPECT_FALSE(ProcessLauncher::instance().startDetached("telvor-no-such-program", {"a"}));
}

TEST(ProcessLauncher, RecordingLauncherRecordsInsteadOfStarting) {
  {
    // Constructing the recorder installs it, and the end of the block removes it again.
    RecordingProcessLauncher launcher;
    // Only the first start uses this queued result. With the queue empty, the second one succeeds.
    launcher.queueResult(false);
    ProcessLauncher& installed = ProcessLauncher::instance();
    EXPECT_EQ(&installed, &launcher);
    EXPECT_FALSE(installed.startDetached("rqt_bag", {"/data/a b.bag"}));
    EXPECT_TRUE(installed.startDetached("rqt_bag", {"/data/c.bag"}));
    ASSERT_EQ(launcher.started().size(), 2u);
    EXPECT_EQ(launcher.started()[0].program, "rqt_bag");
    EXPECT_EQ(launcher.started()[0].arguments, QStringList{"/data/a b.bag"});
    EXPECT_FALSE(launcher.started()[0].started);
    EXPECT_TRUE(launcher.started()[1].started);
  }
  // install() hands back the launcher that was installed before, so null means the recorder has
  // left nothing behind.
  EXPECT_EQ(ProcessLauncher::install(nullptr), nullptr) << "the real launcher is back";
}

}  // namespace
