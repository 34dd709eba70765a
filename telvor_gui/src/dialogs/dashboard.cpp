/*
 * Turns a navigation frame into the label's rich text, one line per id in _itemIds, with captions
 * and values from the dashboardItems() table.
 */
#include "dialogs/dashboard.h"

#include <QStringList>
#include <algorithm>

#include "dialogs/dashboard_item.h"

Dashboard::Dashboard(QWidget* parent) : QLabel(parent), _itemIds{7, 1, 2, 3, 4, 5, 6} {
  setMargin(10);
  setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 204);"));
  // Every text from the bag is escaped, so the lines are always rich text.
  setTextFormat(Qt::RichText);
}

void Dashboard::setItems(const std::vector<int32_t>& ids) {
  _itemIds = ids;
}

void Dashboard::showFrame(const quor::NaviFrame* frame) {
  if (frame == nullptr) {
    clear();
    setFrameShape(QFrame::NoFrame);
    return;
  }
  const std::vector<DashboardItem>& items = dashboardItems();
  QStringList lines;
  for (int32_t id : _itemIds) {
    // Looked up by id, so the order of _itemIds alone decides the order of the lines.
    const auto item = std::find_if(items.begin(), items.end(),
                                   [id](const DashboardItem& entry) { return entry.id == id; });
    if (item == items.end())
      continue;
    const QString value = item->text(*frame);
    // Both texts go into one arg call, so a "%1" inside a value is not taken for a place to fill.
    // Without a caption the " : " is dropped too.
    lines << (item->caption.isEmpty() ? value
                                      : QStringLiteral("%1 : %2").arg(item->caption, value));
  }
  setText(lines.join(QStringLiteral("<br>")));
  adjustSize();
  setFrameShape(QFrame::Box);
}
