#pragma once
// One measuring process of a sweep of the window's entries: the real main
// window on the offscreen platform with every tool-box page in it and every
// layer of the tool bar shown, a bag loaded through it, and then, one after
// another, each measured on its own:
//   "load"          the load itself, from the window's idea of the file to
//                   its first frame painted (first process of a bag only);
//   "step: PAGE"    the step to the frame of the large message (the Bag
//                   page's "Go to next" from the frame before) with each
//                   page of the tool box in front, and for a bag whose
//                   message the Lidar page steps to, that page's own step;
//   each entry the window offers (window_entries.h), found by walking the
//                   window after the steps, again whenever what it offers
//                   changed (a robot added, a route listed), and the menus
//                   of a widget again after one of their entries ran; an
//                   entry found later runs next, entries that take away
//                   what others act on ("Remove...", "Clear") after the
//                   rest. Two of those may take away the same thing (the
//                   map view's "Remove secondary start" and the pose row's
//                   "Clear"): one no longer offered has the entry that
//                   brought it run again, unmeasured, and is then measured.
// Each row times the entry from its click until the map view has painted
// and the window answers (a timer queued once the click returned has
// fired), with the longest gap between the map view's paints meanwhile (it
// is asked to repaint every 20 ms, as long_work_bench.cpp does), the
// process's own processor time, its resident memory before, the peak during
// the row (the high-water mark reset before it) and what it holds once the
// window settled after it.
//
// Around each entry: its page in front; a checkable entry is measured as it
// is turned on (turned off first when it was on, turned off again after
// when it was off); whatever it asked is answered as a user answers
// (userAnswers), and noted with the files it wrote (then deleted), the
// status bar's message, what it put on the clipboard (then cleared) and the
// windows it left open (then closed). The window is then brought back to
// the frame of the large message, its map view's zoom and place, and the
// Bag page in front. An entry that ends the session (the window closed) or
// replaces the bag ends the process after its row.
//
// The process talks to its driver in lines on its standard output:
//   entry TAB id TAB place TAB text TAB enabled     an entry found
//   begin TAB id                                   a row starts
//   row TAB id TAB place TAB text TAB figures... TAB base TAB notes
//   skip TAB id TAB why                            not run (disabled, gone)
//   ended TAB id                                   it ended the session
//   walked TAB seconds                             the entries found again
//   done                                           every entry ran
// and reads a work list: lines "done TAB id" (rows already measured, or
// given up) and "last TAB id" (entries known to end the session: run after
// the others). Header only: it needs the dialogs, which only the dialogs'
// benchmarks link.

#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBox>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/data_center.h"
#include "core/frame_player.h"
#include "dialogs/main_window.h"
#include "support/process_memory.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/view_step_bench.h"
#include "support/qt/window_actions.h"
#include "support/qt/window_bench.h"
#include "support/qt/window_entries.h"

namespace telvor_test {
namespace sweep {

// The figures of one row.
struct RowFigures {
  double seconds = 0;     // until painted and answering
  double answer = 0;      // until a timer queued once the click returned fired
  double paintGap = 0;    // the longest time without a paint of the map view
  double cpuSeconds = 0;  // the process's own processor time (user and system)
  double before = 0;      // resident before
  double peak = 0;        // the high-water mark during the row
  double after = 0;       // resident once settled after it
  bool painted = true;
  // What the window held before the row's own work: the resident memory
  // once the bag was loaded and stepped to its message (before the row, for
  // the load and the steps). Targets count the row's own growth over it, as
  // if the row had run first in its process.
  double base = 0;
};

// The row ids of the steps that are not entries of the window.
inline const char* const kLoadRow = "load";
inline QString stepRow(const QString& page) {
  return "step: " + page;
}
inline const char* const kLidarStepRow = "step: Lidar page's own";

// A text on one protocol line: no tabs, no line ends.
inline std::string lineField(const QString& text) {
  QString field = text;
  field.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
  return field.toStdString();
}

inline double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// What a process is asked to do beyond the walk.
struct WorkList {
  std::set<std::string> done;
  std::set<std::string> last;
  // When not empty, only the entries whose id or text holds one of these run.
  std::vector<std::string> only;

  bool chosen(const std::string& id, const QString& text) const {
    if (only.empty())
      return true;
    for (const std::string& word : only)
      if (id.find(word) != std::string::npos || text.contains(QString::fromStdString(word)))
        return true;
    return false;
  }

