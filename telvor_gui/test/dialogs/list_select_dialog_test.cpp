/*
 * Tests a dialog with a list of checkable entries and one box that selects or deselects them all.
 * State flows both ways: clicking an entry updates the box, and clicking the box updates the
 * entries. The box becomes three-state once it has shown a mix, and stays so, which changes what
 * later clicks do; the order of steps within a test therefore matters. Tests add entries first,
 * then show the dialog through open() or the Prompter, and compare the box, the entries and the
 * lists the dialog returns.
 */
#include "dialogs/list_select_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

// The dialog as a user sees it: the box, the entries, the buttons.
class ListSelectDialogTest : public testing::Test {
 protected:
  // Call this after adding the entries and before using box, list, clickEntry or entryStates,
  // since both pointers are null until then.
  void open() {
    dialog.show();
    box = dialog.findChild<QCheckBox*>("checkBox");
    list = dialog.findChild<QListWidget*>("listWidget");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(list, nullptr);
  }
  // A click on the entry's check mark (the space bar does the same).
  void clickEntry(int row) {
    // The space bar toggles the current entry, so the row has to be made current first.
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Space);
  }
  std::vector<Qt::CheckState> entryStates() const {
    std::vector<Qt::CheckState> states;
    for (int i = 0; i < list->count(); ++i) {
      states.push_back(list->item(i)->checkState());
    }
    return states;
  }

  // gtest builds a new fixture for each test, so no box starts out three-state because of an
  // earlier test.
  ListSelectDialog dialog{nullptr};
  QCheckBox* box = nullptr;
  QListWidget* list = nullptr;
};

constexpr Qt::CheckState U = Qt::Unchecked;
constexpr Qt::CheckState P = Qt::PartiallyChecked;
constexpr Qt::CheckState C = Qt::Checked;

TEST_F(ListSelectDialogTest, FormHasTheBoxTheListAndOkCancel) {
  EXPECT_EQ(dialog.objectName(), "ListSelectDialog");
  EXPECT_EQ(dialog.windowTitle(), "List Select");
  EXPECT_EQ(dialog.size(), QSize(344, 311));
  auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->objectName(), "verticalLayout");
  ASSERT_EQ(layout->count(), 4);
  auto* checkBox = qobject_cast<QCheckBox*>(layout->itemAt(0)->widget());
  ASSERT_NE(checkBox, nullptr);
  EXPECT_EQ(checkBox->objectName(), "checkBox");
  EXPECT_EQ(checkBox->text(), "Select/deselect All");
  EXPECT_EQ(checkBox->checkState(), Qt::Checked);
  // The box starts with two states; the third is added only when entries first give a mix.
  EXPECT_FALSE(checkBox->isTristate());
  EXPECT_NE(qobject_cast<QListWidget*>(layout->itemAt(1)->widget()), nullptr);
  auto* line = qobject_cast<QFrame*>(layout->itemAt(2)->widget());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->frameShape(), QFrame::HLine);
  EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
  auto* buttons = qobject_cast<QDialogButtonBox*>(layout->itemAt(3)->widget());
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST_F(ListSelectDialogTest, EmptyListIsAcceptedWithNothingChecked) {
  ScriptedPrompter prompter;
  // open() is not used here: exec runs the dialog, so the look at the box has to happen inside the
  // callback.
  prompter.queueDialog([](QDialog& shown) {
    // With no entries to follow, the box keeps the checked state it was built with.
    EXPECT_EQ(shown.findChild<QCheckBox*>("checkBox")->checkState(), Qt::Checked);
    shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return shown.result();
  });
  EXPECT_EQ(Prompter::instance().exec(dialog), QDialog::Accepted);
  EXPECT_TRUE(dialog.checkedData().isEmpty());
  EXPECT_TRUE(dialog.checkedTexts().isEmpty());
}

