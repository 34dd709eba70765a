/*
 * Checks how the preferences form is filled from the model's planning and display options, and
 * what it collects from its widgets when Ok closes it. Model supplies the surroundings each dialog
 * needs: a scripted prompter, a data center and the tool box pages. runDialog queues a user
 * script, executes the dialog through the prompter and returns the result code; the tests then
 * read the options from the dialog itself. Other tests change widgets without closing the form, to
 * follow the footprint preview or the nested jack dialog, or show the form and measure whether its
 * contents fit. A small bag written on the spot provides robot models for the preview.
 */
#include "dialogs/preferences_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/robot_model.h>

#include "core/data_center.h"
#include "core/robot_dimension.h"
#include "support/qt/dialog_checks.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"

namespace {

using telvor_test::ScriptedPrompter;

// A model without planner library (its warning goes to the prompter) and
// with the options a settings file without keys gives.
struct Model {
  // The path names a library in the working directory that is not meant to exist. Constructing the
  // data center therefore raises a warning, and clear() removes it so that the titles and answers
  // a test looks at are its own.
  Model()
      : model(QDir::current().absoluteFilePath("no_telvor_ros.so").toStdString()),
        pageTitles({"Bag", "Route", "Lidar", "V2X", "Map", "Plan"}) {
    prompter.clear();
    for (const QString& title : pageTitles) {
      auto page = std::make_unique<QWidget>();
      page->setWindowTitle(title);
      // The raw pointer is taken before the move; moving a unique_ptr leaves the widget at its
      // address, so the entry in pages stays valid.
      pages.append(page.get());
      ownedPages.push_back(std::move(page));
    }
  }

  // Declared before the data center, because members are built in this order and the warning
  // raised while the data center is constructed already needs the prompter. It is also destroyed
  // after it.
  ScriptedPrompter prompter;
  DataCenter model;
  QStringList pageTitles;
  std::vector<std::unique_ptr<QWidget>> ownedPages;
  // Handed to the dialogs by address and holding pointers it does not own, so a Model has to
  // outlive each dialog built on it.
  QList<QWidget*> pages;
};

template <class T>
T* child(QDialog& dialog, const char* name) {
  T* widget = dialog.findChild<T*>(name);
  // A fatal assertion cannot be used in a function that returns a value. A missing widget is
  // therefore reported by name and null is returned, which a caller that dereferences the result
  // does not survive.
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

QLineEdit* edit(QDialog& dialog, const char* name) {
  return child<QLineEdit>(dialog, name);
}

// Runs the dialog as the main window does; `user` acts on the form before
// the button `button` closes it. The dialog's result code.
int runDialog(PreferencesDialog& dialog, ScriptedPrompter& prompter,
              const std::function<void(QDialog&)>& user,
              QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok) {
  // The script holds `user` by reference, which is valid because exec() runs it before this
  // function returns. It must be queued first, since exec() takes its answer from the queue.
  prompter.queueDialog([&user, button](QDialog& shown) {
    user(shown);
    child<QDialogButtonBox>(shown, "buttonBox")->button(button)->click();
    return shown.result();
  });
  return Prompter::instance().exec(dialog);
}

QStringList comboTexts(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) {
    // Text and data are joined into one string, for example "Normal=1", so a single list
    // comparison covers the order, the wording and the stored value of the entries.
    texts << box->itemText(i) + "=" + box->itemData(i).toString();
  }
  return texts;
}

TEST(PreferencesDialog, FormHoldsTwoTabsAndTheComboTables) {
  Model m;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  EXPECT_EQ(dialog.objectName(), "PreferencesDialog");
  EXPECT_EQ(dialog.windowTitle(), "Preferences...");
  EXPECT_EQ(dialog.size(), QSize(463, 744));
  auto* tabs = child<QTabWidget>(dialog, "tabWidget");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "Planning");
  EXPECT_EQ(tabs->tabText(1), "Display");
  // The form opens on the second tab, not on the first. Tests that measure something on the
  // planning tab have to switch to it first.
  EXPECT_EQ(tabs->currentWidget()->objectName(), "displayTab");

