#include "dialogs/cell_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "dialogs/tree_helpers.h"
#include "support/qt/qt_printers.h"

namespace {

QString cut(int shown, int total, const QString& head) {
  return QStringLiteral("first %1 of %2 characters shown: %3\u2026")
      .arg(shown)
      .arg(total)
      .arg(head);
}

// Triggers the copy entry `title` of the cell (item, column) and returns
// what it put on the clipboard.
QString copied(QTreeWidgetItem* item, int column, const QString& title) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QMenu menu;
  addCopyActions(&menu, item, column);
  for (QAction* action : menu.actions()) {
    if (action->text() == title) {
      action->trigger();
      return QGuiApplication::clipboard()->text();
    }
  }
  ADD_FAILURE() << "no entry " << title.toStdString();
  return QString();
}

// A text longer than a cell shows: the cell shows its first characters
// after the words that say so, and every copy entry copies it whole,
// whether the text came as a QString or as the bytes of a message that
// the cell keeps alive.
TEST(CellText, ALongTextIsShownCutAfterWordsThatSaySoAndCopiedWhole) {
  const int bound = kMaxCellTextLength;
  const QString a(bound, QLatin1Char('a'));
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two code units
  struct Case {
    const char* why;
    QString text;
    QString shown;
  };
  const Case cases[] = {
      {"an ordinary text as it stands", QStringLiteral("lidar dirty"),
       QStringLiteral("lidar dirty")},
      {"at the bound, whole", a, a},
      {"one past it", a + "b", cut(bound, bound + 1, a)},
      {"characters of two UTF-8 bytes", QString(5000, QChar(0xe9)),
       cut(bound, 5000, QString(bound, QChar(0xe9)))},
      {"a character in two code units stays whole", a.left(bound - 1) + smile + "b",
       cut(bound - 1, bound + 2, a.left(bound - 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const bool fromMessage : {false, true}) {
      SCOPED_TRACE(fromMessage ? "the bytes of a message" : "a QString");
      QTreeWidget tree;
      tree.setColumnCount(2);
      auto* alert = new QTreeWidgetItem(&tree, {QStringLiteral("alert")});
      auto* msg = new QTreeWidgetItem(alert, {QStringLiteral("msg")});
      if (fromMessage) {
        // The message goes once the cell is written: the cell keeps it.
        auto message = std::make_shared<const std::string>(c.text.toStdString());
        setCellText(msg, 1, sharedText(message, *message));
      } else {
        setCellText(msg, 1, c.text);
      }
      EXPECT_EQ(msg->text(1), c.shown);
      EXPECT_EQ(wholeCellText(msg, 1), c.text);
      EXPECT_EQ(copied(msg, 1, "Copy value"), c.text);
      EXPECT_EQ(copied(msg, 0, "Copy field=value"), "msg=" + c.text);
      EXPECT_EQ(copied(alert, 0, "Copy all children"), "alert\n  msg: " + c.text);
      QStringList lines;
      collectChildrenText(alert, &lines, QString());
      EXPECT_EQ(lines, QStringList({"alert", "  msg: " + c.text}));
    }
  }
}

// A cell written again, by the same or by other means, shows and copies
// its new text; a text that was cut is not copied in its place.
TEST(CellText, ACellWrittenAgainCopiesItsNewText) {
  QTreeWidget tree;
  tree.setColumnCount(2);
  auto* row = new QTreeWidgetItem(&tree, {QStringLiteral("target_id")});
  const QString longText(kMaxCellTextLength + 1, QLatin1Char('t'));
  setCellText(row, 1, longText);
  ASSERT_EQ(wholeCellText(row, 1), longText);

  row->setText(1, QStringLiteral("N/A"));
  EXPECT_EQ(wholeCellText(row, 1), "N/A");
  EXPECT_EQ(copied(row, 1, "Copy value"), "N/A");

  setCellText(row, 1, longText);
  setCellText(row, 1, QStringLiteral("T9"));
  EXPECT_EQ(row->text(1), "T9");
  EXPECT_FALSE(row->data(1, WholeTextRole).isValid()) << "the long text is let go";
  EXPECT_EQ(copied(row, 1, "Copy value"), "T9");
}

}  // namespace
