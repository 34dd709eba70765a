/*
 * Counts a scene's items whose type() equals a given number, leaving out hidden ones when asked
 * to.
 */
#include "support/qt/scene_items.h"

namespace telvor_test {

int countSceneItemsOfType(const QGraphicsScene& scene, int type, Visibility visibility) {
  int count = 0;
  for (QGraphicsItem* item : scene.items()) {
    if (item->type() == type && (visibility == Visibility::Any || item->isVisible())) {
      ++count;
    }
  }
  return count;
}

}  // namespace telvor_test
