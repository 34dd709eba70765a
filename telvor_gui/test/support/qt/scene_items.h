#pragma once
// Counting the items of a QGraphicsScene in tests, by class or by
// QGraphicsItem::type(), optionally only the visible ones (an item is
// visible when it and all its ancestors are).

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QList>

namespace telvor_test {

enum class Visibility { Any, VisibleOnly };

// Items whose dynamic type is `Item` or derives from it.
template <class Item>
int countSceneItems(const QGraphicsScene& scene, Visibility visibility = Visibility::Any) {
  int count = 0;
  for (QGraphicsItem* item : scene.items()) {
    if (dynamic_cast<Item*>(item) != nullptr &&
        (visibility == Visibility::Any || item->isVisible())) {
      ++count;
    }
  }
  return count;
}

// Items whose type() is `type` (for example QGraphicsPixmapItem::Type or
// QGraphicsItem::UserType + 1).
int countSceneItemsOfType(const QGraphicsScene& scene, int type,
                          Visibility visibility = Visibility::Any);

// The items of class `Item` from the bottom of the stack to the top: for
// sibling items that set no z value, the order they were added in.
template <class Item>
QList<Item*> sceneItemsBottomToTop(const QGraphicsScene& scene) {
  QList<Item*> items;
  for (QGraphicsItem* item : scene.items(Qt::AscendingOrder)) {
    if (auto* typed = dynamic_cast<Item*>(item)) {
      items << typed;
    }
  }
  return items;
}

}  // namespace telvor_test
