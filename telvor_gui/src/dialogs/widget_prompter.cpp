/*
 * Answers each Prompter request with a modal Qt dialog and hands back what the user chose. The
 * calls block until the dialog closes, and a cancelled one shows in the result: an empty file
 * name, an invalid colour or false from text().
 */
#include "dialogs/widget_prompter.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

int WidgetPrompter::messageBox(QWidget* parent, BoxKind kind, const QString& title,
                               const QString& text, int buttons, int defaultButton) {
  // Zero stands for a plain Ok box; any other value is taken as a combination of
  // QMessageBox::StandardButton flags.
  const auto standardButtons =
      QMessageBox::StandardButtons(buttons == 0 ? int(QMessageBox::Ok) : buttons);
  const auto defaultStandard = QMessageBox::StandardButton(defaultButton);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (kind) {
    case BoxKind::Information:
      icon = QMessageBox::Information;
      break;
    case BoxKind::Warning:
      icon = QMessageBox::Warning;
      break;
    case BoxKind::Question:
      icon = QMessageBox::Question;
      break;
    case BoxKind::Critical:
      icon = QMessageBox::Critical;
      break;
    case BoxKind::About:
      // QMessageBox::about returns no result, so Ok is reported however the box was closed;
      // `buttons` and `defaultButton` play no part here.
      QMessageBox::about(parent, title, text);
      return QMessageBox::Ok;
  }
  // Texts name files and carry bag contents: shown as they are, never read
  // as markup (a path may hold '<').
  QMessageBox box(icon, title, text, standardButtons, parent);
  box.setTextFormat(Qt::PlainText);
  // A default that is not among the box's buttons, such as 0, leaves the choice to Qt.
  box.setDefaultButton(defaultStandard);
  return box.exec();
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

// `text` is both the initial content and the result: it is written only on acceptance, so a cancel
// keeps the caller's string. An accepted answer may be empty, which only the return value tells
// from a cancel.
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
