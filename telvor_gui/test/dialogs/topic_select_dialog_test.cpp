/*
 * Checks a dialog that offers a map of topics and times as a checkable list and gives back the
 * topics left checked. The tests that run it go through Prompter::instance().exec with a
 * ScriptedPrompter alive; the queued function then ticks rows and presses buttons on the open
 * dialog. Answers are queued before exec, and topics() is read after it returns.
 */
#include "dialogs/topic_select_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>

#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

// The names are chosen for their order: std::map compares bytes, so the capital Z (0x5A) puts
// "/Zeta" ahead of "/alerts", where an alphabetical order would put it last. The nanosecond parts
// show whether times come through unrounded.
const std::map<std::string, ros::Time> kTopics = {
    {"/odom", ros::Time(10, 5)},
    {"/alerts", ros::Time(11, 0)},
    {"/Zeta", ros::Time(12, 0)},
    {"/planning_state", ros::Time(13, 999999999)},
};

// The button must be one of the box's standard buttons, since button() returns null for others and
// the result is clicked unchecked.
void press(QDialog& dialog, QDialogButtonBox::StandardButton button) {
  dialog.findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
}

QListWidget* listOf(QDialog& dialog) {
  return dialog.findChild<QListWidget*>("listWidget");
}

TEST(TopicSelectDialog, ListsEveryTopicCheckedInByteOrder) {
  TopicSelectDialog dialog(kTopics, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Select topics");
  QListWidget* list = listOf(dialog);
  ASSERT_EQ(list->count(), 4);
  const char* const names[] = {"/Zeta", "/alerts", "/odom", "/planning_state"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list->item(i)->text(), names[i]);
    EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
    // The rows carry no data of their own under UserRole, so the text is what ties a row to its
    // topic.
    EXPECT_FALSE(list->item(i)->data(Qt::UserRole).isValid());
  }
}

TEST(TopicSelectDialog, OkKeepsTheCheckedTopicsWithTheirTimes) {
  ScriptedPrompter prompter;
  TopicSelectDialog dialog(kTopics, nullptr);
  prompter.queueDialog([](QDialog& shown) {
    // In the list's order, rows 1 and 2 are "/alerts" and "/odom", which leaves "/Zeta" and
    // "/planning_state" to be kept.
    listOf(shown)->item(1)->setCheckState(Qt::Unchecked);
    listOf(shown)->item(2)->setCheckState(Qt::Unchecked);
    press(shown, QDialogButtonBox::Ok);
    return shown.result();
  });
  EXPECT_EQ(Prompter::instance().exec(dialog), QDialog::Accepted);
  const std::map<std::string, ros::Time> expected = {{"/Zeta", ros::Time(12, 0)},
                                                     {"/planning_state", ros::Time(13, 999999999)}};
  EXPECT_EQ(dialog.topics(), expected);
  EXPECT_EQ(prompter.askedTitles(), QStringList{"Select topics"});
}

TEST(TopicSelectDialog, OkWithNothingCheckedWarnsAndStaysOpen) {
  ScriptedPrompter prompter;
  // This answers the warning that pressing Ok raises from inside the dialog's own script, so it
  // must be in the queue before exec runs.
  prompter.queueButton(prompter_buttons::kOk);
  TopicSelectDialog dialog(kTopics, nullptr);
  prompter.queueDialog([](QDialog& shown) {
    shown.findChild<QCheckBox*>("checkBox")->click();  // deselects all
    press(shown, QDialogButtonBox::Ok);
    EXPECT_TRUE(shown.isVisible()) << "the dialog stays open";
    EXPECT_NE(shown.result(), QDialog::Accepted);
    // The refused Ok has left the dialog open, so Cancel is what ends it and gives the Rejected
    // result.
    press(shown, QDialogButtonBox::Cancel);
    return shown.result();
  });
  EXPECT_EQ(Prompter::instance().exec(dialog), QDialog::Rejected);
  // Neither the refused Ok nor the Cancel narrows the result: the full map is still there.
  EXPECT_EQ(dialog.topics(), kTopics);
  // The warning stands first in the list although the dialog was opened before it.
  ASSERT_EQ(prompter.asked().size(), 2u);
  const ScriptedPrompter::Question& warning = prompter.asked()[0];
  EXPECT_EQ(warning.kind, ScriptedPrompter::Kind::MessageBox);
  EXPECT_EQ(warning.boxKind, Prompter::BoxKind::Warning);
  EXPECT_EQ(warning.title, "Select topics");
  EXPECT_EQ(warning.text, "No topic selected.");
  EXPECT_EQ(warning.buttons, prompter_buttons::kOk);
  EXPECT_TRUE(prompter.allAnswered());
}

}  // namespace
