#pragma once
// Dashboard: the translucent panel over the top-left corner of the map
// view with a few lines of robot state for the current navigation frame
// (dashboard_item.h lists them). A child label of the map view, so it stays
// put while the map scrolls and zooms; the main window refreshes it on every
// frame change and shows or hides it from the display options.
//
// GUI thread only.

#include <QLabel>
#include <cstdint>
#include <vector>

namespace quor {
struct NaviFrame;
}  // namespace quor

class Dashboard : public QLabel {
 public:
  // The default lines: the frame time, then items 1 to 6.
  explicit Dashboard(QWidget* parent = nullptr);

  // Replaces the ids of the lines shown, in display order; the text
  // changes at the next showFrame. Ids no item has are skipped.
  void setItems(const std::vector<int32_t>& ids);

  // Rebuilds the text from the frame and fits the label to it, in a box.
  // Without a frame the text is cleared and the box removed; the size stays.
  void showFrame(const quor::NaviFrame* frame);

 private:
  std::vector<int32_t> _itemIds;
};
