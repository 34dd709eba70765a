/*
 * Checks the text format, text, default button and result of the message boxes WidgetPrompter
 * opens. Each prompter call blocks until its box closes, so a BoxAnswer is armed beforehand and
 * reads and clicks the box from inside that call.
 */
#include "dialogs/widget_prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the next modal message box with `button` after recording how it
// shows its text.
struct BoxAnswer {
  explicit BoxAnswer(QMessageBox::StandardButton answer) : button(answer) {}

  QMessageBox::StandardButton button;
  // Starts at a value other than the expected PlainText, so a box that was never read fails the
  // check.
  Qt::TextFormat format = Qt::AutoText;
  QString text;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

  void arm() {
    // The zero timer waits for an event loop, here the modal box's own; this object must outlive
    // it.
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      format = box->textFormat();
      text = box->text();
      defaultButton = box->standardButton(box->defaultButton());
      box->button(button)->click();
    });
  }
};

TEST(WidgetPrompter, BoxesShowPathsAndBagTextsAsPlainText) {
  WidgetPrompter prompter;
  // With Qt::AutoText these tags would make the path render as rich text and vanish from view.
  const QString path = QStringLiteral("/tmp/<b>site</b>.json");
  BoxAnswer ok(QMessageBox::Ok);
  ok.arm();
  prompter.warning(nullptr, "Load Map", "Failed to open map file: " + path);
  EXPECT_EQ(ok.format, Qt::PlainText);
  EXPECT_EQ(ok.text, "Failed to open map file: " + path);

  BoxAnswer no(QMessageBox::No);
  no.arm();
  EXPECT_FALSE(prompter.askYesNo(nullptr, "Confirm", "Remove <i>all</i>?"));
  EXPECT_EQ(no.format, Qt::PlainText);

  BoxAnswer yes(QMessageBox::Yes);
  yes.arm();
  EXPECT_EQ(prompter.messageBox(nullptr, Prompter::BoxKind::Question, "Q", "Sure?",
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
            QMessageBox::Yes);
  EXPECT_EQ(yes.defaultButton, QMessageBox::Yes);
}

}  // namespace
