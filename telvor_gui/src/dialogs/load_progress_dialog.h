#pragma once
// LoadProgressDialog: shows how far the load of a bag, or another long work
// of the window (a dump, a snapshot, an export, a tool on a whole map), has
// come, and lets the user cancel it where stopping loses nothing. The
// dialog appears only when the work takes longer than about half a second;
// until then, and between reports, the window is kept repainted (events
// are processed at most every few tens of milliseconds, user input only
// while the dialog shows).
//
// While the work runs only the dialog takes input; the other windows of the
// program take none, except that they can be closed: the dialog is not
// modal, because a window blocked by a modal dialog never hears that the
// user closes it. A close of the dialog's window, or of the program's main
// window, is held back: the work is cancelled when it can be, the window
// leaves the screen at once (unless it says it must ask something first,
// closed_during_work.h), and it is closed once the work has returned.
//
// Made on the stack of the handler that works, given to the work as its
// kivo::WorkProgress, and finished as soon as the work returns, before
// anything else is shown. A work ends at the report it was told to stop at;
// reports that still come after it are answered false at once, and counted:
// finish() logs a warning naming the dialog when there were any. GUI thread
// only.

#include <QElapsedTimer>
#include <QString>
#include <memory>

#include "progress/work_progress.h"

class QProgressDialog;
class QWidget;

class LoadProgressDialog : public kivo::WorkProgress {
 public:
  // Milliseconds a work runs before the dialog shows.
  static constexpr int kShowAfterMs = 500;

  // The load of the bag at `filePath`.
  LoadProgressDialog(QWidget* parent, const QString& filePath);
  // Other work: `title` is the dialog's window title, `label` the line
  // above its bar. Without `cancellable` it offers no Cancel (work that
  // cannot stop without loss) and the work runs to its end.
  LoadProgressDialog(QWidget* parent, const QString& title, const QString& label, bool cancellable);
  ~LoadProgressDialog() override;
  LoadProgressDialog(const LoadProgressDialog&) = delete;
  LoadProgressDialog& operator=(const LoadProgressDialog&) = delete;

  bool onWorkProgress(uint64_t done, uint64_t total) override;
  void whileStopping() override;

  // The work stops at its next report, as if the user had pressed Cancel.
  void cancel();
  // Ends the dialog and its show timer: nothing of it shows afterwards, not
  // even over a message box that runs its own event loop, and every window
  // takes input again. wasCancelled keeps its answer.
  void finish();

  bool wasCancelled() const;
  // Whether a window was closed while the work ran: it closes once the
  // handler that worked has returned, and the handler should do no more
  // than it must on its way out.
  bool closesWindow() const;
  // The dialog, for tests: its value runs from 0 to maximum(). Null once
  // finished.
  QProgressDialog* dialog() const { return _dialog.get(); }

 private:
  class InputGate;

  void _setUp(QWidget* parent, const QString& title, const QString& label, bool cancellable);
  void _processEvents();
  bool _goesOn() const;
  // What a report answers: false once the work is to stop.
  bool _answer();

  std::unique_ptr<QProgressDialog> _dialog;
  std::unique_ptr<InputGate> _inputGate;
  QElapsedTimer _sinceEvents;
  bool _eventsProcessed = false;
  bool _cancelled = false;
  bool _closesWindow = false;
  bool _cancellable = true;
  bool _stopAsked = false;
  uint64_t _reportsAfterStop = 0;
};
