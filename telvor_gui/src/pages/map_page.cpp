#include "pages/map_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTreeWidget>

#include <quor_msgs/map_info.h>

#include "core/data_center.h"
#include "core/prompter.h"
#include "core/router_atlas.h"
#include "graphics/graphics_view.h"
#include "json_node/json_node.h"
#include "messages/map_info_family.h"
#include "messages/message_format.h"
#include "pages/map_info_ui_logic.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "ui_map_page.h"

MapPage::MapPage(QWidget* parent, DataCenter* dataCenter, QGraphicsItemGroup* mapInfoGroup,
                 GraphicsView* view)
    : QWidget(parent), ui(std::make_unique<Ui::MapPage>()), dataCenter(dataCenter) {
  ui->setupUi(this);
  connect(ui->copyOverlayGeoJsonAction, &QAction::triggered, this,
          &MapPage::onCopyOverlayGeoJsonActionTriggered);
  mapInfoUiLogic = new MapInfoUiLogic(this, dataCenter, ui->mapInfoTreeWidget, mapInfoGroup, view);
  connect(dataCenter, &DataCenter::currentNaviFrameIndexChanged, this,
          &MapPage::onCurrentNaviFrameIndexChanged);
  connect(dataCenter, &DataCenter::staticMapSet, this, &MapPage::onStaticMapSet);
  if (view != nullptr) {
    connect(view, &GraphicsView::mapInfoTreeWidgetItemSelected, this,
            &MapPage::onMapInfoTreeWidgetItemSelected);
  }
}

MapPage::~MapPage() = default;

void MapPage::onCopyOverlayGeoJsonActionTriggered() {
  const QString title = tr("Copy GeoJSON...");
  const quor_msgs::MapInfoConstPtr& message = dataCenter->routerAtlas->mapInfoMessage();
  if (!message) {
    Prompter::instance().warning(this, title, tr("No MapInfo data found."));
    return;
  }
  const JsonNode document = JsonNode::makeWithCString(message->overlays.c_str());
  const JsonNode overlays = document ? document.child("overlays") : JsonNode();
  if (!overlays) {
    Prompter::instance().warning(this, title, tr("No overlays data found."));
    return;
  }
  const StringSlice text = overlays.dump(0);
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), text.length()));
}

void MapPage::onCurrentNaviFrameIndexChanged() {
  const std::shared_ptr<quor::Costmap2D> costmap = dataCenter->routerAtlas->inflatedStaticCostmap();
  const quor::NaviFrame* frame = dataCenter->currentNaviFrame();
  if (frame != nullptr) {
    mapInfoUiLogic->rebuild(frame->mapInfo, frame->mapInfoFormat, costmap);
  } else {
    mapInfoUiLogic->rebuild(quor_msgs::MapInfoConstPtr(), telvor_gui::kMessageFormatNone, costmap);
  }
}

void MapPage::onStaticMapSet() {
  mapInfoUiLogic->rebuild(dataCenter->routerAtlas->mapInfoMessage(),
                          telvor_gui::kMapInfoFormatLatest,
                          dataCenter->routerAtlas->inflatedStaticCostmap());
}

void MapPage::onMapInfoTreeWidgetItemSelected(QTreeWidgetItem* item) {
  ui->mapInfoTreeWidget->setCurrentItem(item);
}
