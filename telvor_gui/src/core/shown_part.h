#pragma once
// Views that make a row or a drawn item for every element of a message
// (cloud points, path poses, markers, robots, ...) make them for at most a
// bound of elements, the first ones, and say so in the view: an ordinary
// recording is shown whole, while a message as large as a bag can hold
// (hundreds of megabytes) never floods the window's memory or stalls it.
// Each view sets its own bound from what one element costs it; exports and
// the data kept for the bag (fog marks, side file) still cover every
// element.

#include <QString>
#include <cstddef>

// The value text of a row whose elements are listed only in part:
// "first 131072 of 524288 shown".
QString firstShownText(size_t shown, size_t total);

// A view that shows the first `shown` of the `total` elements of a
// message, by the name the user knows it by ("/path", "Map features").
// A message the view cannot show at all has shown 0 and the reason.
struct ShownPart {
  QString name;
  size_t shown = 0;
  size_t total = 0;
  QString notShownBecause{};
};

// "/path: first 262144 of 43600000 shown", or "/map: <reason>".
QString shownPartText(const ShownPart& part);
// "/path 262144 of 43600000" or "/map not shown", for a note of several
// parts.
QString shownPartShortText(const ShownPart& part);
