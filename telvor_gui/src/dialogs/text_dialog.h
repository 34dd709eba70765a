#pragma once
// TextDialog: a block of text in a read-only browser with one OK button,
// for reports (ROS master information, the bag page's tables and periods).
// A text that looks like markup (Qt::mightBeRichText) is shown as rich
// text, anything else as plain text, one line per line.

#include <memory>

#include <QDialog>

namespace Ui {
class TextDialog;
}

class TextDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TextDialog(QWidget* parent);
  ~TextDialog() override;

  // Shows `text` in a new dialog titled `title` (the name of the action
  // that asked for the report) over `parent`, modally through the Prompter,
  // and returns exec's result. The dialog is gone once it closes.
  static int showText(QWidget* parent, const QString& title, const QString& text);

 private:
  std::unique_ptr<Ui::TextDialog> _ui;
};
