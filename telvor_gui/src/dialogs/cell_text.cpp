#include "dialogs/cell_text.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTreeWidgetItem>
#include <QVariant>
#include <algorithm>
#include <cstdint>

namespace {

bool isContinuationByte(char byte) {
  return (uint8_t(byte) & 0xC0) == 0x80;
}

// UTF-16 code units of UTF-8 bytes: one for each byte that begins a
// character, two for one that begins a four-byte character.
qint64 utf16Length(const char* data, size_t size) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  qint64 units = 0;
  for (size_t i = 0; i < size; ++i) {
    units += (bytes[i] & 0xC0) != 0x80;
    units += bytes[i] >= 0xF0;
  }
  return units;
}

// The largest count of first bytes, at most `limit`, that ends where a
// character ends.
size_t characterBoundary(const char* data, size_t size, size_t limit) {
  if (limit >= size) {
    return size;
  }
  while (limit > 0 && isContinuationByte(data[limit])) {
    --limit;
  }
  return limit;
}

// "first N of M characters shown: " and `text` cut to its first
// kMaxCellTextLength characters; `total` is the whole text's length.
QString cutText(const QString& text, qint64 total) {
  int shown = std::min(kMaxCellTextLength, text.size());
  // A character in two code units stays whole.
  if (shown > 0 && text.at(shown - 1).isHighSurrogate()) {
    --shown;
  }
  return QCoreApplication::translate("CellText", "first %1 of %2 characters shown: %3\u2026")
      .arg(QString::number(shown), QString::number(total), text.left(shown));
}

WholeCellText keptText(const QTreeWidgetItem* item, int column) {
  const QVariant kept = item->data(column, WholeTextRole);
  if (!kept.canConvert<WholeCellText>()) {
    return WholeCellText();
  }
  WholeCellText whole = kept.value<WholeCellText>();
  // A row written again by other means shows another text now.
  if (whole.shown != item->text(column)) {
    return WholeCellText();
  }
  return whole;
}

void keepWholeText(QTreeWidgetItem* item, int column, const WholeCellText& whole, bool cut) {
  item->setText(column, whole.shown);
  if (cut) {
    item->setData(column, WholeTextRole, QVariant::fromValue(whole));
  } else if (item->data(column, WholeTextRole).isValid()) {
    item->setData(column, WholeTextRole, QVariant());
  }
}

struct Shown {
  QString text;
  bool cut = false;
};

Shown shownText(const QString& text) {
  if (text.size() <= kMaxCellTextLength) {
    return Shown{text, false};
  }
  return Shown{cutText(text, text.size()), true};
}

Shown shownText(const SharedText& text) {
  if (text.size <= size_t(kMaxCellTextLength)) {
    return Shown{QString::fromUtf8(text.data, int(text.size)), false};
  }
  // No character takes more than four bytes: these hold more characters
  // than a cell shows, or the whole text.
  const size_t head = characterBoundary(text.data, text.size, 4 * size_t(kMaxCellTextLength));
  const QString first = QString::fromUtf8(text.data, int(head));
  if (head == text.size && first.size() <= kMaxCellTextLength) {
    return Shown{first, false};
  }
  const qint64 total = std::max<qint64>(utf16Length(text.data, text.size), first.size());
  return Shown{cutText(first, total), true};
}

}  // namespace

QString cellText(const QString& text) {
  return shownText(text).text;
}

QString cellText(const SharedText& text) {
  return shownText(text).text;
}

void setCellText(QTreeWidgetItem* item, int column, const QString& text) {
  const Shown shown = shownText(text);
  keepWholeText(item, column, WholeCellText{shown.text, text, SharedText()}, shown.cut);
}

void setCellText(QTreeWidgetItem* item, int column, const SharedText& text) {
  const Shown shown = shownText(text);
  keepWholeText(item, column, WholeCellText{shown.text, QString(), text}, shown.cut);
}

QString wholeCellText(const QTreeWidgetItem* item, int column) {
  const WholeCellText whole = keptText(item, column);
  if (whole.bytes.data != nullptr) {
    return QString::fromUtf8(whole.bytes.data, int(whole.bytes.size));
  }
  return whole.shown.isNull() ? item->text(column) : whole.text;
}

void appendWholeCellText(QByteArray* utf8, const QTreeWidgetItem* item, int column) {
  const WholeCellText whole = keptText(item, column);
  if (whole.bytes.data != nullptr) {
    utf8->append(whole.bytes.data, int(whole.bytes.size));
  } else {
    utf8->append((whole.shown.isNull() ? item->text(column) : whole.text).toUtf8());
  }
}
