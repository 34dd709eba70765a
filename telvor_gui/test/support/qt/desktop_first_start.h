#pragma once
// The main window laid out as its first start does on a desktop screen, for
// tests on the offscreen platform, whose only screen (800 x 600) is smaller
// than the window's first size. The application takes the font a desktop
// gives its windows ("Sans Serif", 9 pt) first: the offscreen platform's
// own (12 pt) would ask for a third more room than any desktop does. Header
// only: the tests that use it link the window's library.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QRect>
#include <QSplitter>
#include <QToolBar>
#include <QWidget>

#include "core/window_placement.h"
#include "dialogs/main_window.h"

namespace telvor_test {

inline void useDesktopFont() {
  QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

// As on a screen whose available area is `available`.
inline void layOutAsFirstStartOn(MainWindow& window, const QRect& available) {
  useDesktopFont();
  const WindowPlacement placement = window.firstStartPlacementOn(available);
  auto* splitter = window.findChild<QSplitter*>(QStringLiteral("splitter"));
  ASSERT_NE(splitter, nullptr);
  window.setWindowState(Qt::WindowNoState);
  window.resize(placement.size);
  splitter->setSizes({placement.toolBoxWidth, placement.size.width() - placement.toolBoxWidth});
  window.show();
}

// As on a 1920 x 1080 desktop (an available area of 1920 x 1040), where the
// first size fits.
inline void layOutAsFirstStartOnADesktop(MainWindow& window) {
  const QRect desktop(0, 0, 1920, 1040);
  useDesktopFont();
  ASSERT_FALSE(window.firstStartPlacementOn(desktop).maximized);
  layOutAsFirstStartOn(window, desktop);
}

// Fails the test where the tool bar is narrower than its buttons want (some
// would go to its extension menu).
inline void expectWholeToolBar(MainWindow& window) {
  auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
  ASSERT_NE(toolBar, nullptr);
  EXPECT_GE(toolBar->width(), toolBar->sizeHint().width());
}

// Fails the test where the map view has less than `numerator` /
// `denominator` of the window's width.
inline void expectRoomForTheMap(MainWindow& window, int numerator, int denominator) {
  auto* view = window.findChild<QWidget*>(QStringLiteral("graphicsView"));
  ASSERT_NE(view, nullptr);
  EXPECT_GE(view->width() * denominator, window.width() * numerator)
      << "map view " << view->width() << " of " << window.width();
}

// Fails the test where the tool bar is not whole or the map view has less
// than about two thirds of the window's width, or less than three fifths
// in a window maximized at its first start.
inline void expectWholeToolBarAndRoomForTheMap(MainWindow& window) {
  expectWholeToolBar(window);
  if (window.isMaximized()) {
    expectRoomForTheMap(window, 3, 5);
  } else {
    expectRoomForTheMap(window, 65, 100);
  }
}

}  // namespace telvor_test
