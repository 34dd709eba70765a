/*
 * Tests the dialog that exports one of the frame's obstacle maps as a PNG image. Costmaps are put
 * into the model's router atlas first, because the dialog offers only the maps it finds there when
 * it is built. Pressing Ok asks the scripted prompter for a file name, which a test queues
 * beforehand, and then writes the image or reports a warning through the same prompter. The tests
 * compare the recorded questions, the pixels and the files left in a temporary working folder.
 */
#include "dialogs/obstacle_map_export_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <quor_msgs/costmap_msg.h>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "graphics/grid_image_converter.h"
#include "support/map_grids.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/temporary_working_folder.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"

namespace {

using telvor_test::ScriptedPrompter;

// Obstacles of 4 x 3 cells: row 0 (smallest y) holds 0, 254, 100, 255;
// rows 1 and 2 are free but for cost 253 at (3, 2).
quor_msgs::CostmapMsgConstPtr obstacles(float resolution) {
  auto costmap = telvor_test::freeCostmapMsg(4, 3, resolution);
  // Cells are stored row by row from the smallest y, so cell (x, y) is at index y * 4 + x; the 253
  // at (3, 2) is the last one, index 11.
  costmap->data = {0, 254, 100, 255, 0, 0, 0, 0, 0, 0, 0, 253};
  return costmap;
}

class ObstacleMapExportDialogTest : public testing::Test {
 protected:
  // The working folder is a member declared before the model, so it is already in place when this
  // path is built. The clear drops the warning about the planner library, which would otherwise
  // count among the questions a test expects.
  ObstacleMapExportDialogTest()
      : model(QDir::current().absoluteFilePath("no_telvor_ros.so").toStdString()) {
    prompter.clear();
  }

  // Builds the dialog, picks the entries and presses Ok (or Cancel).
  void exportMap(int map, int style, bool ok = true) {
    // The dialog is never shown or run in its own event loop: click() calls the connected slots
    // directly, so the export has finished when this method returns.
    ObstacleMapExportDialog dialog(&model, nullptr);
    auto* maps = dialog.findChild<QComboBox*>("obstacleMapComboBox");
    auto* styles = dialog.findChild<QComboBox*>("colorStyleComboBox");
    // Picks by the stored number, not by position, because the entries depend on which costmaps
    // are set. A number that isn't offered gives index -1 and leaves the box without a selection.
    maps->setCurrentIndex(maps->findData(map));
    styles->setCurrentIndex(styles->findData(style));
    dialog.findChild<QDialogButtonBox*>("buttonBox")
        ->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
        ->click();
  }

  // Joins each entry's text and stored number, as in "Grayscale=1", so one list comparison covers
  // texts, numbers and order.
  static QStringList entries(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
      texts << QString("%1=%2").arg(box->itemText(i)).arg(box->itemData(i).toInt());
    }
    return texts;
  }

  // The tests look at the image files of the whole folder.
  telvor_test::TemporaryWorkingFolder folder;
  // Keep the order of these members: the folder must come before the model, whose library path is
  // taken from the current folder, and the prompter must exist when the model raises its warning.
  ScriptedPrompter prompter;
  DataCenter model;
};

TEST_F(ObstacleMapExportDialogTest, OffersTheFramesObstacleMaps) {
  // With just the high-resolution costmap set, the box has a single entry at index 0 that carries
  // the number 3.
  model.routerAtlas->setHighResCostmap(obstacles(0.02f));
  {
    ObstacleMapExportDialog dialog(&model, nullptr);
    EXPECT_EQ(dialog.objectName(), "ObstacleMapExportDialog");
    EXPECT_EQ(dialog.windowTitle(), "Export obstacle map");
    EXPECT_EQ(dialog.size(), QSize(343, 208));
    EXPECT_EQ(dialog.findChild<QLabel*>("obstacleMapLabel")->text(), "Obstacle map:");
    EXPECT_EQ(dialog.findChild<QLabel*>("colorStyleLabel")->text(), "Color style:");
    EXPECT_EQ(entries(dialog.findChild<QComboBox*>("obstacleMapComboBox")),
              QStringList({"High-resolution (2cm)=3"}));
    auto* styles = dialog.findChild<QComboBox*>("colorStyleComboBox");
    EXPECT_EQ(entries(styles), QStringList({"Grayscale=1", "Colorful (Web Color Scheme)=2"}));
    EXPECT_EQ(styles->currentIndex(), 0);
  }
  // Setting the low-resolution costmap adds two entries, its own and the secondary map, although
  // no static map was set. A new dialog is built to pick them up.
  model.routerAtlas->setLowResCostmap(obstacles(0.05f));
  ObstacleMapExportDialog dialog(&model, nullptr);
  auto* maps = dialog.findChild<QComboBox*>("obstacleMapComboBox");
  EXPECT_EQ(entries(maps),
            QStringList({"Low-resolution (5cm)=1", "Secondary (Low-res combines static)=2",
                         "High-resolution (2cm)=3"}));
  EXPECT_EQ(maps->currentIndex(), 0);
}

