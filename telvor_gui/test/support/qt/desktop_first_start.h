#pragma once
// The main window laid out as its first start does on a 1920 x 1080
// desktop (an available area of 1920 x 1040), for tests on the offscreen
// platform, whose only screen (800 x 600) is smaller than the window's
// first size. Header only: the tests that use it link the window's library.

#include <gtest/gtest.h>

#include <QRect>
#include <QSplitter>
#include <QToolBar>
#include <QWidget>

#include "core/window_placement.h"
#include "dialogs/main_window.h"

namespace telvor_test {

inline void layOutAsFirstStartOnADesktop(MainWindow& window) {
  const WindowPlacement placement = window.firstStartPlacementOn(QRect(0, 0, 1920, 1040));
  ASSERT_FALSE(placement.maximized);
  auto* splitter = window.findChild<QSplitter*>(QStringLiteral("splitter"));
  ASSERT_NE(splitter, nullptr);
  window.setWindowState(Qt::WindowNoState);
  window.resize(placement.size);
  splitter->setSizes({placement.toolBoxWidth, placement.size.width() - placement.toolBoxWidth});
  window.show();
}

// Fails the test where the tool bar is narrower than its buttons want (some
// would go to its extension menu) or the map view has less than about two
// thirds of the window's width (the splitter's handle and the margins take
// a little).
inline void expectWholeToolBarAndMapTwoThirds(MainWindow& window) {
  auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("toolBar"));
  auto* view = window.findChild<QWidget*>(QStringLiteral("graphicsView"));
  ASSERT_NE(toolBar, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_GE(toolBar->width(), toolBar->sizeHint().width());
  EXPECT_GE(view->width(), 0.65 * window.width());
}

}  // namespace telvor_test
