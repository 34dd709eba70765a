#include "dialogs/load_progress_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include "dialogs/closed_during_work.h"
#include "log/logger.h"

namespace {

// The bar counts in thousandths: bag sizes pass what an int holds.
constexpr int kSteps = 1000;
// Events are handled at most this often during the work.
constexpr qint64 kEventIntervalMs = 30;

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Keeps user input away from everything but the dialog while the work
// runs, so that no menu, tool or second load starts inside it. Close events
// pass, but a close of the dialog's window or of the main window is held
// back here: the work is cancelled when it can be, the window leaves the
// screen at once where it may, and it is closed once the dialog has
// finished.
class LoadProgressDialog::InputGate : public QObject {
 public:
  InputGate(QProgressDialog* dialog, bool cancellable)
      : _dialog(dialog),
        _window(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr),
        _mainWindow(mainWindowOf(dialog)),
        _cancellable(cancellable) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputGate() override {
    QCoreApplication::instance()->removeEventFilter(this);
    // After the handler that worked has returned, as if the user closed the
    // windows then.
    for (const QPointer<QWidget>& window : _closed) {
      if (window)
        QTimer::singleShot(0, window, &QWidget::close);
    }
  }

  bool closeHeld() const { return !_closed.isEmpty(); }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Close && receiver != nullptr &&
        (receiver == _window || receiver == _mainWindow)) {
      _holdClose(static_cast<QWidget*>(receiver));
      event->ignore();
      return true;
    }
    // A platform window hands its input on to the widget under it, which is
    // judged here in turn; shortcuts go to actions, never inside the dialog.
    if (!isUserInput(event->type()) || receiver->isWindowType()) {
      return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget == nullptr || !(widget == _dialog || _dialog->isAncestorOf(widget));
  }

 private:
  // The top window the dialog belongs to (the main window); null for a
  // dialog of its own.
  static QWidget* mainWindowOf(QWidget* dialog) {
    QWidget* top = dialog;
    while (top->parentWidget() != nullptr)
      top = top->parentWidget();
    return top != dialog ? top : nullptr;
  }

  void _holdClose(QWidget* window) {
    if (!_closed.contains(window))
      _closed.append(window);
    if (_cancellable)
      _dialog->cancel();
    // The user is done with it: it goes from the screen while the work
    // ends, unless it asks something before it closes.
    const auto* asks = dynamic_cast<const ClosedDuringWork*>(window);
    if (asks == nullptr || asks->leavesScreenAtOnce())
      window->hide();
  }

  QProgressDialog* _dialog;
  QPointer<QWidget> _window;
  QPointer<QWidget> _mainWindow;
  bool _cancellable;
  QList<QPointer<QWidget>> _closed;  // the windows to close afterwards
};

LoadProgressDialog::LoadProgressDialog(QWidget* parent, const QString& filePath) {
  _setUp(parent, QCoreApplication::translate("LoadProgressDialog", "Load Map"),
         QCoreApplication::translate("LoadProgressDialog", "Loading %1...")
             .arg(QFileInfo(filePath).fileName()),
         true);
}

LoadProgressDialog::LoadProgressDialog(QWidget* parent, const QString& title, const QString& label,
                                       bool cancellable) {
  _setUp(parent, title, label, cancellable);
}

void LoadProgressDialog::_setUp(QWidget* parent, const QString& title, const QString& label,
                                bool cancellable) {
  _cancellable = cancellable;
  _dialog = std::make_unique<QProgressDialog>(parent);
  _dialog->setWindowTitle(title);
  _dialog->setLabelText(label);
  if (cancellable) {
    _dialog->setCancelButtonText(QCoreApplication::translate("LoadProgressDialog", "Cancel"));
  } else {
    _dialog->setCancelButton(nullptr);
  }
  _dialog->setRange(0, kSteps);
  _dialog->setMinimumDuration(kShowAfterMs);
  _dialog->setWindowModality(Qt::NonModal);
  _dialog->setAutoClose(false);
  _dialog->setAutoReset(false);
  _dialog->setValue(0);
  _inputGate = std::make_unique<InputGate>(_dialog.get(), cancellable);
}

LoadProgressDialog::~LoadProgressDialog() {
  finish();
}

bool LoadProgressDialog::onWorkProgress(uint64_t done, uint64_t total) {
  if (_stopAsked) {
    // A work ends at the report that was asked to stop: one that reports
    // again went on after the user cancelled it.
    ++_reportsAfterStop;
    return false;
  }
  // The bar moves and events are handled at most every few tens of
  // milliseconds, and at the end: handling events at every change of the
  // value would cost more than the work itself.
  const bool end = done >= total;
  if (_eventsProcessed && !end && _sinceEvents.elapsed() < kEventIntervalMs) {
    return _answer();
  }
  const int value = total == 0 ? kSteps : int(double(done) / double(total) * kSteps);
  if (value != _dialog->value()) {
    // setValue shows the dialog once the work looks long enough.
    _dialog->setValue(value);
  }
  _processEvents();
  return _answer();
}

void LoadProgressDialog::whileStopping() {
  // The window is repainted; nothing the user does acts on a work that is
  // ending.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool LoadProgressDialog::_answer() {
  _stopAsked = !_goesOn();
  return !_stopAsked;
}

bool LoadProgressDialog::_goesOn() const {
  // Work that cannot be cancelled runs to its end, even when the user
  // closed the dialog.
  return !_cancellable || !_dialog->wasCanceled();
}

void LoadProgressDialog::cancel() {
  if (_dialog != nullptr) {
    _dialog->cancel();
  }
}

void LoadProgressDialog::finish() {
  if (_dialog == nullptr) {
    return;
  }
  if (_reportsAfterStop > 0) {
    KIVO_LOG(kivo::kLogWarning, "%s: the work reported %llu more time(s) after it was cancelled",
             _dialog->windowTitle().toUtf8().constData(),
             static_cast<unsigned long long>(_reportsAfterStop));
  }
  _cancelled = !_goesOn();
  _closesWindow = _inputGate->closeHeld();
  _inputGate.reset();
  // Deleting it stops its show timer, which would otherwise still fire
  // inside the event loop of a box shown next and put the dialog over it.
  _dialog.reset();
}

bool LoadProgressDialog::closesWindow() const {
  return _dialog != nullptr ? _inputGate->closeHeld() : _closesWindow;
}

bool LoadProgressDialog::wasCancelled() const {
  return _dialog != nullptr ? !_goesOn() : _cancelled;
}

void LoadProgressDialog::_processEvents() {
  // Until the dialog shows, user input waits: the window only repaints.
  QCoreApplication::processEvents(_dialog->isVisible() ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
  _eventsProcessed = true;
  _sinceEvents.start();
}
