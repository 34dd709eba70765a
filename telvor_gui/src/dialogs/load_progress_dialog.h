#pragma once
// LoadProgressDialog: shows how far the load of a bag has come, and lets the
// user cancel it. The dialog appears only when the load takes longer than
// about half a second; until then, and between reports, the window is kept
// repainted (events are processed at most every few tens of milliseconds,
// user input only while the dialog shows and blocks every other window).
//
// Made on the stack of the handler that loads, given to the load as its
// quor::BagLoadProgress. GUI thread only.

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

  bool wasCancelled() const;
  // The dialog, for tests: its value runs from 0 to maximum().
  QProgressDialog* dialog() const { return _dialog.get(); }

 private:
  void _processEvents();

  std::unique_ptr<QProgressDialog> _dialog;
  QElapsedTimer _sinceEvents;
  bool _eventsProcessed = false;
};
