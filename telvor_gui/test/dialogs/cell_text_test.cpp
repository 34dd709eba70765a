#include "dialogs/cell_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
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

// What a cell given `bytes` must show: the text QString::fromUtf8 makes of
// them, cut at the bound without splitting a character of two code units.
QString expectedCell(const std::string& bytes) {
  const QString whole = QString::fromUtf8(bytes.data(), int(bytes.size()));
  if (whole.size() <= kMaxCellTextLength) {
    return whole;
  }
  const int shown =
      kMaxCellTextLength - (whole.at(kMaxCellTextLength - 1).isHighSurrogate() ? 1 : 0);
  return cut(shown, whole.size(), whole.left(shown));
}

std::string repeated(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// Bytes drawn from pieces of every kind, well-formed or not, with a fixed
// seed: long enough to be cut somewhere inside one of them.
std::string mixedBytes(size_t pieces) {
  const std::string kinds[] = {
      "a",        "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x98\x80",   "\xB0",
      "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",   "\xF8",
      "\xE2\x82", "\xF0\x9F\x98", "\xFF",         std::string(1, '\0'), "\xEF\xBB\xBF"};
  std::mt19937 random(68);
  std::uniform_int_distribution<size_t> pick(0, std::size(kinds) - 1);
  std::string text;
  for (size_t i = 0; i < pieces; ++i) {
    text += kinds[pick(random)];
  }
  return text;
}

// A text of a message may hold any bytes. The cell counts and cuts the text
// that QString::fromUtf8 makes of them, which is what its copies give: each
// byte outside well-formed UTF-8 is one U+FFFD, a character past U+FFFF two
// code units, and the cut never splits one.
TEST(CellText, TheBytesOfAMessageAreCountedAndCutAsTheyDecode) {
  const int bound = kMaxCellTextLength;
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::string ascii(bound - 1, 'a');
  struct Case {
    const char* why;
    std::string bytes;
  };
  const Case cases[] = {
      {"well-formed, of every length", repeated("a\xC3\xA9\xE2\x82\xAC" + smile, 2000)},
      {"20,000 lone continuation bytes", std::string(20000, '\xB0')},
      {"16,967 bytes 0x80", std::string(16967, '\x80')},
      {"10,000 ASCII bytes, then 10,000 bytes 0xB0",
       std::string(10000, 'a') + std::string(10000, '\xB0')},
      {"Latin-1 text", repeated("caf\xE9 cr\xE8me br\xFBl\xE9\x65 \xE0 la carte, \xB0"
                                "C; ",
                                550)},
      {"overlong forms", repeated("\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF", 1000)},
      {"surrogates encoded in UTF-8", repeated("\xED\xA0\x80\xED\xBF\xBF", 1000)},
      {"past U+10FFFF and bytes no UTF-8 holds", repeated("\xF4\x90\x80\x80\xF8\xFE\xFF", 1000)},
      {"sequences cut short in the text", repeated("\xE2\x82"
                                                   "a\xF0\x9F\x98 ",
                                                   1500)},
      {"a sequence cut short at the end", ascii + ascii + "\xF0\x9F\x98"},
      {"a lead byte at the very end", ascii + ascii + "\xC3"},
      {"a sequence cut short at the bound", ascii + "\xE2\x82" + ascii},
      {"a sequence cut short just past the bound", ascii + "b\xF0\x9F" + ascii},
      {"5,000 four-byte characters", repeated(smile, 5000)},
      {"a four-byte character across the bound", ascii + smile + ascii},
      {"a four-byte character ending at the bound", std::string(bound - 2, 'a') + smile + "b"},
      {"a byte order mark at the start is dropped", "\xEF\xBB\xBF" + ascii + "bc"},
      {"a byte order mark later is a character", "a\xEF\xBB\xBF" + ascii},
      {"NUL bytes", std::string(5000, '\0')},
      {"one byte past the bound, not UTF-8", std::string(bound, 'a') + "\xFF"},
      {"one character past the bound, after a character of two bytes",
       "\xC3\xA9" + std::string(bound, 'a')},
      {"at the bound, not UTF-8", std::string(bound, '\xFF')},
      {"every kind mixed", mixedBytes(30000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QTreeWidget tree;
    tree.setColumnCount(2);
    auto* row = new QTreeWidgetItem(&tree, {QStringLiteral("msg")});
    // Held in exactly their size, so that a read past them is caught.
    auto message = std::make_shared<const std::vector<char>>(c.bytes.begin(), c.bytes.end());
    const SharedText text = sharedText(message, message->data(), message->size());
    setCellText(row, 1, text);
    const QString whole = QString::fromUtf8(c.bytes.data(), int(c.bytes.size()));
    EXPECT_EQ(row->text(1), expectedCell(c.bytes));
    EXPECT_EQ(cellText(text), expectedCell(c.bytes));
    EXPECT_EQ(wholeCellText(row, 1), whole);
    // The copy gives the same text; a text shown cut is copied as the
    // message's own bytes.
    EXPECT_EQ(copied(row, 1, "Copy value"), whole);
    if (row->text(1) != whole) {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->data(QStringLiteral("text/plain")), QByteArray::fromStdString(c.bytes));
    }
  }
}

// The bound is in UTF-16 code units: a character past U+FFFF counts two,
// and a pair at the cut stays whole, given as a QString or as bytes.
TEST(CellText, AFourByteCharacterCountsTwoCodeUnits) {
  const std::string smile = "\xF0\x9F\x98\x80";
  const std::string bytes = "a" + repeated(smile, 5000);
  const QString head = "a" + QString::fromUtf8(repeated(smile, 2047).c_str());
  const QString shown = cut(kMaxCellTextLength - 1, 10001, head);
  auto message = std::make_shared<const std::string>(bytes);
  EXPECT_EQ(cellText(sharedText(message, *message)), shown);
  EXPECT_EQ(cellText(QString::fromStdString(bytes)), shown);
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
