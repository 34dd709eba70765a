#include "dialogs/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGraphicsView>
#include <QSettings>

#include "core/data_center.h"
#include "core/settings_file.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

TEST(MainWindow, LayerTogglesStartFromTheOptionsAndAreSavedWithTheModel) {
  {
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    settings.setValue("display/scene/showPathwayCostmap", true);
    settings.setValue("display/scene/showLowResObstacleMap", false);
  }
  ScriptedPrompter prompter;
  {
    DataCenter model;
    EXPECT_FALSE(model.usePathwaysInPlanning);
    {
      MainWindow window(&model, nullptr);
      EXPECT_EQ(window.windowTitle(), "Telvor GUI (Release) - [No map]");
      EXPECT_EQ(window.centralWidget(), window.graphicsView());
      EXPECT_EQ(window.graphicsView()->scene(), window.scene());
      EXPECT_TRUE(model.usePathwaysInPlanning) << "mirrored when the scene is built";

      QAction* pathway = window.viewAction("showPathwayCostmap");
      ASSERT_TRUE(pathway);
      EXPECT_EQ(pathway->text(), "Show pathway costmap");
      EXPECT_TRUE(pathway->isChecked());
      EXPECT_FALSE(window.viewAction("showLowResObstacleMap")->isChecked());
      EXPECT_FALSE(window.viewAction("showLowResObstacleMapCellBorder")->isEnabled());
      EXPECT_TRUE(window.viewAction("showHighResObstacleMapCellBorder")->isEnabled());
      EXPECT_EQ(window.viewAction("showLowResVoxelGrid"), nullptr);

      pathway->trigger();
      EXPECT_FALSE(model.usePathwaysInPlanning);
      window.viewAction("showLowResObstacleMap")->trigger();
      EXPECT_TRUE(window.viewAction("showLowResObstacleMapCellBorder")->isEnabled());
      window.viewAction("showDashboard")->trigger();
      EXPECT_TRUE(model.displayOptions.showDashboard) << "stored only when the window goes";
    }
    EXPECT_FALSE(model.displayOptions.showPathwayCostmap);
    EXPECT_TRUE(model.displayOptions.showLowResObstacleMap);
    EXPECT_FALSE(model.displayOptions.showDashboard);
  }
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  EXPECT_EQ(settings.value("display/scene/showPathwayCostmap").toString(), "false");
  EXPECT_EQ(settings.value("display/scene/showDashboard").toString(), "false");
}

TEST(MainWindow, ClosingTheWindowEndsTheEventLoop) {
  ScriptedPrompter prompter;
  DataCenter model;
  MainWindow window(&model, nullptr);
  window.show();
  QMetaObject::invokeMethod(&window, "close", Qt::QueuedConnection);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
