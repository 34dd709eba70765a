#include "support/qt/context_menu_targets.h"

#include <cxxabi.h>

#include <QAbstractItemView>
#include <QGraphicsItem>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "graphics/lidar_point_square.h"

namespace telvor_test {
namespace {

// The user data roles and item data keys looked at for a kind.
constexpr int kDataKeys = 32;

uint32_t roleMask(const QAbstractItemModel& model, const QModelIndex& index) {
  uint32_t mask = 0;
  for (int role = 0; role < kDataKeys; ++role) {
    if (model.data(index, Qt::UserRole + role).isValid())
      mask |= uint32_t(1) << role;
  }
  return mask;
}

// A cell weighs its characters, or what it says it shows a part of ("first
// 4096 of 10485760 characters shown", "first 16384 of 370000 features").
double cellWeight(const QString& text) {
  static const QRegularExpression part(QStringLiteral("first [0-9]+ of ([0-9]+)"));
  const QRegularExpressionMatch shown = part.match(text);
  return shown.hasMatch() ? shown.captured(1).toDouble() : double(text.size());
}

QString shortText(QString text) {
  text = text.simplified();
  return text.size() > 40 ? text.left(40) + "..." : text;
}

// The heaviest row of each kind of the rows of one item view.
class RowKinds {
 public:
  explicit RowKinds(QAbstractItemView& view) : _view(view), _model(*view.model()) {}

  std::vector<MenuTarget> targets() {
    std::vector<int> path;
    QStringList labels;
    _visit(QModelIndex(), 0, &path, &labels);
    std::vector<MenuTarget> found;
    for (const MenuTarget& target : _heaviest)
      found.push_back(target);
    return found;
  }

 private:
  struct Visited {
    double weight = 0;
    uint32_t roles = 0;  // column 0's
  };

  // Visits the rows under `parent`; their weight and the union of their
  // column-0 roles. Rows past the first few of a parent are of the kinds of
  // those (a list of a million points), and are only weighed.
  Visited _visit(const QModelIndex& parent, int depth, std::vector<int>* path,
                 QStringList* labels) {
    constexpr int kKindsOfAParent = 64;
    Visited under;
    const int columns = _model.columnCount(parent);
    const int rows = _model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
      const QModelIndex index = _model.index(row, 0, parent);
      if (row >= kKindsOfAParent) {
        under.weight += _weigh(index, columns);
        continue;
      }
      path->push_back(row);
      labels->push_back(shortText(_model.data(index).toString()));
      const Visited children = _visit(index, depth + 1, path, labels);
      double weight = children.weight + 1;
      for (int column = 0; column < columns; ++column)
        weight += cellWeight(_model.data(index.sibling(row, column)).toString());
      uint32_t roles = 0;
      for (int column = 0; column < columns; ++column) {
        const QModelIndex cell = index.sibling(row, column);
        const uint32_t cellRoles = roleMask(_model, cell);
        if (column == 0)
          roles = cellRoles;
        _note(cell, cellRoles, depth, children.roles, weight, *path, *labels);
      }
      under.weight += weight;
      under.roles |= roles;
      labels->pop_back();
      path->pop_back();
    }
    return under;
  }

  // The weight of the row at `index` and its subtree.
  double _weigh(const QModelIndex& index, int columns) const {
    double weight = 1;
    for (int column = 0; column < columns; ++column)
      weight += cellWeight(_model.data(index.sibling(index.row(), column)).toString());
    const int rows = _model.rowCount(index);
    const int childColumns = _model.columnCount(index);
    for (int row = 0; row < rows; ++row)
      weight += _weigh(_model.index(row, 0, index), childColumns);
    return weight;
  }

  void _note(const QModelIndex& cell, uint32_t cellRoles, int depth, uint32_t childRoles,
             double weight, const std::vector<int>& path, const QStringList& labels) {
    const bool hasRows = _model.rowCount(cell.sibling(cell.row(), 0)) > 0;
    const bool checkable = (_model.flags(cell) & Qt::ItemIsUserCheckable) != 0;
    const bool empty = _model.data(cell).toString().isEmpty();
    const QString kind = QString("%1 %2 %3 %4 %5 %6 %7")
                             .arg(cell.column())
                             .arg(std::min(depth, 3))
                             .arg(hasRows)
                             .arg(checkable)
                             .arg(empty)
                             .arg(cellRoles)
                             .arg(childRoles);
    auto found = _heaviest.find(kind);
    if (found != _heaviest.end() && found->weight >= weight)
      return;
    MenuTarget target;
    target.widget = &_view;
    target.kind = MenuTarget::Kind::Row;
    target.rowPath = path;
    target.column = cell.column();
    target.label = QString("row \"%1\", column %2").arg(labels.join(" > ")).arg(cell.column());
    target.weight = weight;
    _heaviest.insert(kind, target);
  }