  struct Combo {
    const char* name;
    QStringList entries;
  };
  // The position of an entry matters as well as its value: a stored value that has no entry ends
  // up as the first one of its box. The footprint box, for instance, starts at 1 and has no entry
  // for the kind `none`.
  const Combo combos[] = {
      {"secondaryTargetRuleComboBox", {"Normal=1", "Given Route=2"}},
      {"staticMapStyleComboBox",
       {"Grayscale static=1", "Web static=2", "Web static prefer raw=3", "Inflated static=4",
        "Inflated combined=5", "Inflated raw=6"}},
      {"prePlacedFootprintComboBox",
       {"None=0", "Low resolution (5cm)=1", "High resolution (2cm)=2"}},
      {"robotFootprintComboBox",
       {"Fremo=1", "Gaddo=2", "Hulta=3", "Jolva=4", "Kasto=5", "Lumby=6", "Merro=7", "Nolta=8",
        "Pirra=9", "Rasko=10", "Sulvo=11", "Tazzo=12"}},
      {"robotFovComboBox",
       {"None=0", "Normal=1", "Expanded=2", "NewExpanded=3", "Simplified=4", "SmallEar=5",
        "Earless=6", "Wrench=7"}},
      {"primaryRouterComboBox",
       {"All Checked=all_enabled", "NavFn A*=nav_fn_a_star", "NavFn Dijkstra=nav_fn_dijkstra",
        "Theta*=theta_star"}},
      {"secondaryRouterComboBox",
       {"All Checked=all_enabled", "NavFn A*=nav_fn_a_star", "NavFn Dijkstra=nav_fn_dijkstra",
        "Theta*=theta_star"}},
  };
  for (const Combo& c : combos) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(comboTexts(child<QComboBox>(dialog, c.name)), c.entries);
  }

  auto* routers = child<QTreeWidget>(dialog, "routersTreeWidget");
  EXPECT_EQ(routers->headerItem()->text(1), "1st Result Color");
  ASSERT_EQ(routers->topLevelItemCount(), 3);
  EXPECT_EQ(routers->topLevelItem(1)->text(0), "NavFn Dijkstra");
  // Pixel (8, 8) lies in the middle of the 16 by 16 icon, away from any edge. The second result
  // uses the same base colour made 50 percent brighter, which is what lighter(150) means.
  const QImage first = routers->topLevelItem(1)->icon(1).pixmap(16, 16).toImage();
  const QImage second = routers->topLevelItem(1)->icon(2).pixmap(16, 16).toImage();
  EXPECT_EQ(QColor(first.pixel(8, 8)), QColor("#808000"));
  EXPECT_EQ(QColor(second.pixel(8, 8)), QColor("#808000").lighter(150));

  auto* pages = child<QListWidget>(dialog, "toolBoxPageListWidget");
  ASSERT_EQ(pages->count(), 6);
  QStringList shown;
  for (int i = 0; i < pages->count(); ++i) {
    // Name and check state are joined, so the comparison below also fixes the default visibility:
    // Route, Lidar and V2X start hidden.
    shown << pages->item(i)->text() + (pages->item(i)->checkState() == Qt::Checked ? "+" : "-");
  }
  EXPECT_EQ(shown, QStringList({"Bag+", "Route-", "Lidar-", "V2X-", "Map+", "Plan+"}));
}

