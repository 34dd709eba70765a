#pragma once
// LoadProgressDialog: shows how far the load of a bag has come, and lets the
// user cancel it. The dialog appears only when the load takes longer than
// about half a second; until then, and between reports, the window is kept
// repainted (events are processed at most every few tens of milliseconds,
// user input only while the dialog shows).
//
// While the load runs only the dialog takes input; the other windows of the
// program take none, except that they can be closed: the dialog is not
// modal, because a window blocked by a modal dialog never hears that the
// user closes it. The caller decides what a close means (the main window
// cancels the load and closes once it has ended).
//
// Made on the stack of the handler that loads, given to the load as its
// quor::BagLoadProgress, and finished as soon as the load returns, before
// anything else is shown. GUI thread only.

#include <QElapsedTimer>
#include <QString>
#include <memory>

#include "tools/bag_load_progress.h"

class QProgressDialog;
class QWidget;

class LoadProgressDialog : public quor::BagLoadProgress {
 public:
  // Milliseconds a load runs before the dialog shows.
  static constexpr int kShowAfterMs = 500;

  LoadProgressDialog(QWidget* parent, const QString& filePath);
  ~LoadProgressDialog() override;
  LoadProgressDialog(const LoadProgressDialog&) = delete;
  LoadProgressDialog& operator=(const LoadProgressDialog&) = delete;

  bool onBagLoadProgress(uint64_t done, uint64_t total) override;

  // The load stops at its next report, as if the user had pressed Cancel.
  void cancel();
  // Ends the dialog and its show timer: nothing of it shows afterwards, not
  // even over a message box that runs its own event loop, and every window
  // takes input again. wasCancelled keeps its answer.
  void finish();

  bool wasCancelled() const;
  // The dialog, for tests: its value runs from 0 to maximum(). Null once
  // finished.
  QProgressDialog* dialog() const { return _dialog.get(); }

 private:
  class InputGate;

  void _processEvents();

  std::unique_ptr<QProgressDialog> _dialog;
  std::unique_ptr<InputGate> _inputGate;
  QElapsedTimer _sinceEvents;
  bool _eventsProcessed = false;
  bool _cancelled = false;
};
