#pragma once
// Prompter: the one door through which the program asks the user something
// modally: message boxes, file, colour and text dialogs, and running a
// dialog of its own. Code never calls QMessageBox::warning or
// QDialog::exec directly, so that tests can answer the questions from a
// script and read back what was asked.
//
// The program installs the widget implementation (WidgetPrompter) at start;
// tests install a scripted one. Before anything is installed the fallback
// writes the title and text to stderr and answers like a user who pressed
// Escape (the dialog's cancel or the box's escape button, no file, no
// colour). Installing does not take ownership.
//
// GUI thread only.

#include <QColor>
#include <QString>

class QDialog;
class QWidget;

class Prompter {
 public:
  // Message box kinds; button values are QMessageBox::StandardButton values.
  enum class BoxKind { Information, Warning, Question, Critical, About };

  virtual ~Prompter() = default;

  // A message box with the given standard buttons (an OR of
  // QMessageBox::StandardButton values; 0 means the box's OK). Returns the
  // button pressed. Box texts are shown as plain text; only the About box
  // reads rich text (its caller escapes what came from outside).
  virtual int messageBox(QWidget* parent, BoxKind kind, const QString& title, const QString& text,
                         int buttons, int defaultButton) = 0;

  // File dialogs; an empty text when cancelled.
  virtual QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                               const QString& filter) = 0;
  virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                               const QString& filter) = 0;

  // A colour dialog; an invalid colour when cancelled.
  virtual QColor color(QWidget* parent, const QColor& initial, const QString& title) = 0;

  // A one-line text input dialog. True, with `text` set, when accepted
  // (also with an empty text); false leaves `text` alone.
  virtual bool text(QWidget* parent, const QString& title, const QString& label, QString& text) = 0;

  // Runs the dialog modally (QDialog::exec) and returns its result code.
  virtual int exec(QDialog& dialog) = 0;

  // The four boxes the program uses most, through messageBox.
  void warning(QWidget* parent, const QString& title, const QString& text);
  void information(QWidget* parent, const QString& title, const QString& text);
  void about(QWidget* parent, const QString& title, const QString& text);
  // A question with Yes and No; true for Yes.
  bool askYesNo(QWidget* parent, const QString& title, const QString& text);

  // The installed prompter, or the fallback.
  static Prompter& instance();
  // Installs `prompter` (null restores the fallback); returns the previous one.
  static Prompter* install(Prompter* prompter);
};

// Standard button values (QMessageBox::StandardButton), for code that may
// not include widget headers.
namespace prompter_buttons {
constexpr int kOk = 0x00000400;
constexpr int kSave = 0x00000800;
constexpr int kYes = 0x00004000;
constexpr int kNo = 0x00010000;
constexpr int kDiscard = 0x00800000;
constexpr int kCancel = 0x00400000;
}  // namespace prompter_buttons