// fill, then collect on OK, gives back the records it started from: for the
// settings defaults and for a non-default value of every field.
TEST(PreferencesDialog, OkCollectsTheRecordsItWasFilledWith) {
  struct Case {
    const char* field;
    // Receives both records, so one table can hold planning and display rows; a row leaves the
    // record it does not need unnamed.
    std::function<void(PlanningOptions&, DisplayOptions&)> change;
  };
  using P = PlanningOptions;
  using D = DisplayOptions;
  // Flags are negated instead of set, which makes the row a change whatever the default is.
  // Numbers pass through text and are compared exactly afterwards, so a row needs a value whose
  // shown text parses back to the same float; 0.123457f has six significant digits.
  const Case cases[] = {
      {"defaults", [](P&, D&) {}},
      {"costmapScalingFactor", [](P& p, D&) { p.costmapScalingFactor = 3.5f; }},
      {"costmapPotentialRadius", [](P& p, D&) { p.costmapPotentialRadius = 0.125f; }},
      {"primaryIsReroute", [](P& p, D&) { p.primaryIsReroute = !p.primaryIsReroute; }},
      {"tunnelRadius", [](P& p, D&) { p.tunnelRadius = 2.25f; }},
      {"secondaryTargetRule",
       [](P& p, D&) { p.secondaryTargetRule = SecondaryTargetRule::givenRoute; }},
      {"secondaryTargetIgnoreFov",
       [](P& p, D&) { p.secondaryTargetIgnoreFov = !p.secondaryTargetIgnoreFov; }},
      {"allowAlternativeEnd", [](P& p, D&) { p.allowAlternativeEnd = !p.allowAlternativeEnd; }},
      {"routeOptimizationInFovEnabled",
       [](P& p, D&) { p.routeOptimizationInFovEnabled = !p.routeOptimizationInFovEnabled; }},
      {"fovInflationEnabled", [](P& p, D&) { p.fovInflationEnabled = !p.fovInflationEnabled; }},
      {"secondaryJointSmoothRadius", [](P& p, D&) { p.secondaryJointSmoothRadius = 0.3f; }},
      {"secondaryTargetNoDetourRadius", [](P& p, D&) { p.secondaryTargetNoDetourRadius = 1.75f; }},
      {"givenRouteMaxObstacleDistanceToAvoid",
       [](P& p, D&) { p.givenRouteMaxObstacleDistanceToAvoid = 6.5f; }},
      {"givenRouteFreeDistanceAfterObstacle",
       [](P& p, D&) { p.givenRouteFreeDistanceAfterObstacle = 1.2f; }},
      {"givenRouteDodgeDistance (negative kept)",
       [](P& p, D&) { p.givenRouteDodgeDistance = -0.4f; }},
      {"givenRouteAdvanceDriftRatio", [](P& p, D&) { p.givenRouteAdvanceDriftRatio = 0.123457f; }},
      {"primaryPlannerName", [](P& p, D&) { p.primaryPlannerName = "theta_star"; }},
      {"secondaryPlannerName", [](P& p, D&) { p.secondaryPlannerName = "nav_fn_a_star"; }},
      {"routers enabled",
       [](P& p, D&) {
         for (RouterOption& r : p.routers)
           r.enabled = !r.enabled;
       }},
      {"staticMapStyle", [](P&, D& d) { d.staticMapStyle = StaticMapStyle::inflatedRaw; }},
      {"showMeterGridOfStaticMap",
       [](P&, D& d) { d.showMeterGridOfStaticMap = !d.showMeterGridOfStaticMap; }},
      {"showScanMatchedPoints2ConnectingLines",
       [](P&, D& d) {
         d.showScanMatchedPoints2ConnectingLines = !d.showScanMatchedPoints2ConnectingLines;
       }},
      {"showHorizontalLaser2DPoints2ConnectingLines",
       [](P&, D& d) {
         d.showHorizontalLaser2DPoints2ConnectingLines =
             !d.showHorizontalLaser2DPoints2ConnectingLines;
       }},
      {"showRobotFovCostmap", [](P&, D& d) { d.showRobotFovCostmap = !d.showRobotFovCostmap; }},
      {"showRobotAntiFogMarginCircle",
       [](P&, D& d) { d.showRobotAntiFogMarginCircle = !d.showRobotAntiFogMarginCircle; }},
      {"prePlacedFootprintKind",
       [](P&, D& d) { d.prePlacedFootprintKind = PrePlacedFootprintKind::highRes; }},
      {"showFootprintCellDifference",
       [](P&, D& d) { d.showFootprintCellDifference = !d.showFootprintCellDifference; }},
      {"showJackOnRobot", [](P&, D& d) { d.showJackOnRobot = !d.showJackOnRobot; }},
      {"jack values (not collected)",
       [](P&, D& d) {
         // The main form has no field for these values. The row makes sure that Ok still hands
         // them on instead of resetting them.
         d.setJackParams({0.5f, 1.25f, -0.1f});
       }},
      {"showCurveConnectingRobotAndCharger",
       [](P&, D& d) {
         d.showCurveConnectingRobotAndCharger = !d.showCurveConnectingRobotAndCharger;
       }},
      {"connectingCurvePointInterval", [](P&, D& d) { d.connectingCurvePointInterval = 0.001f; }},
      {"connectingCurveEndStraightDistance",
       [](P&, D& d) { d.connectingCurveEndStraightDistance = 0.4f; }},
      {"footprintSource explicitSn",
       [](P&, D& d) { d.footprintSource = FootprintSource::explicitSn; }},
      {"footprintSource explicitKind",
       [](P&, D& d) { d.footprintSource = FootprintSource::explicitKind; }},
      {"explicitFootprintSn", [](P&, D& d) { d.explicitFootprintSn = "A2101234"; }},
      {"footprintKind", [](P&, D& d) { d.footprintKind = FootprintKind::tazzo; }},
      {"useFootprintFromRobotModelTopic",
       [](P&, D& d) { d.useFootprintFromRobotModelTopic = !d.useFootprintFromRobotModelTopic; }},
      {"fovKind", [](P&, D& d) { d.fovKind = FovKind::wrench; }},
      {"hiddenToolBoxPages",
       [](P&, D& d) {
         // Given in page order, Bag before Plan, because the collected list follows the rows and
         // comparing string lists depends on their order.
         d.hiddenToolBoxPages = QStringList({"Bag", "Plan"});
       }},
      {"hiddenToolBoxPages none", [](P&, D& d) { d.hiddenToolBoxPages.clear(); }},
      {"currentToolBoxPage (not collected)", [](P&, D& d) { d.currentToolBoxPage = "Map"; }},
  };
  Model m;
  // A settings file without planner names gives empty ones, which the
  // dialog shows and stores as "all_enabled" (see the next test); the run
  // treats both alike.
  m.model.planningOptions.primaryPlannerName = kAllEnabledPlannerName;
  m.model.planningOptions.secondaryPlannerName = kAllEnabledPlannerName;
  // Copied after the planner names are set. With empty names in the copies, the "defaults" row
  // would get "all_enabled" back and fail.
  const PlanningOptions planningDefaults = m.model.planningOptions;
  const DisplayOptions displayDefaults = m.model.displayOptions;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Every row starts again from the defaults, so exactly the change it names is in effect and a
    // failure points to one field.
    PlanningOptions planning = planningDefaults;
    DisplayOptions display = displayDefaults;
    c.change(planning, display);
    if (std::string(c.field) != "defaults") {
      // Protects the rows with fixed values: if a default ever became equal to the value in the
      // table, the row would pass without testing anything.
      ASSERT_TRUE(planning != planningDefaults || display != displayDefaults) << "not a change";
    }
    // Has to happen before the dialog is built, because the constructor fills the widgets from the
    // model.
    m.model.planningOptions = planning;
    m.model.displayOptions = display;
    PreferencesDialog dialog(&m.model, &m.pages, nullptr);
    ASSERT_EQ(runDialog(dialog, m.prompter, [](QDialog&) {}), QDialog::Accepted);
    EXPECT_TRUE(dialog.planningOptions() == planning);
    EXPECT_TRUE(dialog.displayOptions() == display);
  }
}

