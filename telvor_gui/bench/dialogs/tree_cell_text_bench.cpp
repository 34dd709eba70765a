// A field tree of twenty rows, shown at the size of a tool-box page, whose
// value column holds one text of N characters: the text set, the rows laid
// out again and the tree painted, as a step to a frame with that text does.
//
// BM_TreeCellText/<characters>: the text set as it stands; Qt lays out and
// elides the whole text each time it measures or paints the cell.
// BM_TreeCellTextCut/<characters>: the text set through setCellText, as the
// program's trees set the texts of messages.
// BM_CellTextOfBytes/<kind>/<MiB>: what a cell shows of a message's text of
// that many bytes (its words count the whole text): kind 0 ASCII, 1 every
// byte 0xB0 (not UTF-8), 2 a Latin-1 text, 3 four-byte characters.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <memory>
#include <string>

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

std::string bytesOfKind(int64_t kind, size_t size) {
  if (kind == 0 || kind == 1)
    return std::string(size, kind == 0 ? 'a' : '\xB0');
  const std::string piece = kind == 3 ? "\xF0\x9F\x98\x80"
                                      : "caf\xE9 cr\xE8me br\xFBl\xE9\x65, 20 \xB0"
                                        "C; ";
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() < size)
    text += piece;
  return text;
}

void BM_CellTextOfBytes(benchmark::State& state) {
  const auto text = std::make_shared<const std::string>(
      bytesOfKind(state.range(0), size_t(state.range(1)) << 20));
  for (auto _ : state) {
    const QString shown = cellText(sharedText(text, *text));
    benchmark::DoNotOptimize(shown.constData());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}
BENCHMARK(BM_CellTextOfBytes)
    ->ArgsProduct({{0, 1, 2, 3}, {10, 100}})
    ->Unit(benchmark::kMillisecond);

void sizes(benchmark::internal::Benchmark* benchmark) {
  for (int characters : {100, 1000, 4096, 16384, 65536, 262144})
    benchmark->Arg(characters);
  benchmark->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_TreeCellText)->Apply(sizes);
BENCHMARK(BM_TreeCellTextCut)->Apply(sizes)->Arg(10485760);

}  // namespace
