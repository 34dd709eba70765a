#pragma once
// CollisionDetectorResultDialog: the collision checks of one footprint at
// one pose against the low- and high-resolution obstacle costmaps, each run
// with the precise pose and with the pre-placed (snapped) footprint: whether
// it collides, how many lethal cells it covers, how far it can turn either
// way and how far its outline is from the nearest obstacle. Only the limit
// of that distance query can be changed ("FLT_MAX" for none); a new limit
// runs the checks again.
//
// On whole-site costmaps the maps the checks need (the collision marks and
// the obstacle distances of each costmap) take seconds to make: they are
// made once, with a progress dialog that can cancel them, and kept while
// the dialog lives. A dialog whose checks were cancelled is not to be
// shown (wasCancelled()).

#include <memory>
#include <vector>

#include <QDialog>

#include "geometry/point2.h"
#include "geometry/pose2.h"

class QTreeWidgetItem;

namespace quor {
class CollisionDetector;
class Costmap2D;
}  // namespace quor

namespace Ui {
class CollisionDetectorResultDialog;
}

class CollisionDetectorResultDialog : public QDialog {
  Q_OBJECT

 public:
  struct Input {
    kivo::Pose2 pose;
    int32_t footprintKind = 0;  // a FootprintKind, shown as its text
    std::vector<kivo::Point2> footprint;
    std::shared_ptr<quor::Costmap2D> lowResCostmap;   // may be null
    std::shared_ptr<quor::Costmap2D> highResCostmap;  // may be null
  };

  CollisionDetectorResultDialog(const Input& input, QWidget* parent);
  ~CollisionDetectorResultDialog() override;

  float distanceLimit() const { return _distanceLimit; }
  // Whether the user cancelled the checks of the constructor.
  bool wasCancelled() const { return _cancelled; }

 public slots:
  void onDistanceLimitEditEditingFinished();

 private:
  // False when the checks were cancelled; the tree then stays as it was.
  bool refresh();
  void fillOutput(QTreeWidgetItem* parent, const QString& title, quor::CollisionDetector* detector,
                  const kivo::Pose2& pose);
  // Makes the detectors and the maps they need, once; false when cancelled.
  bool _prepareDetectors();

  std::unique_ptr<Ui::CollisionDetectorResultDialog> _ui;
  Input _input;
  float _distanceLimit;
  bool _cancelled = false;
  // By collision model (precise, pre-placed), then costmap (low, high).
  std::unique_ptr<quor::CollisionDetector> _detectors[2][2];
};