TEST(PreferencesDialog, ValuesWithoutAnEntryAreStoredAsTheEntryShown) {
  Model m;
  // None of these values has an entry or a button of its own. The empty planner name stands for a
  // settings file without that key, and "dstar" for a router that is not offered.
  m.model.planningOptions.secondaryTargetRule = SecondaryTargetRule::none;
  m.model.planningOptions.primaryPlannerName = "";
  m.model.planningOptions.secondaryPlannerName = "dstar";
  m.model.displayOptions.staticMapStyle = StaticMapStyle::none;
  m.model.displayOptions.footprintKind = FootprintKind::none;
  m.model.displayOptions.footprintSource = FootprintSource::none;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  // The form is checked before Ok and the collected options after it. Together they show that the
  // user sees the very value that gets stored, not a blank box hiding the old one.
  EXPECT_EQ(child<QComboBox>(dialog, "secondaryTargetRuleComboBox")->currentText(), "Normal");
  EXPECT_EQ(child<QComboBox>(dialog, "primaryRouterComboBox")->currentText(), "All Checked");
  EXPECT_EQ(child<QComboBox>(dialog, "secondaryRouterComboBox")->currentText(), "All Checked");
  EXPECT_EQ(child<QComboBox>(dialog, "staticMapStyleComboBox")->currentText(), "Grayscale static");
  EXPECT_EQ(child<QComboBox>(dialog, "robotFootprintComboBox")->currentText(), "Fremo");
  EXPECT_TRUE(child<QRadioButton>(dialog, "snInBagFileNameRadioButton")->isChecked());
  ASSERT_EQ(runDialog(dialog, m.prompter, [](QDialog&) {}), QDialog::Accepted);
  EXPECT_EQ(dialog.planningOptions().secondaryTargetRule, SecondaryTargetRule::normal);
  EXPECT_EQ(dialog.planningOptions().primaryPlannerName, "all_enabled");
  EXPECT_EQ(dialog.planningOptions().secondaryPlannerName, "all_enabled");
  EXPECT_EQ(dialog.displayOptions().staticMapStyle, StaticMapStyle::grayscale);
  EXPECT_EQ(dialog.displayOptions().footprintKind, FootprintKind::fremo);
  EXPECT_EQ(dialog.displayOptions().footprintSource, FootprintSource::snInBagFileName);
}

