#pragma once
// Cancels the progress dialog of a long work from the event loop the work
// keeps turning: once the first QProgressDialog under `root` satisfies
// `when`, its Cancel is pressed, and every value its bar takes afterwards is
// noted (a work that stops at the report it was cancelled at moves it no
// further).

#include <functional>
#include <vector>

#include <QObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

namespace telvor_test {

class ProgressCancelWatch {
 public:
  ProgressCancelWatch(QObject* root, std::function<bool(const QProgressDialog&)> when)
      : _root(root), _when(std::move(when)) {
    QObject::connect(&_timer, &QTimer::timeout, [this] { _look(); });
    _timer.start(0);
  }
  ProgressCancelWatch(const ProgressCancelWatch&) = delete;
  ProgressCancelWatch& operator=(const ProgressCancelWatch&) = delete;

  bool cancelled() const { return _cancelled; }
  const std::vector<int>& barAfterCancel() const { return _barAfterCancel; }

 private:
  void _look() {
    auto* dialog = _root->findChild<QProgressDialog*>();
    if (_cancelled || dialog == nullptr || !_when(*dialog))
      return;
    dialog->cancel();
    _cancelled = true;
    QObject::connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged,
                     [this](int value) { _barAfterCancel.push_back(value); });
  }

  QObject* _root;
  std::function<bool(const QProgressDialog&)> _when;
  QTimer _timer;
  bool _cancelled = false;
  std::vector<int> _barAfterCancel;
};

}  // namespace telvor_test