  static WorkList read(const std::string& path) {
    WorkList list;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
      const size_t tab = line.find('\t');
      if (tab == std::string::npos)
        continue;
      const std::string kind = line.substr(0, tab);
      if (kind == "only")
        list.only.push_back(line.substr(tab + 1));
      else
        (kind == "done" ? list.done : list.last).insert(line.substr(tab + 1));
    }
    return list;
  }
};

class WindowSweep {
 public:
  struct Setup {
    std::string bag;
    bool lidarStep = false;     // the Lidar page steps to the message too
    double quietSeconds = 0.3;  // how long the window must be quiet to have settled
    double patienceSeconds = 600;
  };

  WindowSweep(MainWindow& window, DataCenter& model, ScriptedPrompter& prompter, Setup setup,
              WorkList work)
      : _window(window),
        _model(model),
        _prompter(prompter),
        _setup(std::move(setup)),
        _work(std::move(work)),
        _toolBox(window.findChild<QToolBox*>("toolBox")),
        _view(window.findChild<QGraphicsView*>()) {}

  // The whole process; its exit code.
  int run() {
    const QString route = workFile("route.geojson");
    _writeRoute(route);
    _prompter.setUnqueuedAnswers(userAnswers(QString::fromStdString(_setup.bag), route));
    if (_toolBox == nullptr || _view == nullptr || !_loadAndStep())
      return 1;
    _walk([this] { return findWindowEntries(_window); });
    // The order may change as entries are found again: the next one is the
    // first not yet run.
    std::set<std::string> run;
    for (;;) {
      const auto next = std::find_if(_order.begin(), _order.end(), [&](const std::string& id) {
        return _work.done.count(id) == 0 && run.count(id) == 0 &&
               _work.chosen(id, _entries.at(id).text);
      });
      if (next == _order.end())
        break;
      const std::string id = *next;
      run.insert(id);
      _current = id;
      const WindowEntry entry = _entries.at(id);
      if (!_runEntry(entry))
        return 0;
      // A context menu's entry may change what its menu offers ("Set
      // secondary start" brings "Remove secondary start") without a new
      // widget; anything else that changes what the window offers changes
      // its fingerprint.
      QWidget* menuWidget = entry.target.widget.data();
      if (windowEntryFingerprint(_window) != _fingerprint)
        _walk([this] { return findWindowEntries(_window); });
      else if (entry.kind == WindowEntry::Kind::MenuEntry && menuWidget != nullptr)
        _walk([this, menuWidget] { return findContextMenuEntries(_window, *menuWidget); });
    }
    _say("done\n");
    return 0;
  }

 private:
  // ---- The bag and the frame of its large message ----

  bool _loadAndStep() {
    _bagPage = toolBoxPage(_window, "Bag");
    _lidarPage = toolBoxPage(_window, "Lidar");
    if (_bagPage == nullptr)
      return false;
    const bool measureLoad = _work.done.count(kLoadRow) == 0;
    if (measureLoad)
      _begin(kLoadRow);
    RowFigures load;
    FirstFrame first;
    const double cpu = processorSeconds();
    load.before = double(residentBytes());
    view_step::resetResidentHighWater();
    const BenchClock::time_point start = BenchClock::now();
    if (!loadToFirstFrame(_window, _model, _setup.bag, &first)) {
      std::printf("the window did not load %s\n", _setup.bag.c_str());
      return false;
    }
    load.seconds = secondsSince(start);
    load.painted = first.painted;
    load.cpuSeconds = processorSeconds() - cpu;
    load.peak = double(residentHighWaterBytes());
    settleWindow(_setup.quietSeconds);
    load.after = double(residentBytes());
    if (measureLoad)
      _row(kLoadRow, "bag", "load", load, first.painted ? "" : "not painted within 5 minutes");
    _loadedBag = _model.bagMaps.get();
    _frameBefore = _model.currentNaviFrameIndex;
    _lidarFrameBefore = _model.currentLidarFrameIndex;

    for (int i = 0; i < _toolBox->count(); ++i) {
      const QString page = _toolBox->itemText(i);
      _stepToMessage(stepRow(page), page, _bagPage, "goToNextFrameButton", true);
    }
    _target.naviFrame = _model.currentNaviFrameIndex;
    if (_setup.lidarStep && _lidarPage != nullptr)
      _stepToMessage(kLidarStepRow, "Lidar", _lidarPage, "goToNextButton", false);
    _target.lidarFrame = _model.currentLidarFrameIndex;
    _target.transform = _view->transform();
    _target.scroll = _scroll();
    _setPage(_bagPage);
    settleWindow(_setup.quietSeconds);
    _base = double(residentBytes());
    return true;
  }