TEST(PreferencesDialog, NumberTextsThatAreNoNumberGiveZeroAndRejectedOnesKeepTheValue) {
  struct Case {
    const char* edit;
    const char* text;
    // Exactly one of the two member pointers is set in each row; it selects both the record and
    // the field that are compared.
    float PlanningOptions::*planning;
    float DisplayOptions::*display;
    float expected;  // NaN: the previous value
  };
  const float kept = std::numeric_limits<float>::quiet_NaN();
  // A text that is not a number counts as 0, whereas one that parses but is not finite or too
  // large for a float leaves the old value. The point interval also has a lower limit of 0.001:
  // 0.0009 is rejected, and "abc" reads as 0, falls under the limit and so keeps the old value
  // too.
  const Case cases[] = {
      {"tunnelRadiusEdit", "abc", &PlanningOptions::tunnelRadius, nullptr, 0.0f},
      {"tunnelRadiusEdit", "", &PlanningOptions::tunnelRadius, nullptr, 0.0f},
      {"tunnelRadiusEdit", " 2.5 ", &PlanningOptions::tunnelRadius, nullptr, 2.5f},
      {"tunnelRadiusEdit", "-1", &PlanningOptions::tunnelRadius, nullptr, -1.0f},
      {"tunnelRadiusEdit", "inf", &PlanningOptions::tunnelRadius, nullptr, kept},
      {"scalingFactorEdit", "nan", &PlanningOptions::costmapScalingFactor, nullptr, kept},
      {"potentialRadiusEdit", "1e39", &PlanningOptions::costmapPotentialRadius, nullptr, kept},
      {"givenRouteDodgeDistanceEdit", "-1e300", &PlanningOptions::givenRouteDodgeDistance, nullptr,
       kept},
      {"curveEndStraightDistanceEdit", "-inf", nullptr,
       &DisplayOptions::connectingCurveEndStraightDistance, kept},
      {"curvePointIntervalEdit", "0.001", nullptr, &DisplayOptions::connectingCurvePointInterval,
       0.001f},
      {"curvePointIntervalEdit", "0.0009", nullptr, &DisplayOptions::connectingCurvePointInterval,
       kept},
      {"curvePointIntervalEdit", "0", nullptr, &DisplayOptions::connectingCurvePointInterval, kept},
      {"curvePointIntervalEdit", "-0.5", nullptr, &DisplayOptions::connectingCurvePointInterval,
       kept},
      {"curvePointIntervalEdit", "abc", nullptr, &DisplayOptions::connectingCurvePointInterval,
       kept},
  };
  Model m;
  // Neither starting value is 0 or appears in the table, so a kept value can be told from a text
  // read as zero.
  m.model.planningOptions.tunnelRadius = 1.25f;
  m.model.displayOptions.connectingCurvePointInterval = 0.03f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " '" + c.text + "'");
    PreferencesDialog dialog(&m.model, &m.pages, nullptr);
    // setText is used because it bypasses the check on typed keys; texts such as "inf" could not
    // be entered key by key.
    ASSERT_EQ(runDialog(dialog, m.prompter,
                        [&c](QDialog& shown) { edit(shown, c.edit)->setText(c.text); }),
              QDialog::Accepted);
    const float before =
        c.planning ? m.model.planningOptions.*c.planning : m.model.displayOptions.*c.display;
    const float after =
        c.planning ? dialog.planningOptions().*c.planning : dialog.displayOptions().*c.display;
    // NaN compares unequal to everything, itself included, so the marker has to be recognised with
    // isnan and not with ==.
    EXPECT_EQ(after, std::isnan(c.expected) ? before : c.expected);
  }
}

TEST(PreferencesDialog, NumberFieldsRefuseTypingANumberNoFloatHolds) {
  Model m;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  dialog.show();
  QLineEdit* tunnel = edit(dialog, "tunnelRadiusEdit");
  // keyClicks adds to the text already there, so the field is emptied before each attempt.
  // Otherwise the second one would continue after "1e3".
  tunnel->clear();
  QTest::keyClicks(tunnel, "1e39");
  EXPECT_EQ(tunnel->text(), "1e3");
  tunnel->clear();
  QTest::keyClicks(tunnel, "inf");
  EXPECT_EQ(tunnel->text(), "in");
}

