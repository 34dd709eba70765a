#pragma once
// LidarPage: the tool-box page "Lidar". It steps through the lidar frames of
// the open bag, draws the clouds shown for the current frame (the frame's
// cloud and the clouds of the 0.1 s before it) as small squares in the map
// view and lists their points in its tree, marks single points as
// fog, gives each lidar message a marking state (none, ready, ignored),
// saves the marks to the bag's side file and exports the points of ready
// messages as CSV ("seq,index,distance,intensity,is_fog").
//
// The page keeps no model of its own: the bag, its lidar frames, fog marks
// and transforms, the current lidar frame index and the frame player belong
// to DataCenter. Squares (0.02 m, coloured by intensity against a
// distance-dependent threshold, hollow when marked as fog) and the lines
// from the sensor to each point are drawn into the lidar point group made
// by the main window, one child group per shown message; the map view finds
// the point row and, on points that take fog marks, the key (lidar frame,
// point index) on the square (LidarPointSquare).
//
// A frame step builds only the messages new to the shown group, each in
// one batch (the message row with all its point rows is built detached and
// inserted at once, the squares are made as children of their group), and
// drops the messages that left the group. At most kMostShownPoints points
// of the shown messages are listed and drawn, the first of each message,
// given out in the group's order (the frame's own cloud first), so a frame
// shows the same points whichever way it was reached; a message kept from
// the last step that now shows another part has its points built again.
// The "N Point(s)" row of a message shown in part says how many of them
// are; fog marks, exports and the side file still cover every point. A
// compact scan is read only as far as it is shown.
//
// Messages are told apart by their lidar frame, and so are their fog marks
// and marking states, also where the scan and the cloud carry the same
// header seq. Only messages of one topic carrying one seq (a driver that
// never sets it) share one marking state, and only the last of them takes
// fog marks, as the side file keeps them; their rows say so.
// A point row gets its own rows ("Fog mark", "TF OK", positions, ...) when
// it is first opened, selected from the map view or copied, so replay
// never builds rows nobody reads; the group paints its squares in batches
// (lidar_message_group.h), and the lines are made when first shown.
// Scene units are metres in "map". GUI thread only.

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/frame_adaptor.h"
#include "tools/lidar_auxiliary_data.h"
#include "tools/piecewise_linear_curve.h"

class DataCenter;
class GraphicsView;
class LabelColumnFitter;
class LidarMessageGroup;
class LidarMessagePoints;
class LidarPointSquare;
class QGraphicsItemGroup;
class QGraphicsLineItem;
class QGraphicsScene;
class QMenu;
template <typename T>
class QList;
class QPoint;
class QPointF;
class QString;
class QStringList;
class QTreeWidgetItem;
struct LidarCloudGroup;

namespace Ui {
class LidarPage;
}  // namespace Ui

class LidarPage : public QWidget {
  Q_OBJECT

 public:
  // At most this many points of the shown messages get a row and a square
  // (the first of each message, in the order the frame's clouds come): a
  // lidar message may hold millions of points, and each shown costs the
  // window about 1 kB and 2 to 5 us, so this many keep a step within a
  // second and 150 MB. A 3-D lidar's cloud (65,536 to 131,072 points) is
  // still shown whole.
  static constexpr size_t kMostShownPoints = 131072;

  // What a point row shows once it is opened, and where its line runs.
  struct PointRowValues {
    float values[5];  // x, y, z (cloud frame), time offset, intensity
    double worldX;
    double worldY;
    double originX;  // the sensor, in "map"
    double originY;
    float distance;
    bool transformFound;
  };

  // One shown lidar message. Owns none of its items: the rows belong to the
  // tree, the group with its squares and lines to the scene.
  struct MessageItemRecord {
    uint32_t seq = 0;
    // The message's lidar frame: what tells apart messages sharing a seq.
    int frame = -1;
    // Whether the message takes fog marks (LidarAuxiliaryData::keepsMarks).
    bool keepsMarks = true;
    QTreeWidgetItem* messageRow = nullptr;
    // The "N Point(s)" row, parent of the point rows.
    QTreeWidgetItem* pointsRow = nullptr;
    // By point index, for the first points only when the message holds
    // more than the page shows.
    std::vector<QTreeWidgetItem*> pointRows;
    // Null while the points are not built.
    LidarMessageGroup* group = nullptr;
    std::vector<LidarPointSquare*> squares;
    // Made when the lines are first shown.
    std::vector<QGraphicsLineItem*> lines;
    // By point index; the point rows get their children on first opening.
    std::vector<PointRowValues> points;
    // All points of the message, shown or not.
    size_t pointCount = 0;
  };

  // None of the pointers is owned; `view` may be null (no centring, no mode
  // switch). The widgets keep their form states until the first signal.
  LidarPage(QWidget* parent, DataCenter* dataCenter, QGraphicsScene* scene, GraphicsView* view,
            QGraphicsItemGroup* laserPointsGroup);
  ~LidarPage() override;

  // Shows or hides every sensor-to-point line; lines made later follow.
  void setShowConnectingLines(bool show);

  // The tree's context menu for a click at `pos` (viewport coordinates),
  // built from the state of this moment; null when no row is there.
  std::unique_ptr<QMenu> buildTreeContextMenu(const QPoint& pos);

  // Before the bag is replaced or the program closes: when the open bag's
  // fog marks or marking states changed since they were loaded or saved,
  // asks whether to save them. True when the caller may go on (saved,
  // discarded, or nothing to save); false when the user cancelled or the
  // save failed (which is reported), so the marks are still in memory.
  bool maySaveUnsavedFogMarks();
  // Whether maySaveUnsavedFogMarks() would ask.
  bool hasUnsavedFogMarks() const;