TEST_F(ObstacleMapExportDialogTest, WritesOnePixelPerCellWithRowZeroAtTheBottom) {
  model.routerAtlas->setLowResCostmap(obstacles(0.05f));
  // The colourful export must use the same table that the converter provides for costmaps, indexed
  // by cost, while the grey one uses the cost itself as the grey level.
  const QVector<QRgb>& colors = GridImageConverter::colorTable(kImageKindCostmap);
  const struct {
    const char* file;
    int style;
    QRgb row0[4];
    QRgb top3;  // cell (3, 2), the image's top right pixel
  } cases[] = {
      {"grey.png",
       1,
       {qRgb(0, 0, 0), qRgb(254, 254, 254), qRgb(100, 100, 100), qRgb(255, 255, 255)},
       qRgb(253, 253, 253)},
      {"colours.png", 2, {colors[0], colors[254], colors[100], colors[255]}, colors[253]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Forgets the previous round's questions so that index 0 below is this round's save dialog.
    prompter.clear();
    const QString path = QDir::current().absoluteFilePath(c.file);
    prompter.queueFileName(path);
    exportMap(ObstacleMapExportDialog::LowResMap, c.style);

    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::SaveFile);
    EXPECT_EQ(prompter.asked()[0].title, "Export Obstacle Map");
    EXPECT_EQ(prompter.asked()[0].directory, ".");
    EXPECT_EQ(prompter.asked()[0].text, "PNG image (*.png)");
    QImage image(path, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(4, 3));
    for (int x = 0; x < 4; ++x) {
      // Image rows run downwards, so row y = 0 of the 3 rows lands in pixel row 2 and cell (3, 2)
      // in pixel row 0. Setting the alpha bits on both sides limits the comparison to the colours.
      EXPECT_EQ(image.pixel(x, 2) | 0xff000000u, c.row0[x] | 0xff000000u) << "x " << x;
    }
    EXPECT_EQ(image.pixel(3, 0) | 0xff000000u, c.top3 | 0xff000000u);
  }
  // Only the two images, no temporary file left behind.
  EXPECT_EQ(QDir::current().entryList({"*.png*"}, QDir::Files, QDir::Name),
            QStringList({"colours.png", "grey.png"}));
}

TEST_F(ObstacleMapExportDialogTest, CancelledSaveOrDialogWritesNothing) {
  model.routerAtlas->setLowResCostmap(obstacles(0.05f));
  // No file name is queued, which the prompter answers like a cancelled save dialog. The question
  // is still recorded, whereas Cancel in the dialog itself, below, must not ask at all.
  exportMap(ObstacleMapExportDialog::LowResMap, 1);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::SaveFile);

  prompter.clear();
  exportMap(ObstacleMapExportDialog::LowResMap, 1, false);
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_TRUE(QDir::current().entryList({"*.png*"}, QDir::Files).isEmpty());
}

TEST_F(ObstacleMapExportDialogTest, FailedWritesAndTheOpenBagAreReported) {
  {
    // An empty bag is enough, as it only has to be the file the model holds open.
    telvor_test::TestBagWriter writer("open.bag");
    writer.close();
  }
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create("open.bag", &error);
  ASSERT_TRUE(bag) << error;
  model.setBagMaps(bag);
  model.routerAtlas->setLowResCostmap(obstacles(0.05f));
  QFile bagFile("open.bag");
  ASSERT_TRUE(bagFile.open(QIODevice::ReadOnly));
  // Keeps the bytes from before the exports; the file is closed and opened again at the end so
  // that the comparison reads it afresh from the start.
  const QByteArray bagBytes = bagFile.readAll();
  bagFile.close();

  const struct {
    const char* name;
    QString path;
    const char* text;
  } cases[] = {
      {"folder missing", QDir::current().absoluteFilePath("missing/map.png"),
       "Failed to save obstacle map image."},
      {"target is a folder", QDir::currentPath(), "Failed to save obstacle map image."},
      {"the open bag", QDir::current().absoluteFilePath("open.bag"),
       "The open bag file cannot be replaced."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    prompter.queueFileName(c.path);
    exportMap(ObstacleMapExportDialog::LowResMap, 1);
    // The save dialog comes first and the warning second. An export that succeeded would leave
    // only one question.
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[1].kind, ScriptedPrompter::Kind::MessageBox);
    EXPECT_EQ(prompter.asked()[1].boxKind, Prompter::BoxKind::Warning);
    EXPECT_EQ(prompter.asked()[1].title, "Export Obstacle Map...");
    EXPECT_EQ(prompter.asked()[1].text, c.text);
  }
  ASSERT_TRUE(bagFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(bagFile.readAll(), bagBytes);
  // The pattern also matches names that go on after ".png", so a leftover temporary file of a
  // failed export would be found too.
  EXPECT_TRUE(QDir::current().entryList({"*.png*"}, QDir::Files).isEmpty());
}

}  // namespace