TEST(PreferencesDialog, PageRowsAndRoutersAreCollectedFromTheirCheckStates) {
  Model m;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  ASSERT_EQ(runDialog(dialog, m.prompter,
                      [](QDialog& shown) {
                        auto* pages = child<QListWidget>(shown, "toolBoxPageListWidget");
                        // Only Unchecked hides a page; the partly checked Lidar row counts as
                        // shown. V2X is not touched and stays hidden from the defaults, which
                        // gives {"Bag", "V2X"} below.
                        pages->item(0)->setCheckState(Qt::Unchecked);         // Bag hidden
                        pages->item(1)->setCheckState(Qt::Checked);           // Route shown
                        pages->item(2)->setCheckState(Qt::PartiallyChecked);  // Lidar shown
                        auto* routers = child<QTreeWidget>(shown, "routersTreeWidget");
                        routers->topLevelItem(2)->setCheckState(0, Qt::Checked);
                      }),
            QDialog::Accepted);
  EXPECT_EQ(dialog.displayOptions().hiddenToolBoxPages, QStringList({"Bag", "V2X"}));
  // Row 2 of the tree and element 2 of the routers are the same entry, so a check state is carried
  // over by position and the name stays with it.
  EXPECT_TRUE(dialog.planningOptions().routers[2].enabled);
  EXPECT_EQ(dialog.planningOptions().routers[2].name, "Theta*");

  // Without a page list: no rows, nothing hidden.
  PreferencesDialog withoutPages(&m.model, nullptr, nullptr);
  EXPECT_EQ(child<QListWidget>(withoutPages, "toolBoxPageListWidget")->count(), 0);
  ASSERT_EQ(runDialog(withoutPages, m.prompter, [](QDialog&) {}), QDialog::Accepted);
  // The model's own options do hide pages. The empty result shows that the list is built from the
  // rows alone and old names are not carried along.
  EXPECT_TRUE(withoutPages.displayOptions().hiddenToolBoxPages.isEmpty());
}

TEST(PreferencesDialog, JackValuesChangeOnlyThroughTheAcceptedJackDialog) {
  Model m;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  const auto setWidth = [&m](double width, QDialogButtonBox::StandardButton button) {
    // Captured by value because the script runs only at the later click, when the parameters of
    // setWidth no longer exist.
    m.prompter.queueDialog([width, button](QDialog& jack) {
      child<QDoubleSpinBox>(jack, "jackWidthSpinBox")->setValue(width);
      child<QDialogButtonBox>(jack, "buttonBox")->button(button)->click();
      return jack.result();
    });
  };
  // The answer is queued before the click, since the click opens the jack dialog and the next line
  // already expects it to be closed.
  setWidth(0.5, QDialogButtonBox::Cancel);
  child<QPushButton>(dialog, "jackParamsPushButton")->click();
  EXPECT_EQ(dialog.displayOptions().jackWidth, 0.36f);
  setWidth(0.5, QDialogButtonBox::Ok);
  child<QPushButton>(dialog, "jackParamsPushButton")->click();
  // The accepted width is in the dialog's options at once, before the preferences themselves are
  // confirmed.
  EXPECT_EQ(dialog.displayOptions().jackWidth, 0.5f);
  EXPECT_EQ(m.prompter.askedTitles(), QStringList({"Jack Params", "Jack Params"}));

  // Cancelling the preferences leaves the model's jack alone.
  m.prompter.clear();
  ASSERT_EQ(runDialog(
                dialog, m.prompter, [](QDialog&) {}, QDialogButtonBox::Cancel),
            QDialog::Rejected);
  // The dialog held 0.5 by then, so an unchanged 0.36 shows that it edits its own copy and not the
  // model's record.
  EXPECT_EQ(m.model.displayOptions.jackWidth, 0.36f);
}

// The width a built-in polygon spans across the robot, as the preview's
// "Width:" line gives it.
QString widthLine(FootprintKind kind) {
  // x runs across the robot, so the width is the largest x minus the smallest; points from -0.2 to
  // 0.2 give "Width: 0.4000". The polygon must not be empty, as minmax_element would then return
  // the end iterator twice and it is dereferenced below.
  const std::vector<kivo::Point2>& points = builtInFootprint(kind);
  const auto [left, right] =
      std::minmax_element(points.begin(), points.end(),
                          [](const kivo::Point2& a, const kivo::Point2& b) { return a.x < b.x; });
  return QString("Width: %1").arg(double(right->x - left->x), 0, 'f', 4);
}

