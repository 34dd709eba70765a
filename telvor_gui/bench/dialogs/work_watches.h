#pragma once
// What the long work bench watches in its measuring process: the process's
// processor time and when it went idle, the paints of a widget, a Cancel
// pressed as a user's click comes (through the window system's queue, at a
// set moment) and when the main window hears a close and hides.

#include <time.h>

#include <qpa/qwindowsysteminterface.h>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointF>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "dialogs/main_window.h"
#include "support/bench_process.h"
#include "support/qt/window_bench.h"

namespace long_work {

using telvor_test::BenchClock;
using telvor_test::mapViewport;
using telvor_test::secondsSince;

// A figure a run did not give.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The steady clock as a number, the same in every process of the machine.
inline double clockSeconds(BenchClock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Processor time, user and system, to the nanosecond: the whole process's
// (CLOCK_PROCESS_CPUTIME_ID) or the calling thread's (CLOCK_THREAD_CPUTIME_ID).
inline double cpuSeconds(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return double(time.tv_sec) + 1e-9 * double(time.tv_nsec);
}

inline double processCpuSeconds() {
  return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The processor time the process uses in `seconds` of an idle event loop.
inline double idleCpuSeconds(double seconds) {
  const double before = processCpuSeconds();
  QEventLoop pause;
  QTimer::singleShot(int(seconds * 1000), &pause, &QEventLoop::quit);
  pause.exec();
  return processCpuSeconds() - before;
}

// When the process went idle after a moment: its processor time (user and
// system, all threads but the calling one) sampled every 10 ms for
// kIdleSpanSeconds on the calling thread, which must be one of its own so
// that a busy window thread does not delay the samples. Idle from the end
// of the last sample that used kIdleBusySeconds or more (a fifth of a
// core; an idle window's event loop and the small repaints a CancelPress
// asks for stay well below); kIdleSpanSeconds with `capped` when the last
// sample was still busy.
constexpr double kIdleSpanSeconds = 3.0;
constexpr double kIdleBusySeconds = 0.002;

inline double idleSecondsAfter(BenchClock::time_point from, bool* capped) {
  constexpr auto kStep = std::chrono::milliseconds(10);
  const int samples = int(kIdleSpanSeconds * 100);
  // The watch's own processor time is not the process's work.
  const auto used = [] { return processCpuSeconds() - cpuSeconds(CLOCK_THREAD_CPUTIME_ID); };
  double idle = 0;
  *capped = false;
  double cpu = used();
  for (int k = 1; k <= samples; ++k) {
    std::this_thread::sleep_until(from + k * kStep);
    const double now = used();
    if (now - cpu >= kIdleBusySeconds) {
      idle = secondsSince(from);
      *capped = k == samples;
    }
    cpu = now;
  }
  return *capped ? kIdleSpanSeconds : idle;
}

// The moments a widget was painted between start() and stop(), while it is
// asked to repaint a small corner every 20 ms.
class PaintTimes : public QObject {
 public:
  explicit PaintTimes(QWidget* widget) : _widget(widget) {
    _widget->installEventFilter(this);
    _ticker.setInterval(20);
    QObject::connect(&_ticker, &QTimer::timeout, _widget,
                     [this] { _widget->update(QRect(0, 0, 8, 8)); });
  }
  ~PaintTimes() override { _widget->removeEventFilter(this); }
  void start() { _ticker.start(); }
  void stop() {
    _ticker.stop();
    _stoppedAt = BenchClock::now();
  }
  // The longest time without a paint from `from` until stop(), those two
  // counting as paints.
  double longestGapFrom(BenchClock::time_point from) const {
    BenchClock::time_point last = from;
    double longest = 0;
    for (BenchClock::time_point paint : _paints) {
      if (paint < from)
        continue;
      longest = std::max(longest, std::chrono::duration<double>(paint - last).count());
      last = paint;
    }
    return std::max(longest, std::chrono::duration<double>(_stoppedAt - last).count());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && _ticker.isActive())
      _paints.push_back(BenchClock::now());
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* _widget;
  QTimer _ticker;
  std::vector<BenchClock::time_point> _paints;
  BenchClock::time_point _stoppedAt;
};

// Presses Cancel on the work's progress dialog as a user's click comes:
// `seconds` after it is made, or as soon after as a dialog that offers
// Cancel shows, a thread of its own queues a press and a release of the
// left button on the button's centre through Qt's platform interface; the
// window's thread handles them when it next takes the window system's user
// input. That thread then watches the process's processor time. The window's
// thread tells it where the button is: the first dialog under the window
// that shows with a Cancel, its platform window and the button's centre
// there, taken back when the dialog hides. All figures are counted from the
// moment the press was queued; the press counts only when the button's
// click came through.
class CancelPress : public QObject {
 public:
  CancelPress(MainWindow& window, double seconds) : _window(window), _paints(mapViewport(window)) {
    _paints.start();
    QCoreApplication::instance()->installEventFilter(this);
    const BenchClock::time_point at =
        BenchClock::now() +
        std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double>(seconds));
    _thread = std::thread([this, at] { _pressAt(at); });
  }
  ~CancelPress() override {
    stopLooking();
    if (_thread.joinable())
      _thread.join();
    QCoreApplication::instance()->removeEventFilter(this);
  }
  // The work returned: no press is queued from now on.
  void stopLooking() {
    std::lock_guard<std::mutex> lock(_mutex);
    _stopped = true;
    _target = {};
    _changed.notify_all();
  }
  // Whether a press was queued, and when; after stopLooking().
  bool queued() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _queued;
  }
  BenchClock::time_point queuedAt() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _queuedAt;
  }
  // Whether the press waited for a dialog that offers Cancel to show.
  bool waited() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _waited;
  }
  // Whether the button's click came through, and when the dialog's window
  // heard the press.
  bool clicked() const { return _clicked; }
  bool heard() const { return _heard; }
  BenchClock::time_point heardAt() const { return _heardAt; }
  // The longest gap between paints of the map view from the press on; ends
  // the watch on them.
  double stopGapWatch() {
    _paints.stop();
    return queued() ? _paints.longestGapFrom(queuedAt()) : kNone;
  }
  // Seconds from the press to the idle moment (waits for the end of the
  // span); kNone without a press.
  double idleSeconds(bool* capped) {
    stopLooking();
    if (_thread.joinable())
      _thread.join();
    *capped = _capped;
    return _queued ? _idleSeconds : kNone;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Called for every event of the application: a look at the type first.
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        if (auto* dialog = qobject_cast<QProgressDialog*>(watched))
          _offer(dialog);
        break;
      case QEvent::Hide:
        if (watched == _dialog.data())
          _withdraw();
        break;
      case QEvent::MouseButtonPress:
        if (!_heard && _dialog && watched == _dialog->windowHandle()) {
          _heard = true;
          _heardAt = BenchClock::now();
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Where the press goes: the dialog's platform window, the button's centre
  // in it and on the screen.
  struct Target {
    QWindow* window = nullptr;
    QPointF local;
    QPointF global;
  };

  // On the window's thread: the dialog shows, moved or resized.
  void _offer(QProgressDialog* dialog) {
    if (_dialog != nullptr && dialog != _dialog)
      return;
    auto* cancel = dialog->findChild<QPushButton*>();
    if (!dialog->isVisible() || cancel == nullptr || !cancel->isVisible() ||
        dialog->windowHandle() == nullptr || !_isUnderWindow(dialog))
      return;
    if (_dialog == nullptr) {
      _dialog = dialog;
      QObject::connect(cancel, &QPushButton::clicked, this, [this] { _clicked = true; });
    }
    const QPoint centre = cancel->mapTo(dialog, cancel->rect().center());
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopped)
      return;
    _target = {dialog->windowHandle(), QPointF(centre), QPointF(dialog->mapToGlobal(centre))};
    _changed.notify_all();
  }

  bool _isUnderWindow(const QObject* object) const {
    while (object != nullptr && object != &_window)
      object = object->parent();
    return object != nullptr;
  }

  // On the window's thread: the dialog hides, and its window may go.
  void _withdraw() {
    std::lock_guard<std::mutex> lock(_mutex);
    _target = {};
    _dialog = nullptr;
  }

  // On the press's thread.
  void _pressAt(BenchClock::time_point at) {
    std::unique_lock<std::mutex> lock(_mutex);
    if (_changed.wait_until(lock, at, [this] { return _stopped; }))
      return;
    _waited = _target.window == nullptr;
    _changed.wait(lock, [this] { return _stopped || _target.window != nullptr; });
    if (_stopped)
      return;
    // Queued while the lock holds the dialog's window on screen: it hides,
    // and its window goes, only once the lock is given back.
    using Interface = QWindowSystemInterface;
    _queuedAt = BenchClock::now();
    Interface::handleMouseEvent<Interface::AsynchronousDelivery>(
        _target.window, _target.local, _target.global, Qt::LeftButton, Qt::LeftButton,
        QEvent::MouseButtonPress);
    Interface::handleMouseEvent<Interface::AsynchronousDelivery>(
        _target.window, _target.local, _target.global, Qt::NoButton, Qt::LeftButton,
        QEvent::MouseButtonRelease);
    _queued = true;
    const BenchClock::time_point from = _queuedAt;
    lock.unlock();
    _idleSeconds = idleSecondsAfter(from, &_capped);
  }

  MainWindow& _window;
  PaintTimes _paints;
  // The window's thread only.
  QPointer<QProgressDialog> _dialog;
  bool _clicked = false;
  bool _heard = false;
  BenchClock::time_point _heardAt;
  // Shared with the press's thread.
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  Target _target;
  bool _stopped = false;
  bool _queued = false;
  bool _waited = false;
  BenchClock::time_point _queuedAt;
  // The press's thread's until it is joined.
  double _idleSeconds = 0;
  bool _capped = false;
  std::thread _thread;
};

// Prints when the main window hears a close ("heard T") and when it hides
// ("hidden T"), on the steady clock, as it happens: a process stopped
// later still tells them.
class CloseWatch : public QObject {
 public:
  explicit CloseWatch(MainWindow& window) : _window(&window), _handle(window.windowHandle()) {
    _window->installEventFilter(this);
    _handle->installEventFilter(this);
  }
  ~CloseWatch() override {
    if (_window)
      _window->removeEventFilter(this);
    if (_handle)
      _handle->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The platform window's close comes first; the widget's may be held
    // back by the work.
    if (watched == _handle && event->type() == QEvent::Close && !_heard) {
      _heard = true;
      _print("heard");
    }
    if (watched == _window && event->type() == QEvent::Hide && !_hidden) {
      _hidden = true;
      _print("hidden");
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void _print(const char* what) {
    std::printf("%s %.6f\n", what, clockSeconds(BenchClock::now()));
    std::fflush(stdout);
  }

  QPointer<MainWindow> _window;
  QPointer<QWindow> _handle;
  bool _heard = false;
  bool _hidden = false;
};

}  // namespace long_work
