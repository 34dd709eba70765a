#pragma once
// CollisionDetectorResultDialog: the collision checks of one footprint at
// one pose against the low- and high-resolution obstacle costmaps, each run
// with the precise pose and with the pre-placed (snapped) footprint: whether
// it collides, how many lethal cells it covers, how far it can turn either
// way and how far its outline is from the nearest obstacle. Only the limit
// of that distance query can be changed ("FLT_MAX" for none); a new limit
// runs the checks again on a fresh detector.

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

 public slots:
  void onDistanceLimitEditEditingFinished();

 private:
  void refresh();
  void fillOutput(QTreeWidgetItem* parent, const QString& title, quor::CollisionDetector* detector,
                  const kivo::Pose2& pose);

  std::unique_ptr<Ui::CollisionDetectorResultDialog> _ui;
  Input _input;
  float _distanceLimit;
};