TEST(PreferencesDialog, FootprintPreviewFollowsTheChosenBuiltInKind) {
  Model m;
  // The topic takes precedence over the chosen source while this is on, so it is switched off to
  // let the combo box decide.
  m.model.displayOptions.useFootprintFromRobotModelTopic = false;
  m.model.displayOptions.footprintSource = FootprintSource::explicitKind;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  auto* kinds = child<QComboBox>(dialog, "robotFootprintComboBox");
  auto* preview = child<QPlainTextEdit>(dialog, "robotDimensionEdit");
  EXPECT_TRUE(preview->isReadOnly());
  QStringList previews;
  for (FootprintKind kind : offeredFootprintKinds()) {
    SCOPED_TRACE(footprintKindText(kind));
    kinds->setCurrentIndex(kinds->findData(int(kind)));
    const QStringList lines = preview->toPlainText().split('\n');
    // Stops the test before lines[0] and lines[1] are read from a preview that is too short.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QString("Use explicit footprint: %1.").arg(footprintKindText(kind)));
    EXPECT_EQ(lines[1], widthLine(kind));
    previews << preview->toPlainText();
  }
  // Each kind must produce a text of its own. A preview that failed to refresh would repeat the
  // one before it and shrink the list.
  previews.removeDuplicates();
  EXPECT_EQ(previews.size(), int(offeredFootprintKinds().size()));

  // Other sources, one refresh per click; the copy is not touched.
  child<QLineEdit>(dialog, "explicitFootprintSnEdit")->setText("8812");
  // The serial is entered first, because the click is what refreshes the preview.
  child<QRadioButton>(dialog, "explicitSnRadioButton")->click();
  EXPECT_TRUE(preview->toPlainText().startsWith(
      "Use footprint: kasto determined from explicit SN(UID): 8812.\n"));
  child<QRadioButton>(dialog, "snInBagFileNameRadioButton")->click();
  EXPECT_TRUE(
      preview->toPlainText().startsWith("No bag file name specified, use footprint: fremo.\n"));
  // The clicks changed the buttons and the preview, but the options are collected on Ok, which has
  // not happened here.
  EXPECT_EQ(dialog.displayOptions().footprintSource, FootprintSource::explicitKind);
}

// Writes the message body by hand: the number of floats, the floats themselves and one more float
// after them. The order has to match the layout of RobotModel that the bag declares for the topic.
// The points are flat x, y pairs, so eight floats make four corners.
std::vector<uint8_t> robotModelBody(const std::vector<float>& footprint) {
  telvor_test::WireWriter body;
  body.count(uint32_t(footprint.size()));
  for (float value : footprint) {
    body.f32(value);
  }
  return body.f32(0.4f).data();
}

// Frames at 2 s (a 0.4 m wide "/robot_model" square) and 3 s (a model of
// five floats, no polygon) of robot R7.
sp<quor::BagMaps> writeRobotModelBag() {
  geometry_msgs::PoseStamped pose;
  // A default quaternion is all zeros, which is no rotation; w = 1 makes it the identity.
  pose.pose.orientation.w = 1.0;
  const telvor_test::LayoutId poseLayout = telvor_test::layoutIdOf<geometry_msgs::PoseStamped>();
  const telvor_test::LayoutId model = telvor_test::layoutIdOf<quor_msgs::RobotModel>();
  {
    // The writer lives in its own block, so it is destroyed before the bag is opened for reading
    // below. The file name matters too: the preview test expects the serial R7 to be extracted
    // from it.
    telvor_test::TestBagWriter writer("R7_model.bag");
    writer.writeAt(ros::Time(1), "/tracked_pose", poseLayout, telvor_test::serializedBody(pose));
    // Each model is written half a second before the pose of the frame that is to use it: the
    // square at 1.5 s for the frame at 2 s, the five floats at 2.5 s for the one at 3 s. Five
    // values cannot be split into x, y pairs.
    writer.writeAt(ros::Time(1.5), "/robot_model", model,
                   robotModelBody({-0.2f, -0.3f, 0.2f, -0.3f, 0.2f, 0.3f, -0.2f, 0.3f}));
    writer.writeAt(ros::Time(2), "/tracked_pose", poseLayout, telvor_test::serializedBody(pose));
    writer.writeAt(ros::Time(2.5), "/robot_model", model, robotModelBody({1, 2, 3, 4, 5}));
    writer.writeAt(ros::Time(3), "/tracked_pose", poseLayout, telvor_test::serializedBody(pose));
  }
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("R7_model.bag", &error);
  // Not fatal, since this function returns a value. On failure the caller receives a null pointer
  // and has to check it.
  EXPECT_TRUE(maps) << error;
  return maps;
}

