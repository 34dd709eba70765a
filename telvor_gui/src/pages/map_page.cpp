#include "pages/map_page.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <quor_msgs/map_info.h>

#include "core/data_center.h"
#include "core/prompter.h"
#include "core/router_atlas.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/tree_helpers.h"
#include "graphics/graphics_view.h"
#include "json_node/json_node.h"
#include "map_info/feature_prefix.h"
#include "map_info/map_info.h"
#include "map_info/map_info_reading.h"
#include "messages/map_info_family.h"
#include "messages/message_format.h"
#include "object/some.h"
#include "pages/map_info_ui_logic.h"
#include "progress/progress_stage.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "ui_map_page.h"

namespace {

// Overlays up to this size are copied as they always were: parsed and
// written again by jansson (members in their order, a name given twice
// once, reals with 17 digits), which takes about a second for 5 MiB and
// ten times the text in values. Larger ones are copied as the message
// holds them, the same GeoJSON, within seconds and held once.
constexpr size_t kLargestRewrittenOverlays = size_t(4) << 20;

// The bytes copied between two reports.
constexpr size_t kCopyBlockBytes = size_t(16) << 20;

// The "overlays" member written again by the parser; null when the
// document does not parse or its overlays are no object or array.
QString rewrittenOverlays(const std::string& document) {
  const JsonNode parsed = JsonNode::makeWithStringSlice(
      StringSlice::makeUnowned(document.data(), int32_t(document.size()), true));
  const JsonNode overlays = parsed.child("overlays");
  if (!overlays.isObject() && !overlays.isArray()) {
    return QString();
  }
  const StringSlice text = overlays.dump(0);
  return QString::fromUtf8(text.data(), text.length());
}

// Why nothing is copied of a document's overlays: for a document the
// parser refuses, its reason in the words of the "Map Info" row, which
// `reading` (the row's own reading of the document) gives; otherwise that
// there are no overlays to copy.
QString nothingCopiedText(const quor::MapInfoReading& reading) {
  if (!reading.mapInfo) {
    return MapInfoUiLogic::notParsedText(reading.error);
  }
  return MapPage::tr("No overlays data found.");
}

// The "overlays" member as the document writes it, without the NUL bytes
// the parser skips, or, when there is none to copy, why (nothingCopiedText).
// Neither when the progress was cancelled.
struct WrittenOverlays {
  Some<QByteArray> text;
  QString whyNone;
};

WrittenOverlays overlaysAsWritten(const std::string& document, kivo::WorkProgress* progress) {
  constexpr uint64_t kScale = 100;
  constexpr uint64_t kWalked = 90;
  kivo::ProgressStage walking(progress, 0, kWalked, kScale);
  // Walked as the "Map Info" row reads the document, so that a document
  // the parser refuses is refused in the row's words.
  const quor::MapFeaturePrefix walk = quor::mapFeaturePrefix(
      document.data(), document.size(), MapInfoUiLogic::kMaxMapFeatures, walking.get());
  if (walk.cancelled) {
    return {};
  }
  if (!walk.sound) {
    return {Some<QByteArray>(),
            nothingCopiedText(quor::readWalkedMapInfo(document.data(), document.size(), walk))};
  }
  if (!walk.overlaysIsContainer) {
    return {Some<QByteArray>(), MapPage::tr("No overlays data found.")};
  }
  kivo::ProgressStage copying(progress, kWalked, kScale, kScale);
  const char* begin = document.data() + walk.overlays.begin;
  const size_t size = walk.overlays.end - walk.overlays.begin;
  QByteArray text;
  text.reserve(int(size));
  for (size_t at = 0; at < size;) {
    if (!kivo::reportProgress(copying.get(), at, size)) {
      return {};
    }
    const size_t blockEnd = std::min(size, at + kCopyBlockBytes);
    for (const char* from = begin + at; from < begin + blockEnd;) {
      const void* nul = std::memchr(from, '\0', size_t(begin + blockEnd - from));
      const char* to = nul != nullptr ? static_cast<const char*>(nul) : begin + blockEnd;
      text.append(from, int(to - from));
      from = to + (nul != nullptr ? 1 : 0);
    }
    at = blockEnd;
  }
  return {Some<QByteArray>(text), QString()};
}

}  // namespace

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
  const std::string& document = message->overlays;
  if (document.size() <= kLargestRewrittenOverlays) {
    const QString text = rewrittenOverlays(document);
    if (text.isNull()) {
      Prompter::instance().warning(
          this, title,
          nothingCopiedText(quor::readMapInfo(document.data(), document.size(),
                                              MapInfoUiLogic::kMaxMapFeatures)));
      return;
    }
    QGuiApplication::clipboard()->setText(text);
    return;
  }
  LoadProgressDialog progress(this, title, tr("Copying the overlays..."), true);
  const WrittenOverlays overlays = overlaysAsWritten(document, &progress);
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  if (!overlays.text) {
    Prompter::instance().warning(this, title, overlays.whyNone);
    return;
  }
  copyUtf8ToClipboard(overlays.text.value);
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