  // From the frame before, `button` of `page` with the page titled
  // `inFront` in front: measured unless done, and done once in any case.
  void _stepToMessage(const QString& row, const QString& inFront, QWidget* page, const char* button,
                      bool naviFrames) {
    const bool measure = _work.done.count(row.toStdString()) == 0;
    const bool stepped = naviFrames ? _model.currentNaviFrameIndex != _frameBefore
                                    : _model.currentLidarFrameIndex != _lidarFrameBefore;
    if (!measure && stepped)
      return;
    if (naviFrames)
      _goToFrame(_bagPage, "frameIndexEdit", "goToFrameButton", _frameBefore);
    else
      _goToFrame(_lidarPage, "indexEdit", "goToButton", _lidarFrameBefore);
    _setPage(toolBoxPage(_window, inFront));
    settleWindow(_setup.quietSeconds);
    auto* target = page->findChild<QAbstractButton*>(button);
    if (!measure) {
      if (target != nullptr)
        target->click();
      settleWindow(_setup.quietSeconds);
      return;
    }
    _begin(row.toStdString());
    bool clicked = false;
    const RowFigures figures = _measure([&] {
      clicked = target != nullptr && target->isEnabled();
      if (clicked)
        target->click();
      return clicked;
    });
    _row(row.toStdString(), inFront + " page in front",
         QString("\"Go to next\" (%1) from the frame before").arg(button), figures,
         clicked ? _rowNotes() : "the step's button is disabled");
    _cleanUp();
  }

  void _goToFrame(QWidget* page, const char* edit, const char* button, int index) {
    auto* field = page != nullptr ? page->findChild<QLineEdit*>(edit) : nullptr;
    auto* go = page != nullptr ? page->findChild<QAbstractButton*>(button) : nullptr;
    if (field == nullptr || go == nullptr || index < 0)
      return;
    field->setText(QString::number(index + 1));
    go->click();
  }

  // ---- Entries ----

  // Finds the entries again: new ones run next (after the entry that
  // brought them), entries that take away what others act on ("Remove",
  // "Clear") after the rest, and entries known to end the session last.
  void _walk(const std::function<std::vector<WindowEntry>()>& find) {
    const BenchClock::time_point start = BenchClock::now();
    const std::vector<WindowEntry> found = find();
    auto next = std::find(_order.begin(), _order.end(), _current);
    next = next == _order.end() ? _order.end() : next + 1;
    for (const WindowEntry& entry : found) {
      const std::string id = entry.id.toStdString();
      if (_entries.count(id) == 0) {
        next = _order.insert(next, id) + 1;
        if (!_current.empty())
          _broughtBy[id] = _current;
        std::printf("entry\t%s\t%s\t%s\t%d\n", id.c_str(), lineField(entry.place).c_str(),
                    lineField(entry.text).c_str(), entry.enabled ? 1 : 0);
      }
      _entries[id] = entry;
    }
    std::stable_sort(
        _order.begin(), _order.end(),
        [this](const std::string& a, const std::string& b) { return _rank(a) < _rank(b); });
    std::printf("walked\t%.3f\n", secondsSince(start));
    std::fflush(stdout);
    _fingerprint = windowEntryFingerprint(_window);
  }

  int _rank(const std::string& id) const {
    if (_work.last.count(id) != 0)
      return 2;
    const QString text = _entries.at(id).text.section(" > ", -1);
    for (const char* word : {"Remove", "Clear", "Delete"})
      if (text.startsWith(word, Qt::CaseInsensitive))
        return 1;
    return 0;
  }

