#pragma once
// The swatch icon that the page lists show beside a route or a robot: a
// 16 x 16 pixmap filled with its colour.

#include <QColor>
#include <QIcon>

QIcon colorIcon(const QColor& color);
