#pragma once
// Texts drawn over the visible cells of a grid item at high zoom, in device
// coordinates so that they keep their size and are not mirrored by the
// view's y-up transform. Used by the narrow-passage and potential items.
//
// GUI thread only.

#include <QColor>
#include <QString>
#include <functional>

class QPainter;

// Calls `text` for every cell of a width × height grid that the painter's
// window shows; a cell whose text is empty is skipped. The text is drawn
// centred in the cell's device rectangle, in the colour `text` writes. The
// painter's state is restored afterwards.
void drawGridCellTexts(QPainter* painter, int width, int height,
                       const std::function<QString(int x, int y, QColor* color)>& text);