  // False when the entry ended the session.
  bool _runEntry(const WindowEntry& entry) {
    const std::string id = entry.id.toStdString();
    _begin(id);
    _setPage(_pageOf(entry));
    QString why;
    const QString bringer = _bringBack(entry);
    if (!windowEntryOffered(entry, &why)) {
      std::printf("skip\t%s\t%s\n", id.c_str(), lineField(why).c_str());
      std::fflush(stdout);
      _restore();
      return true;
    }
    const bool turnOn = entry.checkable && entry.kind != WindowEntry::Kind::MenuEntry;
    const bool wasOn = turnOn && _isChecked(entry);
    if (wasOn)
      runWindowEntry(entry);
    if (wasOn || _pageChanged)
      settleWindow(_setup.quietSeconds);
    bool ran = false;
    const RowFigures figures = _measure([&] {
      ran = runWindowEntry(entry, &why);
      return ran;
    });
    QString notes = ran ? _rowNotes() : "not run: " + why;
    if (entry.kind == WindowEntry::Kind::MenuEntry)
      notes = "at " + entry.target.label + (notes.isEmpty() ? "" : "; " + notes);
    if (turnOn)
      notes = "turned on" + QString(notes.isEmpty() ? "" : "; ") + notes;
    if (!bringer.isEmpty())
      notes = "after \"" + bringer + "\" again" + QString(notes.isEmpty() ? "" : "; ") + notes;
    _row(id, entry.place, entry.text, figures, notes);
    if (_sessionEnded()) {
      _say("ended\t" + id + "\n");
      return false;
    }
    if (turnOn && !wasOn && _isChecked(entry))
      runWindowEntry(entry);
    _cleanUp();
    _restore();
    return true;
  }

  // An entry that takes something away, no longer offered because another
  // took the same thing away first: the entry that brought it runs again,
  // unmeasured. Its text when it ran, else empty.
  QString _bringBack(const WindowEntry& entry) {
    const std::string id = entry.id.toStdString();
    const auto brought = _broughtBy.find(id);
    if (_rank(id) != 1 || windowEntryOffered(entry) || brought == _broughtBy.end() ||
        _entries.count(brought->second) == 0 || _rank(brought->second) != 0)
      return QString();
    const WindowEntry& bringer = _entries.at(brought->second);
    _setPage(_pageOf(bringer));
    const bool ran = runWindowEntry(bringer);
    settleWindow(_setup.quietSeconds);
    _cleanUp();
    _restore();
    _setPage(_pageOf(entry));
    return ran ? bringer.place + " > " + bringer.text : QString();
  }

  // The tool-box page an entry runs with in front: its own, else the Bag page.
  QWidget* _pageOf(const WindowEntry& entry) {
    return entry.page.isEmpty() ? _bagPage : toolBoxPage(_window, entry.page);
  }

  bool _isChecked(const WindowEntry& entry) const {
    if (entry.kind == WindowEntry::Kind::Action)
      return entry.action != nullptr && entry.action->isChecked();
    return entry.button != nullptr && entry.button->isChecked();
  }

  bool _sessionEnded() const { return !_window.isVisible() || _model.bagMaps.get() != _loadedBag; }

  // ---- Measuring ----

  RowFigures _measure(const std::function<bool()>& act) {
    RowFigures r;
    _prompter.clear();
    _filesBefore = _files();
    _statusBefore = _window.statusBar()->currentMessage();
    QWidget* viewport = mapViewport(_window);
    r.before = double(residentBytes());
    view_step::resetResidentHighWater();
    PaintGapWatch gaps(viewport);
    PaintWatch paint(viewport);
    const double cpu = processorSeconds();
    const BenchClock::time_point start = BenchClock::now();
    gaps.start();
    if (act()) {
      viewport->update();
      r.answer = _waitForAnswer(paint, start);
      r.painted = paint.painted();
    }
    r.paintGap = gaps.stop();
    r.seconds = secondsSince(start);
    r.cpuSeconds = processorSeconds() - cpu;
    r.peak = double(residentHighWaterBytes());
    settleWindow(_setup.quietSeconds);
    r.after = double(residentBytes());
    return r;
  }

  // As view_step::waitForAnswer, but a window the entry closed is not
  // waited for to paint.
  double _waitForAnswer(const PaintWatch& paint, BenchClock::time_point start) {
    bool answered = false;
    double answerSeconds = 0;
    QTimer::singleShot(0, [&] {
      answered = true;
      answerSeconds = secondsSince(start);
    });
    while ((!answered || (!paint.painted() && _window.isVisible())) &&
           secondsSince(start) < _setup.patienceSeconds)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    return answerSeconds;
  }

  QStringList _files() const { return QDir::current().entryList(QDir::Files, QDir::Name); }

