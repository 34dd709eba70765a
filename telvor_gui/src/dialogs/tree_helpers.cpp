#include "dialogs/tree_helpers.h"

#include <ros/time.h>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointF>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include "core/repainted_call.h"
#include "dialogs/cell_text.h"
#include "tools/time_text.h"

namespace {

// The single-precision 180/pi behind every degree text of the program.
constexpr float kDegreesPerRadian = 57.295776f;

void copyToClipboard(const QString& text) {
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// The labels of a row and of its parents, the top-level row's first.
QStringList labelPath(const QTreeWidgetItem* item) {
  QStringList path;
  for (; item != nullptr; item = item->parent()) {
    path.prepend(item->text(0));
  }
  return path;
}

// `item` when it is still a row of `tree` at the place it had (`path`),
// null when the tree or the row is gone. The address alone does not tell:
// a row made after the old one was deleted may have been given its memory.
QTreeWidgetItem* liveItem(const QPointer<QTreeWidget>& tree, QTreeWidgetItem* item,
                          const QStringList& path) {
  if (tree.isNull()) {
    return nullptr;
  }
  for (QTreeWidgetItemIterator it(tree.data()); *it != nullptr; ++it) {
    if (*it == item) {
      return labelPath(item) == path ? item : nullptr;
    }
  }
  return nullptr;
}

QString fixed(double value, int decimals) {
  return QString::number(value, 'f', decimals);
}

// The text a copy entry gives, gathered from the rows on the GUI thread as
// the texts are held (shared, not copied) and joined afterwards on a thread
// of its own: a text of hundreds of megabytes takes a second to join, while
// the window is repainted. The lines a writer makes are made there too.
class ClipboardPieces {
 public:
  void add(const char* latin1) { _pieces.push_back({held(QString::fromLatin1(latin1)), {}}); }
  void add(const QString& text) { _pieces.push_back({held(text), {}}); }
  void addCell(const QTreeWidgetItem* row, int column) {
    _pieces.push_back({heldCellText(row, column), {}});
  }
  // The lines `make` makes, one a line.
  void addLines(ChildrenTextMaker make) { _pieces.push_back({{}, std::move(make)}); }

  // "name: value", or "name" for a group row.
  void addRowText(const QTreeWidgetItem* row) {
    addCell(row, 0);
    if (!row->text(1).isEmpty()) {
      add(": ");
      addCell(row, 1);
    }
  }

  // The pieces in UTF-8, one after another. Any thread.
  QByteArray join() const {
    qint64 estimate = 0;
    for (const Piece& piece : _pieces)
      estimate +=
          piece.text.bytes.data != nullptr ? qint64(piece.text.bytes.size) : piece.text.text.size();
    QByteArray text;
    text.reserve(int(std::min<qint64>(estimate, std::numeric_limits<int>::max() / 2)));
    for (const Piece& piece : _pieces) {
      if (!piece.make) {
        appendHeldText(&text, piece.text);
        continue;
      }
      const QStringList lines = piece.make();
      for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
          text.append('\n');
        text.append(lines[i].toUtf8());
      }
    }
    return text;
  }

 private:
  struct Piece {
    WholeCellText text;
    ChildrenTextMaker make;  // lines made when joined, instead of `text`
  };

  static WholeCellText held(const QString& text) { return WholeCellText{QString(), text, {}}; }

  std::vector<Piece> _pieces;
};

// Walks `item` and its descendants depth first, two more spaces of indent
// a level: `rowLine` takes each row's line, `writtenLines` the maker of the
// lines of each row `writer` writes.
void walkChildrenText(QTreeWidgetItem* item, const QString& indent,
                      const ChildrenTextWriter& writer,
                      const std::function<void(const QString&, QTreeWidgetItem*)>& rowLine,
                      const std::function<void(ChildrenTextMaker)>& writtenLines) {
  if (writer) {
    if (ChildrenTextMaker make = writer(item, indent)) {
      writtenLines(std::move(make));
      return;
    }
  }
  rowLine(indent, item);
  const QString childIndent = indent + QStringLiteral("  ");
  for (int i = 0; i < item->childCount(); ++i) {
    walkChildrenText(item->child(i), childIndent, writer, rowLine, writtenLines);
  }
}

// The text "Copy all children" copies: the lines of collectChildrenText
// with no indent, joined by "\n".
ClipboardPieces childrenText(QTreeWidgetItem* item, const ChildrenTextWriter& writer) {
  ClipboardPieces text;
  bool first = true;
  const auto beginLine = [&text, &first] {
    if (!first) {
      text.add("\n");
    }
    first = false;
  };
  walkChildrenText(
      item, QString(), writer,
      [&text, &beginLine](const QString& rowIndent, QTreeWidgetItem* row) {
        beginLine();
        text.add(rowIndent);
        text.addRowText(row);
      },
      [&text, &beginLine](ChildrenTextMaker make) {
        // A maker gives at least its row's line.
        beginLine();
        text.addLines(std::move(make));
      });
  return text;
}

// Puts the joined pieces on the clipboard; the joining runs while the
// window is repainted.
void copyPiecesToClipboard(const ClipboardPieces& pieces) {
  QByteArray text;
  quor::callWhileRepainting([&] { text = pieces.join(); });
  copyUtf8ToClipboard(std::move(text));
}

}  // namespace

