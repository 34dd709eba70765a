// A close of the program's main window while a work shows its progress is
// held back, whichever window the work's dialog belongs to: the work is
// asked to stop, the window leaves the screen at once unless it must ask
// something first, and it is closed once the work's dialog has finished.

#include "dialogs/load_progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include "dialogs/closed_during_work.h"
#include "support/qt/closes_reaching.h"

namespace {

struct MainWindowLike : QWidget, ClosedDuringWork {
  bool leavesScreenAtOnce() const override { return leaves; }
  bool leaves = true;
};

TEST(LoadProgressDialogClose, TheMainWindowsCloseWaitsForTheWorkWhicheverWindowItsDialogIsOf) {
  for (const bool ofTheToolsDialog : {false, true}) {
    for (const bool leaves : {true, false}) {
      SCOPED_TRACE(testing::Message() << (ofTheToolsDialog ? "of a tool's dialog" : "of the window")
                                      << (leaves ? ", leaves the screen" : ", asks first"));
      MainWindowLike window;
      window.leaves = leaves;
      window.show();
      QDialog tool(&window);
      tool.show();
      telvor_test::ClosesReaching closes(&window);
      LoadProgressDialog progress(ofTheToolsDialog ? static_cast<QWidget*>(&tool) : &window,
                                  QStringLiteral("Tool"), QStringLiteral("Working..."), true);
      ASSERT_TRUE(progress.onWorkProgress(0, 10));
      window.close();
      EXPECT_EQ(window.isVisible(), !leaves);
      EXPECT_EQ(closes.count, 0) << "closed while the work still ran";
      EXPECT_FALSE(progress.onWorkProgress(1, 10)) << "the work was not asked to stop";
      progress.finish();
      EXPECT_TRUE(progress.closesWindow());
      EXPECT_TRUE(QTest::qWaitFor([&closes] { return closes.count == 1; }, 2000))
          << "never closed";
      EXPECT_FALSE(window.isVisible());
    }
  }
}

}  // namespace
