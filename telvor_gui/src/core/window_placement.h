#pragma once
// WindowPlacement: where the main window sits on the screen and how wide its
// tool box is, kept between runs in the settings file's group "window"
// (keys "position", "size", "maximized" and "toolBoxWidth"; the option
// groups are not touched). Pixels in desktop coordinates: the position is
// that of the window's frame (QWidget::pos), the size that of its inside
// (QWidget::size).
//
// On first start the tool box gets the width its pages ask for (room for
// their trees' labels and usual values), the window room for its whole tool
// bar, and the map view two thirds of the width; a screen smaller than that
// gets its whole available area, maximized, where the tool box keeps the
// width it asks for as long as the map view keeps three fifths of the
// window (values cut short are less use than a slightly narrower map). What
// lies beside the two (the margins around the splitter and its handle)
// counts against the tool box. A stored place is cut back to the screen it
// is restored on, so a window closed on a larger or another screen opens
// whole.
//
// Plain values and settings access; no widgets. GUI thread only.

#include <QPoint>
#include <QRect>
#include <QSize>

struct WindowPlacement {
  QPoint position;
  QSize size;  // invalid when none is known
  bool maximized = false;
  int toolBoxWidth = 0;  // 0 when none is known
};

// The narrowest tool box a first start gives.
constexpr int kDefaultToolBoxWidth = 460;
// The first-start size where the screen has room for it.
constexpr int kDefaultWindowWidth = 1440;
constexpr int kDefaultWindowHeight = 960;
// Share of a maximized first-start window the tool box and what lies
// beside it and the map view may take together.
constexpr double kMaxFirstStartToolBoxShare = 0.4;
// A stored tool box never leaves the map view narrower than this.
constexpr int kMinMapViewWidth = 200;

// The stored placement; fields the file lacks (or holds unusable values
// for) stay unknown.
WindowPlacement loadWindowPlacement();
// Writes the placement. A maximized window writes only "maximized" and
// "toolBoxWidth": its normal place stays as stored before.
void saveWindowPlacement(const WindowPlacement& placement);

// The widths the window's parts ask for on first start.
struct WindowPartWidths {
  int toolBar = 0;  // to show every button
  int toolBox = 0;  // what the tool-box pages ask for (at least kDefaultToolBoxWidth is given)
  int beside = 0;   // the window's width that neither the tool box nor the map view gets
};

// The placement to open with on a screen whose available area is
// `available`, from what was stored (`stored`, possibly all unknown) and
// the widths the window's parts ask for.
WindowPlacement placementOnScreen(const WindowPlacement& stored, const QRect& available,
                                  const WindowPartWidths& parts);
