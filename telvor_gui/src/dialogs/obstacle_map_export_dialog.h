#pragma once
// ObstacleMapExportDialog: writes one obstacle costmap of the current frame
// (low-resolution, low-resolution merged into the static map's window, or
// high-resolution; only those the frame has) to a PNG of one pixel per
// cell, in grey levels of the raw costs or in the map view's costmap
// colours, the image's top row being the map's row of largest y. After Ok
// it asks for the file; the file is written through a temporary file that
// is renamed when complete, never over the open bag or its side file, and a
// failed write is reported.

#include <memory>

#include <QDialog>

class DataCenter;

namespace Ui {
class ObstacleMapExportDialog;
}

class ObstacleMapExportDialog : public QDialog {
  Q_OBJECT

 public:
  // Values of the "Obstacle map:" entries.
  enum ObstacleMap { LowResMap = 1, SecondaryMap = 2, HighResMap = 3 };

  ObstacleMapExportDialog(DataCenter* model, QWidget* parent);
  ~ObstacleMapExportDialog() override;

 public slots:
  void onAccepted();

 private:
  std::unique_ptr<Ui::ObstacleMapExportDialog> _ui;
  DataCenter* _model;
};
