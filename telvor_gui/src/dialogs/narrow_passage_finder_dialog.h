#pragma once
// NarrowPassageFinderDialog: runs the narrow-passage search on one of the
// planning maps of the current frame (static, low-resolution obstacles,
// reroute or secondary map) for passages up to the given width, with a
// fixed margin of 0.2 m, and hands the result to the map's narrow-passage
// overlay. Ok runs the search; the overlay keeps the result after the
// dialog has closed. A search that cannot run (no such map, a width that is
// not positive) or "Show result" unchecked clears the overlay. A search that
// found nothing, or could not run, says so in the main window's status bar.

#include <memory>

#include <QDialog>

class DataCenter;
class NarrowPassageMarkItem;

namespace Ui {
class NarrowPassageFinderDialog;
}

class NarrowPassageFinderDialog : public QDialog {
  Q_OBJECT

 public:
  // Values of the map kinds in the "Map Kind:" box.
  enum MapKind { StaticMap = 1, LowResObstacleMap = 2, RerouteMap = 3, SecondaryMap = 4 };

  NarrowPassageFinderDialog(DataCenter* model, NarrowPassageMarkItem* markItem, QWidget* parent);
  ~NarrowPassageFinderDialog() override;

  // Whether the last search marked at least one cell.
  bool foundPassages() const { return _foundPassages; }

 public slots:
  void onAccepted();

 private:
  std::unique_ptr<Ui::NarrowPassageFinderDialog> _ui;
  NarrowPassageMarkItem* _markItem;
  DataCenter* _model;
  bool _foundPassages = false;
};
