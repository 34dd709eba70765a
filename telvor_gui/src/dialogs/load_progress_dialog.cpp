#include "dialogs/load_progress_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QObject>
#include <QProgressDialog>

namespace {

// The bar counts in thousandths: bag sizes pass what an int holds.
constexpr int kSteps = 1000;
// Events are handled at most this often during a load.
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

// Keeps user input away from everything but the dialog while the load runs,
// so that no menu, tool or second load starts inside it. Close events pass.
class LoadProgressDialog::InputGate : public QObject {
 public:
  explicit InputGate(const QWidget* dialog) : _dialog(dialog) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    // A platform window hands its input on to the widget under it, which is
    // judged here in turn; shortcuts go to actions, never inside the dialog.
    if (!isUserInput(event->type()) || receiver->isWindowType()) {
      return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget == nullptr || !(widget == _dialog || _dialog->isAncestorOf(widget));
  }

 private:
  const QWidget* _dialog;
};

LoadProgressDialog::LoadProgressDialog(QWidget* parent, const QString& filePath)
    : _dialog(std::make_unique<QProgressDialog>(parent)) {
  _dialog->setWindowTitle(QCoreApplication::translate("LoadProgressDialog", "Load Map"));
  _dialog->setLabelText(QCoreApplication::translate("LoadProgressDialog", "Loading %1...")
                            .arg(QFileInfo(filePath).fileName()));
  _dialog->setCancelButtonText(QCoreApplication::translate("LoadProgressDialog", "Cancel"));
  _dialog->setRange(0, kSteps);
  _dialog->setMinimumDuration(kShowAfterMs);
  _dialog->setWindowModality(Qt::NonModal);
  _dialog->setAutoClose(false);
  _dialog->setAutoReset(false);
  _dialog->setValue(0);
  _inputGate = std::make_unique<InputGate>(_dialog.get());
}

LoadProgressDialog::~LoadProgressDialog() {
  finish();
}

bool LoadProgressDialog::onBagLoadProgress(uint64_t done, uint64_t total) {
  // The bar moves and events are handled at most every few tens of
  // milliseconds, and at the end: handling events at every change of the
  // value would cost more than the load itself.
  const bool end = done >= total;
  if (_eventsProcessed && !end && _sinceEvents.elapsed() < kEventIntervalMs) {
    return !_dialog->wasCanceled();
  }
  const int value = total == 0 ? kSteps : int(double(done) / double(total) * kSteps);
  if (value != _dialog->value()) {
    // setValue shows the dialog once the load looks long enough.
    _dialog->setValue(value);
  }
  _processEvents();
  return !_dialog->wasCanceled();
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
  _cancelled = _dialog->wasCanceled();
  _inputGate.reset();
  // Deleting it stops its show timer, which would otherwise still fire
  // inside the event loop of a box shown next and put the dialog over it.
  _dialog.reset();
}

bool LoadProgressDialog::wasCancelled() const {
  return _dialog != nullptr ? _dialog->wasCanceled() : _cancelled;
}

void LoadProgressDialog::_processEvents() {
  // Until the dialog shows, user input waits: the window only repaints.
  QCoreApplication::processEvents(_dialog->isVisible() ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
  _eventsProcessed = true;
  _sinceEvents.start();
}
