#include "dialogs/text_dialog.h"

#include "core/prompter.h"
#include "ui_text_dialog.h"

TextDialog::TextDialog(QWidget* parent) : QDialog(parent), _ui(std::make_unique<Ui::TextDialog>()) {
  _ui->setupUi(this);
  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TextDialog::~TextDialog() = default;

int TextDialog::showText(QWidget* parent, const QString& title, const QString& text) {
  // Parented so that it centres over the caller, but deleted once closed:
  // a window that shows many reports must not keep every one of them.
  TextDialog dialog(parent);
  dialog.setWindowTitle(title);
  // setText decides between rich and plain text by Qt::mightBeRichText.
  dialog._ui->textBrowser->setText(text);
  return Prompter::instance().exec(dialog);
}