void copyUtf8ToClipboard(QByteArray utf8) {
  auto* data = new QMimeData();
  data->setData(QStringLiteral("text/plain"), utf8);
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void addCopyActions(QMenu* menu, QTreeWidgetItem* item, int column,
                    const ChildrenTextWriter& writer) {
  // The entries read the row when triggered. The tree may have rebuilt its
  // rows meanwhile (the player keeps refreshing while the menu is open), so
  // the row is looked up again first and a row that is gone copies nothing.
  // A row outside any tree belongs to the caller, who keeps it alive.
  // Values shown cut are copied whole.
  const QPointer<QTreeWidget> tree(item->treeWidget());
  const bool inTree = !tree.isNull();
  const QStringList path = labelPath(item);
  const auto addEntry = [menu, item, tree, inTree, path](
                            const QString& title,
                            const std::function<ClipboardPieces(QTreeWidgetItem*)>& clipboardText) {
    QObject::connect(menu->addAction(title), &QAction::triggered,
                     [item, tree, inTree, path, clipboardText] {
                       QTreeWidgetItem* row = inTree ? liveItem(tree, item, path) : item;
                       if (row != nullptr) {
                         copyPiecesToClipboard(clipboardText(row));
                       }
                     });
  };
  if (column == 0) {
    if (!item->text(0).isEmpty()) {
      if (!item->text(1).isEmpty()) {
        addEntry(QObject::tr("Copy field=value"), [](QTreeWidgetItem* row) {
          ClipboardPieces text;
          text.addCell(row, 0);
          text.add("=");
          text.addCell(row, 1);
          return text;
        });
      }
      addEntry(QObject::tr("Copy field name"), [](QTreeWidgetItem* row) {
        ClipboardPieces text;
        text.addCell(row, 0);
        return text;
      });
    }
    if (item->childCount() > 0) {
      addEntry(QObject::tr("Copy all children"),
               [writer](QTreeWidgetItem* row) { return childrenText(row, writer); });
    }
  } else if (column == 1) {
    if (!item->text(1).isEmpty()) {
      addEntry(QObject::tr("Copy value"), [](QTreeWidgetItem* row) {
        ClipboardPieces text;
        text.addCell(row, 1);
        return text;
      });
    }
  }
}

void collectChildrenText(QTreeWidgetItem* item, QStringList* lines, const QString& indent,
                         const ChildrenTextWriter& writer) {
  walkChildrenText(
      item, indent, writer,
      [lines](const QString& rowIndent, QTreeWidgetItem* row) {
        QString line = rowIndent + wholeCellText(row, 0);
        if (!row->text(1).isEmpty()) {
          line += QStringLiteral(": ") + wholeCellText(row, 1);
        }
        lines->append(line);
      },
      [lines](const ChildrenTextMaker& make) { lines->append(make()); });
}

QString boolCellText(Some<bool> value) {
  if (!value.hasValue) {
    return QStringLiteral("N/A");
  }
  return value.value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

void setBoolCell(QTreeWidgetItem* item, Some<bool> value) {
  item->setText(1, boolCellText(value));
  if (!value.hasValue) {
    item->setData(1, Qt::ForegroundRole, QVariant());
  } else {
    item->setForeground(1, QBrush(value.value ? Qt::darkGreen : Qt::red));
  }
}

void setPoseCell(QTreeWidgetItem* item, const Some<kivo::Pose2>& pose) {
  if (!pose.hasValue) {
    item->setText(1, QStringLiteral("N/A"));
    item->setData(1, PoseRole, QVariant());
    return;
  }
  item->setText(1, poseText(pose.value));
  item->setData(1, PoseRole, QPointF(pose.value.x, pose.value.y));
}

QString poseText(const kivo::Pose2& p) {
  const float degrees = p.theta * kDegreesPerRadian;
  return QStringLiteral("(%1, %2), ori=%3(%4\u00b0)")
      .arg(fixed(p.x, 3), fixed(p.y, 3), fixed(p.theta, 3), fixed(degrees, 1));
}

void addTimeContextMenuActions(QTreeWidgetItem* item, QMenu* menu,
                               std::function<void(const ros::Time&)> seekToTime) {
  const QDateTime dateTime = item->data(1, TimeRole).toDateTime();
  if (!dateTime.isValid()) {
    return;
  }
  const ros::Time stamp = quor::stampFromDateTime(dateTime);
  QObject::connect(menu->addAction(QObject::tr("Go to time: %1").arg(quor::formatStamp(stamp))),
                   &QAction::triggered, [seekToTime = std::move(seekToTime), stamp] {
                     if (seekToTime) {
                       seekToTime(stamp);
                     }
                   });
  const QString literal = QStringLiteral("ros::Time(%1,%2)").arg(stamp.sec).arg(stamp.nsec);
  QObject::connect(menu->addAction(QObject::tr("Copy \"%1\"").arg(literal)), &QAction::triggered,
                   [literal] { copyToClipboard(literal); });
}

void clearTreeWidgetItemChildren(QTreeWidgetItem* item) {
  const QList<QTreeWidgetItem*> children = item->takeChildren();
  qDeleteAll(children);
}

void fillComboBox(QComboBox* box, const ComboBoxEntry* table, int count, int selected) {
  const QSignalBlocker blocker(box);
  for (int i = 0; i < count; ++i) {
    box->addItem(QString::fromLatin1(table[i].text), QVariant(table[i].value));
    if (table[i].value == selected) {
      box->setCurrentIndex(box->count() - 1);
    }
  }
}

std::unique_ptr<QMenu> makeTreeContextMenu(QTreeWidget* tree, const QPoint& position,
                                           QTreeWidgetItem** item, int* column,
                                           const ChildrenTextWriter& writer) {
  QTreeWidgetItem* clicked = tree->itemAt(position);
  if (clicked == nullptr) {
    return nullptr;
  }
  const int clickedColumn = tree->columnAt(position.x());
  auto menu = std::make_unique<QMenu>();
  addCopyActions(menu.get(), clicked, clickedColumn, writer);
  if (item != nullptr) {
    *item = clicked;
  }
  if (column != nullptr) {
    *column = clickedColumn;
  }
  return menu;
}

bool popUpMenuIfAny(QMenu* menu, const QPoint& globalPosition) {
  if (menu == nullptr || menu->actions().isEmpty()) {
    return false;
  }
  menu->exec(globalPosition);
  return true;
}
