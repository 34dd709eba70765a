#include "dialogs/load_progress_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

// The bar counts in thousandths: bag sizes pass what an int holds.
constexpr int kSteps = 1000;
// Events are handled at most this often during a load.
constexpr qint64 kEventIntervalMs = 30;

}  // namespace

LoadProgressDialog::LoadProgressDialog(QWidget* parent, const QString& filePath)
    : _dialog(std::make_unique<QProgressDialog>(parent)) {
  _dialog->setWindowTitle(QCoreApplication::translate("LoadProgressDialog", "Load Map"));
  _dialog->setLabelText(QCoreApplication::translate("LoadProgressDialog", "Loading %1...")
                            .arg(QFileInfo(filePath).fileName()));
  _dialog->setCancelButtonText(QCoreApplication::translate("LoadProgressDialog", "Cancel"));
  _dialog->setRange(0, kSteps);
  _dialog->setMinimumDuration(kShowAfterMs);
  // While it shows, nothing else of the program takes input: no second load
  // can start inside this one.
  _dialog->setWindowModality(Qt::ApplicationModal);
  _dialog->setAutoClose(false);
  _dialog->setAutoReset(false);
  _dialog->setValue(0);
}

LoadProgressDialog::~LoadProgressDialog() = default;

bool LoadProgressDialog::onBagLoadProgress(uint64_t done, uint64_t total) {
  // The bar moves and events are handled at most every few tens of
  // milliseconds, and at the end: a shown modal progress dialog handles
  // events at every change of its value, which would cost more than the
  // load itself.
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

bool LoadProgressDialog::wasCancelled() const {
  return _dialog->wasCanceled();
}

void LoadProgressDialog::_processEvents() {
  // Until the dialog shows, user input waits: the window only repaints.
  QCoreApplication::processEvents(_dialog->isVisible() ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
  _eventsProcessed = true;
  _sinceEvents.start();
}
