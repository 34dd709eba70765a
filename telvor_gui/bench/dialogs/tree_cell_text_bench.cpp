// A field tree of twenty rows, shown at the size of a tool-box page, whose
// value column holds one text of N characters: the text set, the rows laid
// out again and the tree painted, as a step to a frame with that text does.
//
// BM_TreeCellText/<characters>: the text set as it stands; Qt lays out and
// elides the whole text each time it measures or paints the cell.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

void BM_TreeCellText(benchmark::State& state) {
  QTreeWidget tree;
  tree.setColumnCount(2);
  tree.resize(480, 600);
  for (int i = 0; i < 20; ++i)
    new QTreeWidgetItem(&tree, {QStringLiteral("field %1").arg(i), QStringLiteral("1.000")});
  QTreeWidgetItem* row = tree.topLevelItem(10);
  tree.show();
  QApplication::processEvents();
  const QString text(int(state.range(0)), QLatin1Char('a'));
  const QString other(int(state.range(0)), QLatin1Char('b'));
  bool flip = false;
  for (auto _ : state) {
    // Another text each time, as a new message brings.
    row->setText(1, flip ? text : other);
    flip = !flip;
    tree.doItemsLayout();
    tree.viewport()->repaint();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeCellText)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(65536)
    ->Arg(262144)
    ->Unit(benchmark::kMillisecond);

}  // namespace
