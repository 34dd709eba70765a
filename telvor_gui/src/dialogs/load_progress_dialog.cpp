#include "dialogs/load_progress_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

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
// pass, but for work other than a load a close of the dialog's window is
// held back here: the work is cancelled when it can be, and the window is
// closed once the dialog has finished.
class LoadProgressDialog::InputGate : public QObject {
 public:
  InputGate(QProgressDialog* dialog, bool holdsClose, bool cancellable)
      : _dialog(dialog),
        _window(holdsClose && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr),
        _cancellable(cancellable) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputGate() override {
    QCoreApplication::instance()->removeEventFilter(this);
    // After the handler that worked has returned, as if the user closed the
    // window then.
    if (_closeHeld && _window)
      QTimer::singleShot(0, _window, &QWidget::close);
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Close && _window && receiver == _window) {
      _closeHeld = true;
      if (_cancellable)
        _dialog->cancel();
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
  QProgressDialog* _dialog;
  QPointer<QWidget> _window;
  bool _cancellable;
  bool _closeHeld = false;
};

LoadProgressDialog::LoadProgressDialog(QWidget* parent, const QString& filePath) {
  _setUp(parent, QCoreApplication::translate("LoadProgressDialog", "Load Map"),
         QCoreApplication::translate("LoadProgressDialog", "Loading %1...")
             .arg(QFileInfo(filePath).fileName()),
         true);
  _inputGate = std::make_unique<InputGate>(_dialog.get(), false, true);
}

LoadProgressDialog::LoadProgressDialog(QWidget* parent, const QString& title, const QString& label,
                                       bool cancellable) {
  _setUp(parent, title, label, cancellable);
  _inputGate = std::make_unique<InputGate>(_dialog.get(), true, cancellable);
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
  _inputGate.reset();
  // Deleting it stops its show timer, which would otherwise still fire
  // inside the event loop of a box shown next and put the dialog over it.
  _dialog.reset();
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