  // What the row's entry asked, wrote, said and left.
  QString _rowNotes() {
    QStringList notes;
    for (const ScriptedPrompter::Question& question : _prompter.asked()) {
      QString text = question.text.simplified();
      if (text.size() > 120)
        text = text.left(120) + "...";
      notes << QString("asked \"%1\"%2").arg(question.title, text.isEmpty() ? "" : ": " + text);
    }
    const QString status = _window.statusBar()->currentMessage().simplified();
    if (!status.isEmpty() && status != _statusBefore.simplified())
      notes << "status bar: " + status.left(160);
    for (const QString& name : _files()) {
      if (_filesBefore.contains(name))
        continue;
      notes << QString("wrote %1 (%2 MB)")
                   .arg(name)
                   .arg(megabytes(uint64_t(QFileInfo(name).size())), 0, 'f', 1);
    }
    if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
      const qsizetype bytes = data->data(QStringLiteral("text/plain")).size();
      if (bytes > 0)
        notes << QString("clipboard holds %1 bytes of text").arg(bytes);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top != &_window && top->isVisible() && qobject_cast<QMenu*>(top) == nullptr)
        notes << QString("left \"%1\" open").arg(top->windowTitle());
    }
    return notes.join("; ");
  }

  // ---- Between rows ----

  // What the row left that would weigh on the rows after it.
  void _cleanUp() {
    for (const QString& name : _files()) {
      if (!_filesBefore.contains(name))
        QFile::remove(name);
    }
    QApplication::clipboard()->clear();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top != &_window && top->isVisible())
        top->close();
    }
  }

  // The frame of the large message, the map view as it was, the Bag page.
  void _restore() {
    bool changed = false;
    if (_model.framePlayer != nullptr && _model.framePlayer->playing()) {
      _model.framePlayer->stop();
      changed = true;
    }
    if (_model.currentNaviFrameIndex != _target.naviFrame) {
      _goToFrame(_bagPage, "frameIndexEdit", "goToFrameButton", _target.naviFrame);
      changed = true;
    }
    if (_model.currentLidarFrameIndex != _target.lidarFrame) {
      _goToFrame(_lidarPage, "indexEdit", "goToButton", _target.lidarFrame);
      changed = true;
    }
    if (_view->transform() != _target.transform || _scroll() != _target.scroll) {
      _view->setTransform(_target.transform);
      _view->horizontalScrollBar()->setValue(_target.scroll.x());
      _view->verticalScrollBar()->setValue(_target.scroll.y());
    }
    _setPage(_bagPage);
    if (changed)
      settleWindow(_setup.quietSeconds);
  }

  QPoint _scroll() const {
    return QPoint(_view->horizontalScrollBar()->value(), _view->verticalScrollBar()->value());
  }

  void _setPage(QWidget* page) {
    _pageChanged = page != nullptr && _toolBox->currentWidget() != page;
    if (_pageChanged)
      _toolBox->setCurrentWidget(page);
  }

  void _writeRoute(const QString& path) const {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
      file.write(R"({"type":"Feature","geometry":{"type":"LineString",)"
                 R"("coordinates":[[-8,-8],[-4,-8],[0,-4],[4,0],[8,8]]}})");
  }

  // ---- Lines to the driver ----

  void _say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }

  void _begin(const std::string& id) { _say("begin\t" + id + "\n"); }

  void _row(const std::string& id, const QString& place, const QString& text, const RowFigures& r,
            const QString& notes) {
    std::printf("row\t%s\t%s\t%s\t%.6f\t%.6f\t%.6f\t%.6f\t%.0f\t%.0f\t%.0f\t%d\t%.0f\t%s\n",
                id.c_str(), lineField(place).c_str(), lineField(text).c_str(), r.seconds, r.answer,
                r.paintGap, r.cpuSeconds, r.before, r.peak, r.after, r.painted ? 1 : 0,
                _base > 0 ? _base : r.before, lineField(notes).c_str());
    std::fflush(stdout);
  }

  struct Target {
    int naviFrame = -1;
    int lidarFrame = -1;
    QTransform transform;
    QPoint scroll;
  };

  MainWindow& _window;
  DataCenter& _model;
  ScriptedPrompter& _prompter;
  Setup _setup;
  WorkList _work;
  QToolBox* _toolBox;
  QGraphicsView* _view;
  QWidget* _bagPage = nullptr;
  QWidget* _lidarPage = nullptr;
  const void* _loadedBag = nullptr;
  double _base = 0;  // resident once loaded and stepped; 0 before
  int _frameBefore = -1;
  int _lidarFrameBefore = -1;
  Target _target;
  std::map<std::string, WindowEntry> _entries;
  std::vector<std::string> _order;
  std::string _current;
  // The entry that ran just before an entry was first found.
  std::map<std::string, std::string> _broughtBy;
  QString _fingerprint;
  bool _pageChanged = false;
  QStringList _filesBefore;
  QString _statusBefore;
};

}  // namespace sweep
}  // namespace telvor_test
