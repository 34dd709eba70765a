#include "dialogs/widget_prompter.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

int WidgetPrompter::messageBox(QWidget* parent, BoxKind kind, const QString& title,
                               const QString& text, int buttons, int defaultButton) {
  const auto standardButtons =
      QMessageBox::StandardButtons(buttons == 0 ? int(QMessageBox::Ok) : buttons);
  const auto defaultStandard = QMessageBox::StandardButton(defaultButton);
  switch (kind) {
    case BoxKind::Information:
      return QMessageBox::information(parent, title, text, standardButtons, defaultStandard);
    case BoxKind::Warning:
      return QMessageBox::warning(parent, title, text, standardButtons, defaultStandard);
    case BoxKind::Question:
      return QMessageBox::question(parent, title, text, standardButtons, defaultStandard);
    case BoxKind::Critical:
      return QMessageBox::critical(parent, title, text, standardButtons, defaultStandard);
    case BoxKind::About:
      QMessageBox::about(parent, title, text);
      return QMessageBox::Ok;
  }
  return QMessageBox::NoButton;
}

QString WidgetPrompter::openFileName(QWidget* parent, const QString& caption,
                                     const QString& directory, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString WidgetPrompter::saveFileName(QWidget* parent, const QString& caption,
                                     const QString& directory, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QColor WidgetPrompter::color(QWidget* parent, const QColor& initial, const QString& title) {
  return QColorDialog::getColor(initial, parent, title);
}

bool WidgetPrompter::text(QWidget* parent, const QString& title, const QString& label,
                          QString& text) {
  bool accepted = false;
  const QString answer =
      QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &accepted);
  if (accepted) {
    text = answer;
  }
  return accepted;
}

int WidgetPrompter::exec(QDialog& dialog) {
  return dialog.exec();
}