  QAbstractItemView& _view;
  const QAbstractItemModel& _model;
  QMap<QString, MenuTarget> _heaviest;
};

std::vector<MenuTarget> itemViewTargets(QAbstractItemView& view) {
  std::vector<MenuTarget> targets;
  if (view.model() != nullptr)
    targets = RowKinds(view).targets();
  MenuTarget below;
  below.widget = &view;
  below.kind = MenuTarget::Kind::NoRow;
  below.label = QStringLiteral("below the rows");
  targets.push_back(below);
  return targets;
}

QString className(const QGraphicsItem& item) {
  const char* mangled = typeid(item).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

// A point of the scene on the item: the middle of its bounds when that is
// on it, else the middle of the outline of its shape.
bool pointOn(const QGraphicsItem& item, QPointF* point) {
  const QPointF middle = item.boundingRect().center();
  if (item.contains(middle)) {
    *point = item.mapToScene(middle);
    return true;
  }
  const QPainterPath shape = item.shape();
  if (shape.isEmpty())
    return false;
  *point = item.mapToScene(shape.pointAtPercent(0.5));
  return true;
}

MenuTarget sceneTarget(QGraphicsView& view, const QPointF& point, const QString& label) {
  MenuTarget target;
  target.widget = &view;
  target.kind = MenuTarget::Kind::Scene;
  target.scenePoint = point;
  target.label =
      QString("%1 at (%2, %3)").arg(label).arg(point.x(), 0, 'f', 2).arg(point.y(), 0, 'f', 2);
  target.weight = double(view.scene()->items(point).size());
  return target;
}

std::vector<MenuTarget> graphicsViewTargets(QGraphicsView& view) {
  std::vector<MenuTarget> targets;
  const QPointF middle = view.mapToScene(view.viewport()->rect().center());
  targets.push_back(sceneTarget(view, middle, QStringLiteral("the middle of the view")));
  QGraphicsScene* scene = view.scene();
  if (scene == nullptr)
    return targets;
  // Items of one class differ in their keys of data only among the first
  // few: a scan drawn as a million points is looked at through its first.
  constexpr int kLookedAtOfAClass = 64;
  QHash<QString, int> lookedAt;
  QSet<QString> seen;
  for (const QGraphicsItem* item : scene->items()) {
    if (!item->isVisible() || item->type() == QGraphicsItemGroup::Type)
      continue;
    const QString name = className(*item);
    int& count = lookedAt[name];
    if (++count > kLookedAtOfAClass)
      continue;
    uint32_t keys = 0;
    for (int key = 0; key < kDataKeys; ++key) {
      if (item->data(key).isValid())
        keys |= uint32_t(1) << key;
    }
    // A lidar point's square says itself whether its point takes fog marks:
    // squares that do and squares that do not are two kinds.
    const auto* square = qgraphicsitem_cast<const LidarPointSquare*>(item);
    const int marks = square == nullptr ? -1 : int(square->takesFogMarks());
    const QString kind = QString("%1 %2 %3").arg(name).arg(keys).arg(marks);
    QPointF point;
    if (seen.contains(kind) || !pointOn(*item, &point))
      continue;
    seen.insert(kind);
    targets.push_back(sceneTarget(view, point, "a " + name));
  }
  return targets;
}

}  // namespace

std::vector<MenuTarget> contextMenuTargets(QWidget& widget) {
  if (auto* view = qobject_cast<QAbstractItemView*>(&widget))
    return itemViewTargets(*view);
  if (auto* graphics = qobject_cast<QGraphicsView*>(&widget))
    return graphicsViewTargets(*graphics);
  MenuTarget target;
  target.widget = &widget;
  target.kind = MenuTarget::Kind::Widget;
  target.label = QStringLiteral("the middle of the widget");
  return {target};
}

}  // namespace telvor_test
