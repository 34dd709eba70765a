#pragma once
// The real main window driven by a timing program: the process set up as
// the program sets itself up, watches on the map view's paints (whether it
// painted, and the longest gap between its paints while work runs), and a
// bag loaded through the window to its first painted frame. Header only: it
// needs the dialogs, which only the dialogs' benchmarks link.

#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <ros/init.h>
#include <ros/master.h>
#include <ros/time.h>

#include "core/data_center.h"
#include "dialogs/icon_resources.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "support/bench_process.h"
#include "support/process_memory.h"

namespace telvor_test {

// A process of the program: a fresh temporary working folder (removed at
// the end; TELVOR_BENCH_WORK_DIR names one its caller made and removes),
// ROS with its master at a closed loopback port, and the application on the
// platform QT_QPA_PLATFORM names.
class WindowBenchProcess {
 public:
  WindowBenchProcess(int& argc, char** argv) {
    char pattern[] = "/tmp/telvor-window-bench.XXXXXX";
    const char* given = std::getenv("TELVOR_BENCH_WORK_DIR");
    const char* folder = given != nullptr && *given ? given : mkdtemp(pattern);
    if (folder == nullptr || chdir(folder) != 0) {
      std::perror("a working folder");
      return;
    }
    if (folder == pattern)
      _folder = pattern;
    setenv("ROS_HOME", folder, 1);
    ros::init(argc, argv, "telvor_gui", ros::init_options::NoSigintHandler);
    ros::Time::init();
    ros::master::setRetryTimeout(ros::WallDuration(0.5));
    ros::master::check();
    _application = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    loadIconResources();
  }
  ~WindowBenchProcess() {
    _application.reset();
    if (!_folder.empty())
      std::filesystem::remove_all(_folder);
  }
  bool ready() const { return bool(_application); }

 private:
  std::string _folder;
  std::unique_ptr<QApplication> _application;
};

// Every tool-box page in the window, the one titled `page` in front.
inline void offerEveryPage(DataCenter& model, const QString& page) {
  model.displayOptions.hiddenToolBoxPages.clear();
  model.displayOptions.currentToolBoxPage = page;
}

// Shows the window as the program starts it (1280 x 800).
inline void showAsStarted(MainWindow& window) {
  window.resize(1280, 800);
  window.show();
  QApplication::processEvents();
}

// Runs `work` on the window as the program starts it, in a fresh process
// set-up; its exit code, 1 when the process could not be set up.
inline int withBenchWindow(int& argc, char** argv,
                           const std::function<int(MainWindow&, DataCenter&)>& work) {
  WindowBenchProcess process(argc, argv);
  if (!process.ready())
    return 1;
  DataCenter model;
  MainWindow window(&model);
  showAsStarted(window);
  return work(window, model);
}

// Notes the paints of a widget while `counts` holds (always without it).
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget, std::function<bool()> counts = {})
      : _widget(widget), _counts(std::move(counts)) {
    _widget->installEventFilter(this);
  }
  ~PaintWatch() override { _widget->removeEventFilter(this); }
  bool painted() const { return _painted; }
  void reset() { _painted = false; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && (!_counts || _counts()))
      _painted = true;
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* _widget;
  std::function<bool()> _counts;
  bool _painted = false;
};

// The longest time the watched widget went without a paint between
// start() and stop(), while it is asked to repaint every 20 ms: all of it,
// or only `asked` (a small part costs the window little processor time,
// where that is measured too).
class PaintGapWatch : public QObject {
 public:
  explicit PaintGapWatch(QWidget* widget, const QRect& asked = {}) : _widget(widget) {
    _widget->installEventFilter(this);
    _ticker.setInterval(20);
    QObject::connect(&_ticker, &QTimer::timeout, _widget, [this, asked] {
      if (asked.isNull())
        _widget->update();
      else
        _widget->update(asked);
    });
  }
  ~PaintGapWatch() override { _widget->removeEventFilter(this); }
  void start() {
    _last = BenchClock::now();
    _longest = 0;
    _ticker.start();
  }
  double stop() {
    _ticker.stop();
    _note();
    return _longest;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && _ticker.isActive())
      _note();
    return QObject::eventFilter(watched, event);
  }

 private:
  void _note() {
    _longest = std::max(_longest, secondsSince(_last));
    _last = BenchClock::now();
  }

  QWidget* _widget;
  QTimer _ticker;
  BenchClock::time_point _last;
  double _longest = 0;
};

// Lets the window finish what the last step left (repaints, deletions,
// memory given back): its events run, without spinning, for at least
// `quietSeconds` and until the resident memory has stayed within a
// megabyte for that long, 20 s at the most.
inline void settleWindow(double quietSeconds = 1.0) {
  const double kQuietSeconds = quietSeconds;
  constexpr double kLongestSeconds = 20.0;
  constexpr double kChangeBytes = 1024.0 * 1024.0;
  const BenchClock::time_point start = BenchClock::now();
  BenchClock::time_point quietSince = start;
  double resident = double(residentBytes());
  while (secondsSince(quietSince) < kQuietSeconds && secondsSince(start) < kLongestSeconds) {
    QEventLoop pause;
    QTimer::singleShot(100, &pause, &QEventLoop::quit);
    pause.exec();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double now = double(residentBytes());
    if (std::fabs(now - resident) > kChangeBytes) {
      resident = now;
      quietSince = BenchClock::now();
    }
  }
}

// Shows every layer the tool bar offers; their names, for the report.
inline std::string showEveryLayer(MainWindow& window) {
  std::string names;
  for (QAction* action : window.findChild<QToolBar*>("toolBar")->actions()) {
    if (!action->isCheckable() || !action->objectName().startsWith("show"))
      continue;
    if (!action->isChecked())
      action->trigger();
    names += (names.empty() ? "" : " ") + action->objectName().toStdString();
  }
  return names;
}

inline QWidget* mapViewport(MainWindow& window) {
  return window.findChild<GraphicsView*>()->viewport();
}

struct FirstFrame {
  double seconds = 0;
  bool painted = false;  // by itself, not by the repaint after five minutes
};

// Loads the bag through the window and runs its events until the map view
// has been painted with the new bag (paints while a load runs still show
// the bag before); paints it at once when that has not happened within
// five minutes. False when the window did not take the bag.
inline bool loadToFirstFrame(MainWindow& window, DataCenter& model, const std::string& path,
                             FirstFrame* first) {
  constexpr double kPatienceSeconds = 300.0;
  // Only the address: holding the bag would keep it alive past the window's
  // release of it, and its memory in the measurement. The new bag is made
  // while the old one lives, so it never shares that address.
  const quor::BagMaps* before = model.bagMaps.get();
  const auto loaded = [&model, before] { return model.bagMaps && model.bagMaps.get() != before; };
  PaintWatch watch(mapViewport(window), loaded);
  const BenchClock::time_point start = BenchClock::now();
  window.loadFile(QString::fromStdString(path));
  while (!watch.painted() && secondsSince(start) < kPatienceSeconds)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  first->painted = watch.painted();
  if (!first->painted)
    mapViewport(window)->repaint();
  first->seconds = secondsSince(start);
  return loaded();
}

}  // namespace telvor_test
