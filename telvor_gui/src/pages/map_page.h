#pragma once
// MapPage: the tool-box page "Map": the map feature tree of the map in use
// (MapInfoUiLogic) with a tool bar that copies the map's overlay GeoJSON
// (the "overlays" member of the map-info document: as the parser writes it
// again for an ordinary map, as the document holds it past 4 MiB).
// The tree follows the current navigation frame's "/map/info" message while
// a bag is replayed, and the static map's when a map file is loaded; the
// features are drawn into the scene's map-feature group made by the main
// window. GUI thread only.

#include <QWidget>
#include <memory>

class DataCenter;
class GraphicsView;
class MapInfoUiLogic;
class QGraphicsItemGroup;
class QTreeWidgetItem;

namespace Ui {
class MapPage;
}  // namespace Ui

class MapPage : public QWidget {
  Q_OBJECT

 public:
  // The tree stays empty until the first frame change or static map.
  MapPage(QWidget* parent, DataCenter* dataCenter, QGraphicsItemGroup* mapInfoGroup,
          GraphicsView* view);
  ~MapPage() override;

  MapInfoUiLogic* logic() const { return mapInfoUiLogic; }

 public slots:
  void onCopyOverlayGeoJsonActionTriggered();
  void onCurrentNaviFrameIndexChanged();
  void onStaticMapSet();
  void onMapInfoTreeWidgetItemSelected(QTreeWidgetItem* item);

 private:
  std::unique_ptr<Ui::MapPage> ui;
  DataCenter* dataCenter = nullptr;
  MapInfoUiLogic* mapInfoUiLogic = nullptr;
};
