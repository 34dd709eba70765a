/*
 * Checks how the main window's rectangle, maximized flag and tool-box width are chosen, saved and
 * reloaded. The table tests pass placements straight to placementOnScreen, once without stored
 * values and once with them, and compare the four resulting fields through one helper. The last
 * two tests go through the settings file instead, writing with saveWindowPlacement or raw
 * QSettings keys and reading with loadWindowPlacement. An invalid size or a tool-box width of 0
 * stands for "unknown" on both paths, and placementOnScreen then falls back to its defaults.
 */
#include "core/window_placement.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "core/settings_file.h"

namespace {

const int kToolBar = 1000;  // a tool bar narrower than the default width

WindowPlacement stored(QPoint position, QSize size, bool maximized, int toolBoxWidth) {
  WindowPlacement placement;
  placement.position = position;
  placement.size = size;
  placement.maximized = maximized;
  placement.toolBoxWidth = toolBoxWidth;
  return placement;
}

// Uses EXPECT throughout, so one failing case reports every field that differs; the caller's
// SCOPED_TRACE tells which case it was.
void expectPlacement(const WindowPlacement& actual, QPoint position, QSize size, bool maximized,
                     int toolBoxWidth) {
  EXPECT_EQ(actual.position, position);
  EXPECT_EQ(actual.size, size);
  EXPECT_EQ(actual.maximized, maximized);
  EXPECT_EQ(actual.toolBoxWidth, toolBoxWidth);
}

// The default size is 1440 x 960 with a tool box of at least 460. The width grows to three times
// the tool box plus what lies beside it: (460 + 22) * 3 = 1446, centred at (1920 - 1446) / 2 =
// 237. On a screen too narrow for that, the window is maximized and those two parts get at most
// two fifths: 1600 * 2 / 5 - 22 = 618.
TEST(WindowPlacement, FirstStartFitsTheToolBarAndTheToolBoxAndGivesTheMapTheRest) {
  struct Case {
    const char* why;
    QRect available;
    WindowPartWidths parts;  // tool bar, tool box, beside
    QPoint position;
    QSize size;
    bool maximized;
    int toolBoxWidth;
  };
  // clang-format off
  const Case cases[] = {
      {"desktop: default size, centred",
       {0, 0, 1920, 1040}, {kToolBar, 300, 0}, {240, 40}, {1440, 960}, false, 460},
      {"what lies beside widens the default size",
       {0, 0, 1920, 1040}, {kToolBar, 300, 22}, {237, 40}, {1446, 960}, false, 460},
      {"a wide tool bar widens the window",
       {0, 0, 1920, 1040}, {1600, 460, 0}, {160, 40}, {1600, 960}, false, 460},
      {"pages asking for a wide tool box widen the window",
       {0, 0, 1920, 1040}, {kToolBar, 600, 22}, {27, 40}, {1866, 960}, false, 600},
      {"second screen: centred on it",
       {1920, 30, 1600, 1000}, {kToolBar, 460, 0}, {2000, 50}, {1440, 960}, false, 460},
      {"a screen narrower than the wide tool box's window: maximized, the tool box kept",
       {0, 0, 1600, 1000}, {kToolBar, 600, 22}, {0, 20}, {1600, 960}, true, 600},
      {"a screen narrower still: the tool box gives way to three fifths for the map",
       {0, 0, 1600, 1000}, {kToolBar, 630, 22}, {0, 20}, {1600, 960}, true, 618},
      {"laptop: whole area, maximized, two fifths for the tool box and what lies beside",
       {0, 0, 1366, 738}, {kToolBar, 600, 22}, {0, 0}, {1366, 738}, true, 524},
      {"smaller laptop",
       {0, 0, 1280, 690}, {kToolBar, 600, 22}, {0, 0}, {1280, 690}, true, 490},
      {"tiny screen",
       {0, 0, 800, 600}, {kToolBar, 460, 0}, {0, 0}, {800, 600}, true, 320},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const WindowPlacement placement = placementOnScreen(WindowPlacement(), c.available, c.parts);
    expectPlacement(placement, c.position, c.size, c.maximized, c.toolBoxWidth);
    // Two thirds for the map view where the screen has room, else three fifths.
    const int width = placement.size.width();
    const int map = width - placement.toolBoxWidth - c.parts.beside;
    // Cross-multiplied to stay in integers: 3 * map >= 2 * width, or 5 * map >= 3 * width when
    // maximized. The 1366 wide laptop leaves 1366 - 524 - 22 = 820 for the map, and 4100 >= 4098
    // holds despite the rounding.
    EXPECT_GE(map * (c.maximized ? 5 : 3), width * (c.maximized ? 3 : 2));
  }
}

TEST(WindowPlacement, StoredPlacementIsKeptInsideTheScreen) {
  const QRect desktop(0, 0, 1920, 1040);
  struct Case {
    const char* why;
    WindowPlacement stored;
    QPoint position;
    QSize size;
    bool maximized;
    int toolBoxWidth;
  };
  // Size is limited before position: an 800 x 600 window at (1800, 900) moves to 1920 - 800 = 1120
  // and 1040 - 600 = 440. A stored tool box of 850 in a 900 wide window is cut to 700, leaving 200
  // for the map.
  const Case cases[] = {
      {"kept as stored",
       stored({30, 40}, {1000, 700}, false, 350),
       {30, 40},
       {1000, 700},
       false,
       350},
      {"maximized keeps its normal place",
       stored({30, 40}, {1000, 700}, true, 350),
       {30, 40},
       {1000, 700},
       true,
       350},
      {"larger than the screen: cut to it",
       stored({-50, -20}, {2500, 1400}, false, 500),
       {0, 0},
       {1920, 1040},
       false,
       500},
      {"off the screen's right edge: moved back",
       stored({1800, 900}, {800, 600}, false, 300),
       {1120, 440},
       {800, 600},
       false,
       300},
      {"tool box leaving the map too little room",
       stored({0, 0}, {900, 600}, false, 850),
       {0, 0},
       {900, 600},
       false,
       700},
      {"no tool-box width stored: the default",
       stored({0, 0}, {900, 600}, false, 0),
       {0, 0},
       {900, 600},
       false,
       460},
      {"only maximized stored: first-start size, maximized",
       stored({}, QSize(), true, 0),
       {240, 40},
       {1440, 960},
       true,
       460},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    expectPlacement(placementOnScreen(c.stored, desktop, {kToolBar, kDefaultToolBoxWidth, 0}),
                    c.position, c.size, c.maximized, c.toolBoxWidth);
  }
}

// Each test runs in a fresh working folder, where the settings file lives.
TEST(WindowPlacement, SavedPlacementLoadsBackBesideTheOptions) {
  {
    // The inner scope destroys this QSettings, which writes its pending values before the load
    // below.
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    settings.setValue("display/scene/showMapInfo", true);
  }
  const WindowPlacement none = loadWindowPlacement();
  EXPECT_FALSE(none.size.isValid());
  EXPECT_FALSE(none.maximized);
  EXPECT_EQ(none.toolBoxWidth, 0);

  saveWindowPlacement(stored({30, 40}, {1000, 700}, false, 350));
  expectPlacement(loadWindowPlacement(), {30, 40}, {1000, 700}, false, 350);

  // Maximized: the normal place stays as it was.
  saveWindowPlacement(stored({0, 0}, {1920, 1040}, true, 420));
  // Only the flag and the tool-box width come from the second save; its full-screen rectangle must
  // not replace the normal one.
  expectPlacement(loadWindowPlacement(), {30, 40}, {1000, 700}, true, 420);

  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  EXPECT_TRUE(settings.value("display/scene/showMapInfo").toBool()) << "options untouched";
  EXPECT_EQ(settings.value("window/size").toSize(), QSize(1000, 700));
}

TEST(WindowPlacement, UnusableStoredValuesAreUnknown) {
  {
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    // QSize counts a zero width as valid, so the loader itself has to turn this size into an
    // invalid one.
    settings.setValue("window/size", QSize(0, 700));
    settings.setValue("window/position", QPoint(5, 5));
    settings.setValue("window/toolBoxWidth", -20);
  }
  const WindowPlacement placement = loadWindowPlacement();
  EXPECT_FALSE(placement.size.isValid());
  EXPECT_EQ(placement.toolBoxWidth, 0);
}

}  // namespace