TEST(PreferencesDialog, FootprintPreviewPrefersTheFramesRobotModelWhenAskedTo) {
  Model m;
  sp<quor::BagMaps> maps = writeRobotModelBag();
  ASSERT_TRUE(maps);
  m.model.setBagMaps(maps);
  ASSERT_EQ(m.model.currentNaviFrameIndex, 0);
  m.model.displayOptions.useFootprintFromRobotModelTopic = true;
  // An explicit kind is set as well, so the preview has two candidates and the text shows which
  // one wins.
  m.model.displayOptions.footprintSource = FootprintSource::explicitKind;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  auto* preview = child<QPlainTextEdit>(dialog, "robotDimensionEdit");
  const QString robotModel = "Use footprint from `/robot_model` topic.\nWidth: 0.4000\n";
  EXPECT_TRUE(preview->toPlainText().startsWith(robotModel))
      << preview->toPlainText().toStdString();
  // While the box is checked, another source must leave the preview as it is.
  child<QRadioButton>(dialog, "snInBagFileNameRadioButton")->click();
  EXPECT_TRUE(preview->toPlainText().startsWith(robotModel));

  // Unchecked: the source, here the serial in the bag's file name.
  child<QCheckBox>(dialog, "useFootprintFromRobotModelTopicCheckBox")->click();
  // Only the beginning is compared; which footprint the serial leads to is left open here.
  EXPECT_TRUE(preview->toPlainText().startsWith(
      "Robot SN(UID): R7 extracted from bag file name, and use footprint: "));

  // A frame whose model holds no polygon: an empty preview.
  m.model.setCurrentNaviFrameIndex(1);
  // A new dialog is built to pick up the new frame. Unchecking the box changed the first form
  // only, so the model still asks for the topic, and the result is an empty preview, not a
  // fallback to the chosen source.
  PreferencesDialog second(&m.model, &m.pages, nullptr);
  EXPECT_EQ(child<QPlainTextEdit>(second, "robotDimensionEdit")->toPlainText(), "");
}

TEST(PreferencesDialog, OpensWithEveryFieldWholeOnBothTabs) {
  Model m;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  dialog.show();
  auto* tabs = child<QTabWidget>(dialog, "tabWidget");
  for (int tab = 0; tab < tabs->count(); ++tab) {
    SCOPED_TRACE(tabs->tabText(tab).toStdString());
    // Each tab is made current before it is checked, because a page in the background is not
    // visible and cannot be judged by its layout.
    tabs->setCurrentIndex(tab);
    telvor_test::expectNoSidewaysScrolling(dialog);
  }
}

TEST(PreferencesDialog, OpensWithEveryRouterAndEveryPageRowInView) {
  Model m;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  dialog.show();
  auto* tabs = child<QTabWidget>(dialog, "tabWidget");
  struct Case {
    const char* list;
    int tab;
    int rows;
  };
  const Case cases[] = {{"routersTreeWidget", 0, 3}, {"toolBoxPageListWidget", 1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    tabs->setCurrentIndex(c.tab);
    auto* view = child<QAbstractItemView>(dialog, c.list);
    // Without this check, a list that had lost its rows would pass: nothing to scroll and no row
    // out of view.
    ASSERT_EQ(view->model()->rowCount(), c.rows);
    // A maximum of 0 means the scroll bar has no range, so all rows fit in the view's height. The
    // loop then confirms it row by row, comparing rectangles that are both in viewport
    // coordinates.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    for (int row = 0; row < c.rows; ++row) {
      EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0))))
          << "row " << row;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(view)) {
      // A header squeezed below its preferred height would make room for the rows at its own cost,
      // which the row checks cannot notice.
      EXPECT_GE(tree->header()->height(), tree->header()->sizeHint().height());
    }
  }
}

TEST(PreferencesDialog, OpensWithTheRoutersHeadersAndCellsWhole) {
  Model m;
  PreferencesDialog dialog(&m.model, &m.pages, nullptr);
  dialog.show();
  // The form opens on the display tab, so the tree has to be brought to the front before its
  // columns are measured.
  child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(0);
  auto* routers = child<QTreeWidget>(dialog, "routersTreeWidget");
  ASSERT_EQ(routers->headerItem()->text(1), "1st Result Color");
  telvor_test::expectTreeShownWhole(dialog, *routers);
}

}  // namespace