  // The shown messages, in descending seq order.
  const std::vector<std::shared_ptr<MessageItemRecord>>& shownMessages() const { return _messages; }

 public slots:
  void onLidarTreeWidgetItemSelected(QTreeWidgetItem* item);
  void onGoToFrameButtonClicked();
  void onGoToBeginFrameButtonClicked();
  void onGoToEndFrameButtonClicked();
  void onGoToNextFrameButtonClicked();
  void onGoToPreviousFrameButtonClicked();
  void onFastForwardButtonClicked();
  void onFastRewindButtonClicked();
  void onPlayButtonClicked();
  void onFrameSliderValueChanged(int value);
  void onSelectPointInRectButtonToggled(bool checked);
  void onSetDisplayedReadyButtonClicked();
  void onSaveMarksButtonClicked();
  void onExportAllButtonClicked();
  void onTreeWidgetItemChanged(QTreeWidgetItem* item, int column);
  void onTreeWidgetCustomContextMenuRequested(const QPoint& pos);
  void onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column);
  void onGraphicsViewModeChanged();
  void onFramePlayerPlayingStateChanged(bool playing);
  void onFramePlayerFrameIndexChanged(int index, FrameKind kind);
  void onCurrentLidarFrameIndexChanged(int index);
  void onBagMapsChanged();
  void onAuxMsgMarkingStateChanged(int frame, LidarAuxiliaryData::MsgMarkingState state);
  void onAuxFogMarkChanged(int frame, int pointIndex, bool marked);
  void onAuxModifiedChanged();

 private:
  int _frameCount() const;
  // The open bag's fog-mark data; null without a bag.
  LidarAuxiliaryData* _auxiliaryData() const;

  // The one road by which the page changes the current lidar frame.
  void goToFrame(int index, bool stopPlayer);
  void showCloudGroup(const LidarCloudGroup& group, LidarAuxiliaryData& fogMarkData);
  void updatePointFogMark(int frame, int pointIndex, bool marked);
  void updateMessageCountLabel();
  void setMsgMarkingState(int frame, LidarAuxiliaryData::MsgMarkingState state);
  void clearMessages();
  // 1: the clouds of the current frame; 2: every cloud of the bag.
  void exportCsv(int kind);

  // The shown message of lidar frame `frame`; null when none.
  std::shared_ptr<MessageItemRecord> _findFrame(int frame) const;
  // Drops a shown message: its group of squares and lines joins `spares`
  // (deleted when that is null), its rows leave the tree and join `retired`
  // (deleted when that is null).
  void _dropMessage(const MessageItemRecord& record, QList<QTreeWidgetItem*>* retired,
                    std::vector<LidarMessageGroup*>* spares);
  // A new record with its message row, inserted in the shown list and
  // under "Messages"; its points are not built yet.
  std::shared_ptr<MessageItemRecord> _addMessage(const LidarMessagePoints& cloud, int frame,
                                                 LidarAuxiliaryData& fogMarkData);
  // Takes a message's points away: its group joins `spares` (deleted when
  // that is null), its point rows leave the tree and join `retired`.
  void _releasePoints(MessageItemRecord& record, QList<QTreeWidgetItem*>* retired,
                      std::vector<LidarMessageGroup*>* spares);
  static void _spareOrDelete(LidarMessageGroup* group, std::vector<LidarMessageGroup*>* spares);
  // Builds the rows, squares and look-ups of the first `shown` points.
  // The group of squares is one of `spares` when there is one, its
  // squares moved to the new points.
  void _buildPoints(MessageItemRecord& record, const LidarMessagePoints& cloud, size_t shown,
                    LidarAuxiliaryData& fogMarkData, std::vector<LidarMessageGroup*>* spares);
  // Makes the message's lines from the sensor to its points.
  void _makeLines(MessageItemRecord& record);
  // Gives point row `index` of the message its children, once.
  void _fillPointRow(const MessageItemRecord& record, size_t index);
  // Gives `row` its children when it is a point row of a shown message.
  void _openPointRow(QTreeWidgetItem* row);
  bool _fogMark(const MessageItemRecord& record, size_t index) const;
  // The maker (a ChildrenTextMaker, dialogs/tree_helpers.h) of the copy
  // text of a point row not opened yet, with its rows' lines as they would
  // read; an empty one for any other row.
  std::function<QStringList()> _pointRowTextMaker(QTreeWidgetItem* row,
                                                  const QString& indent) const;
  // Centres the view on a scene point and holds the wheel zoom there.
  void _centerOn(const QPointF& point);
  // Whether `item` is a message or point row of a shown message (compared
  // by address only).
  bool _isShownRow(const QTreeWidgetItem* item) const;

  std::unique_ptr<Ui::LidarPage> ui;
  DataCenter* dataCenter = nullptr;
  QGraphicsScene* scene = nullptr;
  GraphicsView* view = nullptr;
  QGraphicsItemGroup* laserPointsGroup = nullptr;
  bool showConnectingLines = false;
  QTreeWidgetItem* absStampRow = nullptr;
  QTreeWidgetItem* relStampRow = nullptr;
  QTreeWidgetItem* pointCountRow = nullptr;
  QTreeWidgetItem* messagesRow = nullptr;
  std::vector<std::shared_ptr<MessageItemRecord>> _messages;
  quor::PiecewiseLinearCurve intensityThresholdCurve;
  LabelColumnFitter* labelColumnFitter = nullptr;  // a child of the tree
};
