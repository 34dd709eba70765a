/*
 * Checks a modal text report: its fixed layout, how it decides between markup and plain text, and
 * the result it returns. The layout test builds the dialog directly and never runs it. The others
 * call the static showText while a ScriptedPrompter is alive, whose queued function is handed the
 * open dialog, acts as the user and returns the dialog's result. That function must be queued
 * before showText is called.
 */
#include "dialogs/text_dialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

TEST(TextDialog, FormHoldsABrowserALineAndACentredOk) {
  TextDialog dialog(nullptr);
  EXPECT_EQ(dialog.objectName(), "TextDialog");
  EXPECT_EQ(dialog.windowTitle(), "Dialog");
  EXPECT_EQ(dialog.size(), QSize(466, 439));
  auto* layout = qobject_cast<QVBoxLayout*>(dialog.layout());
  ASSERT_NE(layout, nullptr);
  // The count is asserted first because the casts below dereference what itemAt returns for the
  // indices 0 to 2.
  ASSERT_EQ(layout->count(), 3);
  auto* browser = qobject_cast<QTextBrowser*>(layout->itemAt(0)->widget());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->objectName(), "textBrowser");
  EXPECT_TRUE(browser->isReadOnly());
  auto* line = qobject_cast<QFrame*>(layout->itemAt(1)->widget());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->frameShape(), QFrame::HLine);
  EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
  auto* buttons = qobject_cast<QDialogButtonBox*>(layout->itemAt(2)->widget());
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->objectName(), "buttonBox");
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok);
  EXPECT_TRUE(buttons->centerButtons());
  EXPECT_EQ(buttons->orientation(), Qt::Horizontal);
}

TEST(TextDialog, ShowTextRendersMarkupAsRichTextAndTablesAsPlainLines) {
  struct Case {
    const char* why;
    QString text;
    QString plain;  // what the reader sees
  };
  // The line breaks in the table show which way the text was taken: read as HTML they would
  // collapse into spaces. In the markup case the tags vanish and <br> comes back as a newline.
  const Case cases[] = {
      {"empty", "", ""},
      {"table lines", "t,x,y,drift_x,drift_y\n1.0,2,3,0,0\n",
       "t,x,y,drift_x,drift_y\n1.0,2,3,0,0\n"},
      {"text with a lone angle bracket", "a < b", "a < b"},
      {"markup", "<b>Host:</b> 127.0.0.1<br>Port: 11311", "Host: 127.0.0.1\nPort: 11311"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new prompter for each case keeps the list of asked titles down to this case's single
    // dialog.
    ScriptedPrompter prompter;
    QString shown;
    QWidget parent;
    prompter.queueDialog([&shown, &parent](QDialog& dialog) {
      EXPECT_EQ(dialog.parentWidget(), &parent);
      // The text has to be read here, while the dialog is open; the check after the loop body's
      // showText call finds no dialog left under the parent.
      shown = dialog.findChild<QTextBrowser*>("textBrowser")->toPlainText();
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      return dialog.result();
    });
    EXPECT_EQ(TextDialog::showText(&parent, "Show report", c.text), QDialog::Accepted);
    EXPECT_EQ(shown, c.plain);
    ASSERT_EQ(prompter.askedTitles(), QStringList{"Show report"});
    EXPECT_EQ(parent.findChild<TextDialog*>(), nullptr)
        << "a closed report must not stay behind as a hidden child";
  }
}

TEST(TextDialog, ClosingWithEscapeRejects) {
  ScriptedPrompter prompter;
  prompter.queueDialog([](QDialog& dialog) {
    // QDialog answers the Escape key by calling reject(), so calling it directly takes the same
    // way out without a key event.
    dialog.reject();
    return dialog.result();
  });
  EXPECT_EQ(TextDialog::showText(nullptr, "Show report", "x"), QDialog::Rejected);
}

}  // namespace
