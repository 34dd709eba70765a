// Stepping through frames in the main window: what a user feels while
// pressing "next frame" on a large site.
//
//   main_window_bench [--steps N] [--map-side CELLS] [--keep]
//
// Writes a recording (robot_recording.h) of a robot driving over a static
// map of CELLS × CELLS cells (4,000 by default, 0.05 m each) into a
// temporary folder, opens it through MainWindow::loadFile on the offscreen
// platform with the settings defaults (every default layer shown) and the
// window at 1,280 × 800, then N times (200 by default) moves the model to
// the next navigation frame and renders the map view into an image of its
// size. Each step's time covers the whole refresh (the window's items and
// the pages) and the rendering. Prints the median, the 95th percentile and
// the largest step. Targets: median at most 16 ms, 95th percentile at most
// 33 ms. The folder is removed at the end unless --keep is given.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <ros/init.h>
#include <ros/time.h>

#include <quor_msgs/map_msg.h>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "support/bench_process.h"
#include "support/robot_recording.h"
#include "tools/bag_maps.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int steps = 200;
  int mapSide = 4000;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
      steps = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--map-side") == 0 && i + 1 < argc) {
      mapSide = std::max(10, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: %s [--steps N] [--map-side CELLS] [--keep]\n", argv[0]);
      return 2;
    }
  }

  ros::init(argc, argv, "telvor_gui_bench",
            ros::init_options::NoSigintHandler | ros::init_options::AnonymousName |
                ros::init_options::NoRosout);
  ros::Time::init();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("main_window_bench." + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::current_path(folder);

  // The tracked pose completes a frame 20 times a second; a few seconds
  // more than the steps need.
  telvor_test::RecordingOptions options;
  options.seconds = steps / 20.0 + 5.0;
  options.mapSide = mapSide;
  const std::string bagPath = (folder / "steps.bag").string();
  std::printf("writing %.0f s over a %d x %d map ...\n", options.seconds, mapSide, mapSide);
  telvor_test::writeRobotRecording(bagPath, telvor_test::BagCompression::Lz4, options);

  int result = 0;
  {
    DataCenter model;
    MainWindow window(&model);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    GraphicsView* view = window.findChild<GraphicsView*>();
    // The view itself at 1,280 x 800, whatever the tool box takes.
    view->setFixedSize(1280, 800);

    // Load times are bag_load_bench's (first loads in fresh processes).
    window.loadFile(QString::fromStdString(bagPath));
    QApplication::processEvents();
    if (const quor_msgs::MapMsgConstPtr map = model.routerAtlas->staticMap())
      std::printf("static map: %d x %d cells\n", int(map->metadata.width),
                  int(map->metadata.height));
    if (!model.bagMaps || int(model.bagMaps->naviFrames().size()) < steps + 1) {
      std::fprintf(stderr, "the recording has too few frames\n");
      result = 1;
    } else {
      QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
      std::vector<double> times;
      times.reserve(size_t(steps));
      for (int i = 1; i <= steps; ++i) {
        const Clock::time_point start = Clock::now();
        model.setCurrentNaviFrameIndex(i);
        QApplication::processEvents();
        image.fill(Qt::white);
        QPainter painter(&image);
        view->render(&painter);
        painter.end();
        times.push_back(millisecondsSince(start));
      }
      std::printf(
          "%d steps, view %d x %d: median %.2f ms, 95th percentile %.2f ms, largest "
          "%.2f ms\n",
          steps, image.width(), image.height(), telvor_test::percentile(times, 0.5),
          telvor_test::percentile(times, 0.95), *std::max_element(times.begin(), times.end()));
    }
    window.close();
  }
  fs::current_path(fs::temp_directory_path());
  if (!keep)
    fs::remove_all(folder);
  return result;
}
