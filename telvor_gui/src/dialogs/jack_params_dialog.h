#pragma once
// JackParamsDialog: edits a copy of the jack's width, length and offset to
// the robot (metres, three decimals; width 0 to 1, length 0 to 2, offset
// -1 to 1). Values outside a range are shown and kept clamped to it; a
// value that is not finite is shown as the field's start value. Ok stores
// the fields into the copy before exec returns; the caller reads it then.

#include <memory>

#include <QDialog>

#include "core/jack_params.h"

namespace Ui {
class JackParamsDialog;
}

class JackParamsDialog : public QDialog {
  Q_OBJECT

 public:
  JackParamsDialog(const JackParams& params, QWidget* parent);
  ~JackParamsDialog() override;

  const JackParams& jackParams() const { return _params; }

 public slots:
  void onAccepted();

 private:
  JackParams _params;
  std::unique_ptr<Ui::JackParamsDialog> _ui;
};
