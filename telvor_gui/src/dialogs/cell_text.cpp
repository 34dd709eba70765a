#include "dialogs/cell_text.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTreeWidgetItem>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "string/utf8.h"

namespace {

// The text of UTF-8 bytes is what QString::fromUtf8 makes of them, whatever
// the bytes: the copies give that text, so the cell counts and cuts it.
// Qt 5 decodes each well-formed sequence as its character (two UTF-16 code
// units past U+FFFF) and every other byte on its own as one U+FFFD (a lone
// continuation byte, a lead of an overlong, surrogate, out-of-range or cut
// short form, each byte of a run of them), and drops a byte order mark at
// the very start. The walks below count that text without making it.
struct Utf8Walk {
  const uint8_t* at;
  const uint8_t* end;
  qint64 units;  // UTF-16 code units of the text before `at`
};

constexpr uint64_t kHighBits = 0x8080808080808080ull;

Utf8Walk startWalk(const char* data, size_t size) {
  const auto* begin = reinterpret_cast<const uint8_t*>(data);
  Utf8Walk walk{begin, begin + size, 0};
  static const uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  if (size >= 3 && std::equal(kByteOrderMark, kByteOrderMark + 3, begin)) {
    walk.at += 3;
  }
  return walk;
}

// Whether none of eight bytes (read whatever their alignment) is 0xC0 or
// above, a byte that may begin a sequence of several. From where a
// character begins, such bytes are eight characters of one code unit each:
// ASCII, or a continuation byte on its own, which is one U+FFFD.
bool eightSingles(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return (word & (word << 1) & kHighBits) == 0;
}

// The UTF-16 code units of the character at walk.at, a byte of 0x80 or
// above, and its bytes in *bytes.
int nonAsciiUnits(const Utf8Walk& walk, size_t* bytes) {
  *bytes = 1;
  // A continuation byte, a lead of a form that is never well-formed, or a
  // lead not followed by a continuation byte (Latin-1 text): one U+FFFD,
  // found without a call.
  const uint8_t lead = *walk.at;
  if (lead < 0xC2 || lead > 0xF4 || walk.end - walk.at < 2 || (walk.at[1] & 0xC0) != 0x80) {
    return 1;
  }
  uint32_t codePoint = 0;
  const char* at = reinterpret_cast<const char*>(walk.at);
  const char* next = kivo::utf8Next(at, size_t(walk.end - walk.at), &codePoint);
  if (next == nullptr) {
    return 1;  // one U+FFFD for the lead alone
  }
  *bytes = size_t(next - at);
  return codePoint > 0xFFFF ? 2 : 1;
}

// Walks on while the text stays within `limit` code units in all: stops at
// the end or before the character that would pass the limit, so a
// character of two code units is never split.
void walkWithin(Utf8Walk* walk, qint64 limit) {
  while (walk->at < walk->end) {
    size_t bytes = 1;
    int units = 1;
    if (walk->end - walk->at >= 8 && limit - walk->units >= 8 && eightSingles(walk->at)) {
      bytes = 8;
      units = 8;
    } else if (*walk->at >= 0x80) {
      units = nonAsciiUnits(*walk, &bytes);
    }
    if (walk->units + units > limit) {
      return;
    }
    walk->at += bytes;
    walk->units += units;
  }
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

using Shown = ShownCellText;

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
  // The first characters the cell shows, found by a walk as long as they
  // are, then decoded alone: they decode as the head of the whole text.
  Utf8Walk walk = startWalk(text.data, text.size);
  walkWithin(&walk, kMaxCellTextLength);
  const size_t headBytes = size_t(walk.at - reinterpret_cast<const uint8_t*>(text.data));
  const QString head = QString::fromUtf8(text.data, int(headBytes));
  if (walk.at == walk.end) {
    return Shown{head, false};
  }
  // The count of the words needs the whole text, walked without decoding.
  walkWithin(&walk, std::numeric_limits<qint64>::max());
  return Shown{cutText(head, walk.units), true};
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
  setCellText(item, column, text, shownText(text));
}

ShownCellText shownCellText(const SharedText& text) {
  return shownText(text);
}

void setCellText(QTreeWidgetItem* item, int column, const SharedText& text,
                 const ShownCellText& shown) {
  keepWholeText(item, column, WholeCellText{shown.text, QString(), text}, shown.cut);
}

QString wholeCellText(const QTreeWidgetItem* item, int column) {
  const WholeCellText whole = keptText(item, column);
  if (whole.bytes.data != nullptr) {
    return QString::fromUtf8(whole.bytes.data, int(whole.bytes.size));
  }
  return whole.shown.isNull() ? item->text(column) : whole.text;
}

WholeCellText heldCellText(const QTreeWidgetItem* item, int column) {
  WholeCellText whole = keptText(item, column);
  if (whole.bytes.data == nullptr && whole.shown.isNull()) {
    whole.text = item->text(column);
  }
  return whole;
}

void appendHeldText(QByteArray* utf8, const WholeCellText& held) {
  if (held.bytes.data != nullptr) {
    utf8->append(held.bytes.data, int(held.bytes.size));
    return;
  }
  // Slices of a million code units: a character in two never split.
  constexpr int kSlice = 1 << 20;
  const QString& text = held.text;
  for (int at = 0; at < text.size();) {
    int length = std::min(kSlice, text.size() - at);
    if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate()) {
      --length;
    }
    utf8->append(text.midRef(at, length).toUtf8());
    at += length;
  }
}
