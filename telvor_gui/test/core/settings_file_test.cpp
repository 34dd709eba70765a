/*
 * Checks how the two option records and the recent file list travel to the settings file and back,
 * and what the reader makes of missing, odd or damaged content. Tests based on the fixture put a
 * file in place through saveSettings, writeRaw or QSettings itself, then call load(), which fills
 * the fixture's records for the checks. Some tests look at the raw text instead, because the
 * spelling of keys and values is part of the format. The hidden mode digest has a reader of its
 * own, and the recent list's front insertion is tested purely in memory.
 */
#include "core/settings_file.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Every test runs in its own fresh working folder, where the settings file
// lives; the fixture still starts and ends without one.
class SettingsFile : public testing::Test {
 protected:
  // The name is relative, so it refers to the current working folder. QFile::remove does not
  // delete a folder, so a test that puts one under this name must remove it itself.
  void SetUp() override { QFile::remove(kSettingsFileName); }
  void TearDown() override { QFile::remove(kSettingsFileName); }

  // The settings class keeps a file it read in memory while the file's size
  // and time (in milliseconds) stay the same. A leading comment that grows
  // by more than any test's text gives each file a size of its own.
  static void writeRaw(const QByteArray& text) {
    // The limit keeps the size ranges apart. The first file has 1026 to 2049 bytes and the second
    // 2050 to 3073, so two files written here cannot have the same size, whatever their texts are.
    ASSERT_LT(text.size(), 1024);
    // Static, so the count runs on across all tests in the process and does not start again with
    // each fixture.
    static int written = 0;
    // The semicolon makes the padding an INI comment, so it adds no key. The newline ends that
    // comment; without it the first line of the text would be swallowed.
    const QByteArray bytes = ";" + QByteArray(1024 * ++written, '-') + "\n" + text;
    QFile file(kSettingsFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // A file that cannot be opened gives an empty string, so a check for contained text then fails
  // instead of passing unnoticed.
  static QString readRaw() {
    QFile file(kSettingsFileName);
    if (!file.open(QIODevice::ReadOnly))
      return QString();
    return QString::fromUtf8(file.readAll());
  }

  // Loads into records that hold something other than every default, so a
  // field the reader forgets shows. (The router list is only updated entry
  // by entry, as the program starts from the construction values.)
  void load() {
    recent = QStringList{QStringLiteral("stale")};
    display = DisplayOptions();
    display.showStaticMap = false;
    display.jackWidth = 99.0f;
    // The fresh record also puts the router list back to its construction values. Without this, a
    // router changed by one table case would still be changed in the next, since reading updates
    // the entries in place.
    planning = PlanningOptions();
    planning.costmapScalingFactor = 99.0f;
    loadSettings(recent, display, planning);
  }

  // Filled by load() and read by the checks after it. A test that saves has to load again before
  // these show the new file.
  QStringList recent;
  DisplayOptions display;
  PlanningOptions planning;
};

TEST_F(SettingsFile, NoFileGivesTheSettingsDefaults) {
  // With no file, the values come from the reader's own defaults for missing keys. Those need not
  // equal the construction values of the records, so the fields are named here one by one.
  load();
  EXPECT_TRUE(recent.isEmpty());
  EXPECT_EQ(display.staticMapStyle, StaticMapStyle::webColorRaw);
  EXPECT_TRUE(display.showMeterGridOfStaticMap);
  EXPECT_EQ(display.fovKind, FovKind::none);
  EXPECT_EQ(display.footprintKind, FootprintKind::fremo);
  EXPECT_EQ(display.footprintSource, FootprintSource::snInBagFileName);
  EXPECT_EQ(display.prePlacedFootprintKind, PrePlacedFootprintKind::none);
  EXPECT_EQ(display.hiddenToolBoxPages, (QStringList{"Route", "Lidar", "V2X"}));
  EXPECT_EQ(display.currentToolBoxPage, "Bag");
  EXPECT_TRUE(display.showStaticMap);
  EXPECT_EQ(display.jackParams().jackWidth, 0.36f);
  EXPECT_TRUE(planning.fovInflationEnabled);
  EXPECT_TRUE(planning.primaryPlannerName.isEmpty());
  EXPECT_TRUE(planning.secondaryPlannerName.isEmpty());
  EXPECT_EQ(planning.secondaryTargetRule, SecondaryTargetRule::normal);
  EXPECT_EQ(planning.tunnelRadius, 1.5f);
  EXPECT_EQ(planning.costmapScalingFactor, 7.0f);
  EXPECT_EQ(planning.routers, defaultRouterOptions());

  // Apart from those, a fresh record equals what an empty file gives.
  DisplayOptions expectedDisplay;
  // The fields set here are those where the reader's default is stated apart from the record's.
  // Comparing whole records afterwards also covers the fields not listed above, so a changed
  // default in either place shows up.
  expectedDisplay.showMeterGridOfStaticMap = true;
  expectedDisplay.fovKind = FovKind::none;
  expectedDisplay.hiddenToolBoxPages = QStringList{"Route", "Lidar", "V2X"};
  expectedDisplay.currentToolBoxPage = "Bag";
  EXPECT_EQ(display, expectedDisplay);
  PlanningOptions expectedPlanning;
  expectedPlanning.fovInflationEnabled = true;
  expectedPlanning.primaryPlannerName.clear();
  expectedPlanning.secondaryPlannerName.clear();
  EXPECT_EQ(planning, expectedPlanning);

  EXPECT_FALSE(QFile::exists(kSettingsFileName)) << "reading must not create the file";
}

TEST_F(SettingsFile, EveryFieldSurvivesSaveAndLoad) {
  // load() starts from fresh records, so a field that is not stored comes back with its
  // construction value. A new field is therefore tested only if it gets a different value here.
  DisplayOptions d;
  d.staticMapStyle = StaticMapStyle::inflatedRaw;
  d.showMeterGridOfStaticMap = false;
  d.showScanMatchedPoints2ConnectingLines = true;
  d.showHorizontalLaser2DPoints2ConnectingLines = true;
  d.showRobotFovCostmap = true;
  d.showRobotAntiFogMarginCircle = true;
  d.prePlacedFootprintKind = PrePlacedFootprintKind::highRes;
  d.showFootprintCellDifference = true;
  d.showJackOnRobot = true;
  d.setJackParams({0.41f, 0.72f, -0.033f});
  d.showCurveConnectingRobotAndCharger = true;
  d.connectingCurvePointInterval = 0.037f;
  // Six significant digits would bring this back as 0.123457, so the value shows whether the key
  // keeps more precision than that.
  d.connectingCurveEndStraightDistance = 0.123456789f;
  d.footprintSource = FootprintSource::explicitKind;
  // Comma, quotes and equals sign all have a meaning in an INI file: an unquoted comma, for
  // example, would split the text into a list. The last letter is outside ASCII and tests the
  // encoding.
  d.explicitFootprintSn = QStringLiteral("SN, with \"quotes\" = and \u00e9");
  d.footprintKind = FootprintKind::tazzo;
  d.useFootprintFromRobotModelTopic = false;
  d.fovKind = FovKind::newExpanded;
  d.showMapInfo = true;
  d.showStaticMapCellBorder = false;
  d.showStaticMap = false;
  d.showLowResObstacleMapCellBorder = true;
  d.showLowResObstacleMap = false;
  d.showHighResObstacleMapCellBorder = true;
  d.showHighResObstacleMap = false;
  d.showLowResVoxelGrid = true;
  d.showHighResVoxelGrid = true;
  d.showScanMatchedPoints2 = false;
  d.showHorizontalLaser2dPoints2 = true;
  d.showTrackedPoses = false;
  d.showRobotFootprint = false;
  d.showPrimaryPath = true;
  d.showPath = false;
  d.showLocalPath = true;
  d.showGivenRoute = false;
  d.showDwaCandidatePaths = true;
  d.showTunnelCostmap = true;
  d.showPathwayCostmap = true;
  d.showZeroStaticCostZone = true;
  d.showMoveToTarget = false;
  d.showDetectedRackV2 = false;
  d.showDetectedPallet = false;
  d.showDashboard = false;
  d.hiddenToolBoxPages = QStringList{"Planning"};
  d.currentToolBoxPage = QStringLiteral("Lidar");

  PlanningOptions p;
  p.primaryIsReroute = true;
  p.costmapScalingFactor = 7.25f;
  p.costmapPotentialRadius = 0.5f;
  // Zero is the lowest radius that is kept; a negative one is replaced by 1.5 on reading.
  p.tunnelRadius = 0.0f;
  p.secondaryTargetRule = SecondaryTargetRule::givenRoute;
  p.secondaryTargetIgnoreFov = true;
  p.allowAlternativeEnd = true;
  p.routeOptimizationInFovEnabled = true;
  p.fovInflationEnabled = false;
  p.secondaryJointSmoothRadius = 0.3f;
  p.secondaryTargetNoDetourRadius = 0.4f;
  p.givenRouteMaxObstacleDistanceToAvoid = 2.5f;
  p.givenRouteFreeDistanceAfterObstacle = 1.1f;
  p.givenRouteDodgeDistance = 0.15f;
  p.givenRouteAdvanceDriftRatio = 0.125f;
  p.primaryPlannerName = QStringLiteral("theta_star");
  p.secondaryPlannerName = QStringLiteral("nav_fn_a_star");
  // The file holds router names but no ids, so these changes find their way back to the right
  // entries by name.
  p.routers[0].enabled = true;
  p.routers[1].enabled = false;
  p.routers[2].resultColor = QColor(0x12, 0xab, 0xef);

  // The comma in the last path must not be taken for the separator of the list, or three files
  // would come back as four.
  const QStringList files{"/data/a b.bag", "relative/m.json", "/data/c,d.bag"};
  saveSettings(files, d, p);
  load();
  EXPECT_EQ(recent, files);
  EXPECT_EQ(display, d);
  EXPECT_EQ(planning, p);

  // The edges of the lists: none at all, and one entry.
  d.hiddenToolBoxPages.clear();
  // An empty page list must be told apart from a missing key, which would bring back the three
  // default pages. A list with one entry is a separate edge because an INI file shows it just like
  // a plain text.
  saveSettings(QStringList{"/only.bag"}, d, p);
  load();
  EXPECT_TRUE(display.hiddenToolBoxPages.isEmpty());
  EXPECT_EQ(recent, QStringList{"/only.bag"});
}

TEST_F(SettingsFile, FloatsAreWrittenInTheirThreeForms) {
  DisplayOptions d;
  d.jackWidth = 0.5f;
  d.connectingCurvePointInterval = 0.25f;
  PlanningOptions p;
  p.costmapScalingFactor = 7.25f;
  p.costmapPotentialRadius = 0.352f;
  p.tunnelRadius = 1.23456789f;
  saveSettings({}, d, p);

  // The raw text is checked because load() accepts several forms and would not show which one was
  // written. The newline in the searched text pins the end of the value: 1.23456789 has to be cut
  // to 1.23457, and 1.234568 would not match. The backslashes are how QSettings writes the slash
  // of a nested key, and array entries count from 1, so entry 3 is routers[2].
  const QString text = readRaw();
  EXPECT_TRUE(text.contains("costmapScalingFactor=7.25\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("costmapPotentialRadius=0.352\n"));
  EXPECT_TRUE(text.contains("tunnelRadius=1.23457\n"));
  EXPECT_TRUE(text.contains("jack\\jackWidth=0.5\n"));
  EXPECT_TRUE(text.contains("connectingCurvePointInterval=@Variant("));
  EXPECT_TRUE(text.contains("givenRouteFreeDistanceAfterObstacle=@Variant("));
  EXPECT_TRUE(text.contains("staticMapStyle=webColorRaw\n"));
  // This key has a small d in "2d" while the next has a capital one. Both spellings belong to the
  // file format, and making them alike would lose values already stored.
  EXPECT_TRUE(text.contains("scene\\showHorizontalLaser2dPoints2=false\n"));
  EXPECT_TRUE(text.contains("showHorizontalLaser2DPoints2ConnectingLines=false\n"));
  EXPECT_TRUE(text.contains("routers\\3\\name=Theta*\n"));
  EXPECT_TRUE(text.contains("routers\\3\\resultColor=#800000\n"));
  EXPECT_TRUE(text.contains("routers\\size=3\n"));
  // The chosen planner names are stored too, and they may hold such an id. The check therefore
  // also relies on the names in a fresh PlanningOptions not containing this text.
  EXPECT_FALSE(text.contains("nav_fn_")) << "router ids are not stored";

  load();
  EXPECT_EQ(display.jackWidth, 0.5f);
  EXPECT_EQ(display.connectingCurvePointInterval, 0.25f);
  EXPECT_EQ(planning.costmapScalingFactor, 7.25f);
  EXPECT_EQ(planning.costmapPotentialRadius, 0.352f);
  // The lost digits are accepted: the value read equals the rounded text and not the 1.23456789f
  // that was saved.
  EXPECT_EQ(planning.tunnelRadius, 1.23457f) << "six significant digits";
}

TEST_F(SettingsFile, EachFloatFormReadsIntoEveryFloatKey) {
  // Whatever form a hand edit or an older run left, the key reads.
  {
    // The inner scope matters, because QSettings writes its pending values at the latest when it
    // is destroyed, and load() must find them in the file. The values are passed as float, double
    // and text to produce different stored forms. All of them, such as 0.75 or 0.0625, are exact
    // in binary, so plain equality is enough.
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    settings.setValue("display/jack/jackWidth", QVariant(0.75f));
    settings.setValue("display/jack/jackLength", "0.5");
    settings.setValue("display/connectingCurvePointInterval", 0.125);
    settings.setValue("display/connectingCurveEndStraightDistance", "0.25");
    settings.setValue("planning/costmapScalingFactor", QVariant(3.5f));
    settings.setValue("planning/costmapPotentialRadius", 0.125);
    settings.setValue("planning/givenRouteDodgeDistance", 0.0625);
    settings.setValue("planning/givenRouteAdvanceDriftRatio", "0.375");
  }
  load();
  EXPECT_EQ(display.jackWidth, 0.75f);
  EXPECT_EQ(display.jackLength, 0.5f);
  EXPECT_EQ(display.connectingCurvePointInterval, 0.125f);
  EXPECT_EQ(display.connectingCurveEndStraightDistance, 0.25f);
  EXPECT_EQ(planning.costmapScalingFactor, 3.5f);
  EXPECT_EQ(planning.costmapPotentialRadius, 0.125f);
  EXPECT_EQ(planning.givenRouteDodgeDistance, 0.0625f);
  EXPECT_EQ(planning.givenRouteAdvanceDriftRatio, 0.375f);
}

// A hand-edited file: one key of a group in, the value the record keeps out.
TEST_F(SettingsFile, HandEditedValuesAreCorrectedOnReading) {
  using Check = std::function<bool(const DisplayOptions&, const PlanningOptions&)>;
  // The text holds just the keys under test, so the rest of the records take the reader's
  // defaults. The check receives the records after loading.
  struct Case {
    const char* why;
    const char* ini;
    Check check;
  };
  // The cases pin down which bad values are replaced. "none" falls back to the default for map
  // style, footprint kind and target rule, but is a valid choice for field of view and footprint
  // source. Text that is no number reads as 0, and 0 is then kept, so "seven" gives 0 and not 7.
  // NaN and infinity give the default, as does 1e300, which is too large for a float, while 1e30
  // fits and stays. The curve point interval is raised to at least 0.001, so 0, 1e-9 and -2 all
  // end there.
  const Case cases[] = {
      {"stored none map style", "[display]\nstaticMapStyle=none\n",
       [](auto& d, auto&) { return d.staticMapStyle == StaticMapStyle::webColorRaw; }},
      {"unknown map style", "[display]\nstaticMapStyle=WebColor\n",
       [](auto& d, auto&) { return d.staticMapStyle == StaticMapStyle::webColorRaw; }},
      {"stored none footprint kind", "[display]\nfootprintKind=none\n",
       [](auto& d, auto&) { return d.footprintKind == FootprintKind::fremo; }},
      {"stored none target rule", "[planning]\nsecondaryTargetRule=none\n",
       [](auto&, auto& p) { return p.secondaryTargetRule == SecondaryTargetRule::normal; }},
      {"stored none field of view stays", "[display]\nfovKind=none\n",
       [](auto& d, auto&) { return d.fovKind == FovKind::none; }},
      {"stored none footprint source stays", "[display]\nfootprintSource=none\n",
       [](auto& d, auto&) { return d.footprintSource == FootprintSource::none; }},
      {"unknown pre-placed kind", "[display]\nprePlacedFootprintKind=lowres\n",
       [](auto& d, auto&) { return d.prePlacedFootprintKind == PrePlacedFootprintKind::none; }},
      {"negative tunnel radius", "[planning]\ntunnelRadius=-1\n",
       [](auto&, auto& p) { return p.tunnelRadius == 1.5f; }},
      {"zero tunnel radius", "[planning]\ntunnelRadius=0\n",
       [](auto&, auto& p) { return p.tunnelRadius == 0.0f; }},
      {"tunnel radius of the wrong type", "[planning]\ntunnelRadius=wide\n",
       [](auto&, auto& p) { return p.tunnelRadius == 0.0f; }},
      {"NaN tunnel radius", "[planning]\ntunnelRadius=nan\n",
       [](auto&, auto& p) { return p.tunnelRadius == 1.5f; }},
      {"NaN scaling factor", "[planning]\ncostmapScalingFactor=nan\n",
       [](auto&, auto& p) { return p.costmapScalingFactor == 7.0f; }},
      {"infinite potential radius", "[planning]\ncostmapPotentialRadius=inf\n",
       [](auto&, auto& p) { return p.costmapPotentialRadius == 0.352f; }},
      {"scaling factor beyond float", "[planning]\ncostmapScalingFactor=1e300\n",
       [](auto&, auto& p) { return p.costmapScalingFactor == 7.0f; }},
      {"large but finite number kept", "[planning]\ngivenRouteDodgeDistance=1e30\n",
       [](auto&, auto& p) { return p.givenRouteDodgeDistance == 1e30f; }},
      {"scaling factor of the wrong type", "[planning]\ncostmapScalingFactor=seven\n",
       [](auto&, auto& p) { return p.costmapScalingFactor == 0.0f; }},
      {"infinite jack width", "[display]\njack\\jackWidth=-inf\n",
       [](auto& d, auto&) { return d.jackWidth == 0.36f; }},
      {"zero curve point interval", "[display]\nconnectingCurvePointInterval=0\n",
       [](auto& d, auto&) { return d.connectingCurvePointInterval == 0.001f; }},
      {"tiny curve point interval", "[display]\nconnectingCurvePointInterval=1e-9\n",
       [](auto& d, auto&) { return d.connectingCurvePointInterval == 0.001f; }},
      {"negative curve point interval", "[display]\nconnectingCurvePointInterval=-2\n",
       [](auto& d, auto&) { return d.connectingCurvePointInterval == 0.001f; }},
      {"smallest curve point interval kept", "[display]\nconnectingCurvePointInterval=0.001\n",
       [](auto& d, auto&) { return d.connectingCurvePointInterval == 0.001f; }},
      {"bool as a list", "[display]\nscene\\showStaticMap=a, b\n",
       [](auto& d, auto&) { return !d.showStaticMap; }},
      {"bool as a number", "[display]\nscene\\showMapInfo=1\n",
       [](auto& d, auto&) { return d.showMapInfo; }},
      {"bool as false text", "[planning]\nfovInflationEnabled=false\n",
       [](auto&, auto& p) { return !p.fovInflationEnabled; }},
      {"empty router array", "[planning]\nrouters\\size=0\n",
       [](auto&, auto& p) { return p.routers == defaultRouterOptions(); }},
      {"router without enabled is turned on, without colour gets none",
       "[planning]\nrouters\\1\\name=Theta*\nrouters\\size=1\n",
       [](auto&, auto& p) {
         // Entry 1 of the file lands in routers[2], since that is where the name Theta* stands. A
         // missing enabled key means true and a missing colour gives an invalid one, so a listed
         // router does not keep its former values. Routers that are not listed do.
         return p.routers[2].enabled && !p.routers[2].resultColor.isValid() &&
                p.routers[0] == defaultRouterOptions()[0] &&
                p.routers[1] == defaultRouterOptions()[1];
       }},
      {"router matched by name, not position",
       "[planning]\nrouters\\1\\name=NavFn Dijkstra\nrouters\\1\\enabled=false\n"
       "routers\\1\\resultColor=#ABCDEF\nrouters\\size=1\n",
       [](auto&, auto& p) {
         // The stored count limits what is read. With a size of 1 a second entry is ignored, and a
         // negative size reads nothing. A size of 2147483647 must still finish and find the lone
         // entry at 7, so the reader cannot simply create an element for each counted place.
         return !p.routers[1].enabled && p.routers[1].resultColor == QColor(0xab, 0xcd, 0xef) &&
                p.routers[0] == defaultRouterOptions()[0];
       }},
      {"router name in another case is ignored",
       "[planning]\nrouters\\1\\name=theta*\nrouters\\1\\enabled=true\nrouters\\size=1\n",
       [](auto&, auto& p) { return p.routers == defaultRouterOptions(); }},
      {"router colour by colour name is not a colour",
       "[planning]\nrouters\\1\\name=NavFn A*\nrouters\\1\\resultColor=red\nrouters\\size=1\n",
       [](auto&, auto& p) { return p.routers[0].enabled && !p.routers[0].resultColor.isValid(); }},
      {"router entries beyond the recorded count are not read",
       "[planning]\nrouters\\1\\name=NavFn A*\nrouters\\2\\name=Theta*\nrouters\\size=1\n",
       [](auto&, auto& p) { return p.routers[0].enabled && !p.routers[2].enabled; }},
      {"huge router count with one entry",
       "[planning]\nrouters\\7\\name=Theta*\nrouters\\7\\enabled=true\nrouters\\size=2147483647\n",
       [](auto&, auto& p) { return p.routers[2].enabled && p.routers.size() == 3; }},
      {"negative router count", "[planning]\nrouters\\1\\name=Theta*\nrouters\\size=-4\n",
       [](auto&, auto& p) { return p.routers == defaultRouterOptions(); }},
      {"unknown keys and groups", "[display]\nnoSuchKey=1\n[elsewhere]\nx=y\n",
       [](auto& d, auto&) { return d.staticMapStyle == StaticMapStyle::webColorRaw; }},
      {"hidden pages as one text", "[display]\nhiddenToolBoxPages=V2X\n",
       [](auto& d, auto&) { return d.hiddenToolBoxPages == QStringList{"V2X"}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case replaces the file of the one before. Going through writeRaw gives it a new size,
    // without which QSettings could answer from the content it still holds in memory.
    writeRaw(c.ini);
    load();
    EXPECT_TRUE(c.check(display, planning));
  }
}

TEST_F(SettingsFile, UnreadableBytesGiveDefaultsAndSavingStillWorks) {
  QByteArray junk;
  // The bytes look random but are the same in each run: 13, 252, 235 and so on. As 7919 is odd,
  // any 256 steps in a row produce every byte value once, so 800 steps include zero bytes and line
  // breaks.
  for (int i = 0; i < 800; ++i)
    junk.append(static_cast<char>((i * 7919 + 13) & 0xff));
  // Adds broken INI syntax: a group without its closing bracket, a key without a value, and a
  // quote that is not closed. Together with the 800 bytes it stays below the limit of writeRaw.
  junk.append("\n[display\nstaticMapStyle\n=\\\n\"unterminated");
  writeRaw(junk);
  load();
  EXPECT_EQ(display.staticMapStyle, StaticMapStyle::webColorRaw);
  EXPECT_EQ(display.footprintKind, FootprintKind::fremo);
  EXPECT_EQ(planning.tunnelRadius, 1.5f);
  EXPECT_EQ(planning.routers.size(), 3u);
  EXPECT_EQ(display.hiddenToolBoxPages.size(), 3);

  // Saving goes over the damaged file without removing it first, and the values must be readable
  // afterwards.
  DisplayOptions d;
  d.fovKind = FovKind::wrench;
  saveSettings({"/y.bag"}, d, PlanningOptions());
  load();
  EXPECT_EQ(display.fovKind, FovKind::wrench);
  EXPECT_EQ(recent, QStringList{"/y.bag"});
}

TEST_F(SettingsFile, SavingKeepsUnknownKeysAndWritesOnlyTheWorkingFolder) {
  // The key "later" is one the program's records do not know. It must outlive a save, so saving
  // has to change single keys and not rebuild the file from the records.
  writeRaw("[misc]\nhiddenModeCodeSha256=" + QByteArray(64, 'a') + "\nlater=1\n");
  // The settings file already exists at this point, so both listings must be equal. A temporary or
  // lock file left behind by saving would appear as an extra name.
  const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  saveSettings({"/x.bag"}, DisplayOptions(), PlanningOptions());
  const QStringList after = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(after.contains(kSettingsFileName));
  const QString text = readRaw();
  EXPECT_TRUE(text.contains("later=1")) << text.toStdString();
  EXPECT_EQ(loadHiddenModeCodeSha256(), QString(64, 'a'));
  load();
  EXPECT_EQ(recent, QStringList{"/x.bag"});
}

TEST_F(SettingsFile, ValuesOutsideAnEnumerationAreWrittenAsUnknown) {
  DisplayOptions d;
  // The casts make values that have no name to write. Saving puts "[unknown]" in their place,
  // which the reader treats like any other unknown name, so the defaults come back and the odd
  // numbers are lost.
  d.staticMapStyle = static_cast<StaticMapStyle>(42);
  d.fovKind = static_cast<FovKind>(-1);
  PlanningOptions p;
  p.secondaryTargetRule = static_cast<SecondaryTargetRule>(3);
  saveSettings({}, d, p);
  const QString text = readRaw();
  EXPECT_TRUE(text.contains("staticMapStyle=[unknown]\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("fovKind=[unknown]\n"));
  EXPECT_TRUE(text.contains("secondaryTargetRule=[unknown]\n"));
  load();
  EXPECT_EQ(display.staticMapStyle, StaticMapStyle::webColorRaw);
  EXPECT_EQ(display.fovKind, FovKind::none);
  EXPECT_EQ(planning.secondaryTargetRule, SecondaryTargetRule::normal);
}

TEST_F(SettingsFile, AFolderInThePlaceOfTheFileGivesDefaultsAndIsLeftAlone) {
  // A folder under the file's name can be neither read nor written as a file, so both loading and
  // saving meet a failure here.
  ASSERT_TRUE(QDir::current().mkdir(kSettingsFileName));
  load();
  EXPECT_EQ(planning.tunnelRadius, 1.5f);
  EXPECT_EQ(display.currentToolBoxPage, "Bag");
  saveSettings({"/z.bag"}, DisplayOptions(), PlanningOptions());
  EXPECT_TRUE(QFileInfo(kSettingsFileName).isDir());
  load();
  // The path "/z.bag" must not come back: the failed save may not live on in memory and look like
  // a stored value.
  EXPECT_TRUE(recent.isEmpty());
  // TearDown cannot remove a folder, so it goes here. Left in place, it would block the settings
  // file for tests that run later in the same folder.
  EXPECT_TRUE(QDir::current().rmdir(kSettingsFileName));
}

TEST_F(SettingsFile, HiddenModeDigestIsEmptyUnlessWellFormed) {
  EXPECT_TRUE(loadHiddenModeCodeSha256().isEmpty());
  // 64 characters, the length of a SHA-256 digest in hex. Capital letters are accepted and come
  // back in lower case.
  const QString upper = QString(63, 'F') + "0";
  struct Case {
    const char* why;
    QString stored;
    QString expected;
  };
  // The short one has 63 characters, one too few. The one ending in "g" has the right length but
  // is not hex, so length and characters are tested apart from each other.
  const Case cases[] = {
      {"upper-case digest", upper, upper.toLower()},
      {"too short", QString(63, 'a'), QString()},
      {"not hex", QString(63, 'a') + "g", QString()},
      {"empty", QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    {
      // The scope ends before the digest is read, so that the value has reached the file by then.
      QSettings settings(kSettingsFileName, QSettings::IniFormat);
      settings.setValue("misc/hiddenModeCodeSha256", c.stored);
    }
    EXPECT_EQ(loadHiddenModeCodeSha256(), c.expected);
  }
}

// Counts from 0, so numbered(25) begins with the same 20 paths as numbered(20). That is why a new
// path gives the same expected list for both.
QStringList numbered(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i)
    list << QString("/bags/%1.bag").arg(i);
  return list;
}

TEST(RecentFiles, AddingMovesOrInsertsAtTheFrontAndCapsNewAdditions) {
  struct Case {
    const char* why;
    QStringList list;
    QString path;
    QStringList expected;
  };
  // A new path may leave at most 20 entries: it takes the front, and the first 19 old ones follow.
  // For the list of 25 this drops the last six, from 19 to 24.
  const QStringList twenty = numbered(20);
  QStringList twentyAfterNew = twenty.mid(0, 19);
  twentyAfterNew.prepend("/new.bag");
  QStringList twentyFiveAfterMove = numbered(25);
  // Path 24 was already listed, so it only moves from the end to the front. The cap does not apply
  // to such a move, and all 25 entries remain.
  twentyFiveAfterMove.move(24, 0);
  const Case cases[] = {
      {"empty list", {}, "/a.bag", {"/a.bag"}},
      {"third moves to the front", {"/a", "/b", "/c", "/d"}, "/c", {"/c", "/a", "/b", "/d"}},
      {"already first", {"/a", "/b"}, "/a", {"/a", "/b"}},
      {"duplicates all removed", {"/a", "/b", "/a"}, "/a", {"/a", "/b"}},
      {"other letter case is another path",
       {"/data/A.bag"},
       "/data/a.bag",
       {"/data/a.bag", "/data/A.bag"}},
      {"new path to a full list", twenty, "/new.bag", twentyAfterNew},
      {"new path to a list of 25", numbered(25), "/new.bag", twentyAfterNew},
      {"listed path in a list of 25 keeps 25", numbered(25), "/bags/24.bag", twentyFiveAfterMove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QStringList list = c.list;
    addRecentFile(list, c.path);
    EXPECT_EQ(list, c.expected);
  }
}

TEST_F(SettingsFile, ALongRecentListReadFromTheFileIsNotShortened) {
  // The cap of 20 belongs to adding a new path. Saving and loading must leave a longer list as it
  // is, in the same order.
  saveSettings(numbered(25), DisplayOptions(), PlanningOptions());
  load();
  EXPECT_EQ(recent, numbered(25));
}

}  // namespace
