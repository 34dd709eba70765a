#pragma once
// ClosedDuringWork: a window that says whether, closed while a work shows
// its progress (load_progress_dialog.h), it may leave the screen at once.
// The work is cancelled and the window closes once it has ended either way;
// a window that asks something before it closes (the main window with
// unsaved fog marks) stays on screen until it asks. A window that is not
// one leaves the screen at once.

class ClosedDuringWork {
 public:
  virtual bool leavesScreenAtOnce() const = 0;

 protected:
  ~ClosedDuringWork() = default;
};
