#pragma once
// GroupPaintedChild: a child item (a square or line of a lidar message)
// that its group paints in batches: it carries ItemHasNoContents, set by
// whoever makes it. Shown or hidden, it has the group paint its kept
// picture anew (the group's own hiding, which hides every child, costs
// nothing more). GUI thread only.

#include <QGraphicsItem>
#include <QVariant>

template <class Item>
class GroupPaintedChild : public Item {
 public:
  using Item::Item;

 protected:
  QVariant itemChange(QGraphicsItem::GraphicsItemChange change, const QVariant& value) override {
    QGraphicsItem* group = this->parentItem();
    if (change == QGraphicsItem::ItemVisibleHasChanged && group != nullptr && group->isVisible()) {
      group->update();
    }
    return Item::itemChange(change, value);
  }
};
