// The main window's place on the screen: restored at construction from the
// settings file's group "window" (or the first-start placement), written
// when a shown window closes.

#include <QGuiApplication>
#include <QLayout>
#include <QList>
#include <QMargins>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "core/window_placement.h"
#include "dialogs/label_column_fitter.h"
#include "dialogs/main_window.h"
#include "pages/field_tree_widget_logic.h"
#include "ui_main_window.h"

namespace {

// The available area of the screen that holds `point`, else of the
// primary screen.
QRect availableAreaAt(const QPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// What lies between a tool-box page's tree and the tool box's edges: the
// tool box's frame, the page's margins and the tree's frame and scroll bar.
constexpr int kTreeChrome = 64;

// The tool-box width at which every page's tree shows the labels it holds
// from the start whole, the label column taking at most its share of the
// tree, and the field tree its usual values beside them.
int toolBoxWidthForTrees(const std::vector<QWidget*>& pages, const QTreeWidget* fieldTree) {
  int labels = 0;
  for (const QWidget* page : pages) {
    for (const QAbstractItemView* tree : page->findChildren<QTreeWidget*>()) {
      labels = std::max(labels, tree->sizeHintForColumn(0));
    }
  }
  int tree = int(std::ceil(labels / LabelColumnFitter::kMaxLabelShare));
  if (fieldTree != nullptr) {
    const QAbstractItemView* view = fieldTree;
    tree = std::max(tree,
                    view->sizeHintForColumn(0) + FieldTreeWidgetLogic::usualValueWidth(*fieldTree));
  }
  return tree + kTreeChrome;
}

}  // namespace

WindowPlacement MainWindow::firstStartPlacementOn(const QRect& available) const {
  return _placementOn(WindowPlacement(), available);
}

WindowPlacement MainWindow::_placementOn(const WindowPlacement& stored,
                                         const QRect& available) const {
  const auto* fieldTree = bagPage != nullptr
                              ? bagPage->findChild<QTreeWidget*>(QStringLiteral("fieldTreeWidget"))
                              : nullptr;
  WindowPartWidths parts;
  parts.toolBar = ui->toolBar->sizeHint().width();
  parts.toolBox = toolBoxWidthForTrees(pages, fieldTree);
  // The splitter fills the central widget inside its layout's margins.
  const QMargins margins = centralWidget()->layout()->contentsMargins();
  parts.beside = margins.left() + margins.right() + ui->splitter->handleWidth();
  return placementOnScreen(stored, available, parts);
}

void MainWindow::_restorePlacement() {
  const WindowPlacement stored = loadWindowPlacement();
  const QRect available = availableAreaAt(stored.size.isValid() ? stored.position : QPoint());
  const WindowPlacement placement = _placementOn(stored, available);
  resize(placement.size);
  move(placement.position);
  // The map view stretches and the tool box does not, so the tool box keeps
  // this width whatever size the splitter gets when the window is laid out.
  ui->splitter->setSizes({placement.toolBoxWidth, placement.size.width() - placement.toolBoxWidth});
  if (placement.maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void MainWindow::_savePlacement() {
  // A window that was never shown has no place of its own.
  if (!isVisible()) {
    return;
  }
  WindowPlacement placement;
  placement.maximized = isMaximized();
  placement.position = pos();
  placement.size = size();
  placement.toolBoxWidth = ui->splitter->sizes().value(0);
  saveWindowPlacement(placement);
}