TEST_F(ListSelectDialogTest, BoxFollowsTheEntries) {
  dialog.addItem("a", Qt::Checked, 10);
  dialog.addItem("b", Qt::Checked, 20);
  dialog.addItem("c", Qt::Unchecked, 30);
  open();
  EXPECT_EQ(box->checkState(), P) << "a mix shows partial once shown";
  EXPECT_TRUE(box->isTristate());

  struct Step {
    int row;
    std::vector<Qt::CheckState> entries;
    Qt::CheckState box;
  };
  // Each step starts from the result of the one before. From checked, checked, unchecked, clicking
  // row 2 checks all three and the box; clicking row 0 then leaves a mix, so the box turns
  // partial.
  const Step steps[] = {
      {2, {C, C, C}, C}, {0, {U, C, C}, P}, {1, {U, U, C}, P}, {2, {U, U, U}, U}, {1, {U, C, U}, P},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.row);
    clickEntry(step.row);
    EXPECT_EQ(entryStates(), step.entries);
    EXPECT_EQ(box->checkState(), step.box);
  }
  // After the last step only "b" is checked, so its data, 20, is returned alone.
  EXPECT_EQ(dialog.checkedData(), QList<QVariant>{20});
  EXPECT_EQ(dialog.checkedTexts(), QStringList{"b"});
  EXPECT_EQ(dialog.uncheckedTexts(), (QStringList{"a", "c"}));
}

TEST_F(ListSelectDialogTest, ClicksOnTheBoxSetEveryEntryAndCycleOnceItWasPartial) {
  dialog.addItem("a", Qt::Checked);
  dialog.addItem("b", Qt::Checked);
  dialog.addItem("c", Qt::Checked);
  open();
  ASSERT_EQ(box->checkState(), C);
  EXPECT_FALSE(box->isTristate());

  // Unchecking the entries one by one passes the box through partial, so
  // from then on a click on the box walks unchecked, partial, checked.
  struct Step {
    Qt::CheckState box;
    std::vector<Qt::CheckState> entries;
  };
  // The first click clears the entries in turn, and after the first of them the list is a mix,
  // which makes the box three-state. The second click moves the box to partial but leaves the
  // entries unchecked; the third checks them all.
  const Step steps[] = {
      {U, {U, U, U}}, {P, {U, U, U}}, {C, {C, C, C}}, {U, {U, U, U}}, {P, {U, U, U}},
  };
  int click = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(++click);
    box->click();
    EXPECT_EQ(box->checkState(), step.box);
    EXPECT_EQ(entryStates(), step.entries);
    EXPECT_TRUE(box->isTristate());
  }
}

TEST_F(ListSelectDialogTest, ClickOnTheUncheckedBoxChecksAllWhileItWasNeverPartial) {
  // A single entry that is checked or unchecked cannot form a mix, so the box keeps switching
  // between two states.
  dialog.addItem("only", Qt::Checked);
  open();
  box->click();
  EXPECT_EQ(box->checkState(), U);
  EXPECT_EQ(entryStates(), std::vector<Qt::CheckState>{U});
  EXPECT_FALSE(box->isTristate());
  box->click();
  EXPECT_EQ(box->checkState(), C);
  EXPECT_EQ(entryStates(), std::vector<Qt::CheckState>{C});
  // The other direction, from entry to box, must not pass through partial either.
  clickEntry(0);
  EXPECT_EQ(box->checkState(), U);
  EXPECT_FALSE(box->isTristate());
}

TEST_F(ListSelectDialogTest, PartialEntriesCountAsNeitherUntilClicked) {
  dialog.addItem("a", Qt::PartiallyChecked, "first");
  dialog.addItem("b", Qt::Checked, "second");
  open();
  EXPECT_EQ(box->checkState(), P);
  // "a" is missing here and from the unchecked texts as well, so the two lists together need not
  // cover every entry.
  EXPECT_EQ(dialog.checkedData(), QList<QVariant>{"second"});
  EXPECT_TRUE(dialog.uncheckedTexts().isEmpty());
  clickEntry(0);
  EXPECT_EQ(list->item(0)->checkState(), C) << "a click makes a partial entry checked";
  EXPECT_EQ(box->checkState(), C);
  EXPECT_EQ(dialog.checkedData(), (QList<QVariant>{"first", "second"}));
}

TEST_F(ListSelectDialogTest, CancelRejects) {
  dialog.addItem("a", Qt::Checked);
  ScriptedPrompter prompter;
  prompter.queueDialog([](QDialog& shown) {
    shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    // Returning the dialog's own result, not a fixed code, lets the check below see what the
    // Cancel button did.
    return shown.result();
  });
  EXPECT_EQ(Prompter::instance().exec(dialog), QDialog::Rejected);
}

}  // namespace
