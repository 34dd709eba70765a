// A field tree of twenty rows, shown at the size of a tool-box page, whose
// value column holds one text of N characters: the text set, the rows laid
// out again and the tree painted, as a step to a frame with that text does.
//
// BM_TreeCellText/<characters>: the text set as it stands; Qt lays out and
// elides the whole text each time it measures or paints the cell.
// BM_TreeCellTextCut/<characters>: the text set through setCellText, as the
// program's trees set the texts of messages.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "dialogs/cell_text.h"

namespace {

// Sets another text of `characters` characters in a shown tree each
// iteration through `setText`, lays the rows out and paints.
template <class SetText>
void paintTreeWithText(benchmark::State& state, SetText setText) {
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
    setText(row, flip ? text : other);
    flip = !flip;
    tree.doItemsLayout();
    tree.viewport()->repaint();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeCellText(benchmark::State& state) {
  paintTreeWithText(state,
                    [](QTreeWidgetItem* row, const QString& text) { row->setText(1, text); });
}

void BM_TreeCellTextCut(benchmark::State& state) {
  paintTreeWithText(state,
                    [](QTreeWidgetItem* row, const QString& text) { setCellText(row, 1, text); });
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  for (int characters : {100, 1000, 4096, 16384, 65536, 262144})
    benchmark->Arg(characters);
  benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TreeCellText)->Apply(sizes);
BENCHMARK(BM_TreeCellTextCut)->Apply(sizes)->Arg(10485760);

}  // namespace
