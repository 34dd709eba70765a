#pragma once
// ScriptedPrompter: answers the program's modal questions from a queue and
// records every question asked, for tests. Installed for its lifetime.
//
//   ScriptedPrompter prompter;
//   prompter.queueButton(prompter_buttons::kYes);
//   prompter.queueFileName("/tmp/x/out.csv");
//   ... code under test ...
//   ASSERT_EQ(prompter.asked().size(), 2u);
//   EXPECT_EQ(prompter.asked()[0].title, "Confirm removal");
//
// A question with no queued answer of its kind gets the fallback answer (as
// if dismissed: Cancel, No or OK for boxes, nothing for file, colour and
// text dialogs, Rejected for dialogs) and is recorded with `unanswered`
// set, so a test can insist that every question was scripted. A program
// that cannot know its questions beforehand (a timing program running every
// entry of the window) sets answers of its own for them instead
// (setUnqueuedAnswers); those questions are recorded as answered.
// A queued dialog action runs on the dialog before its result is returned
// (to fill fields, then accept or reject it). The dialog is shown (offscreen)
// while the action runs, as exec would show it, and hidden afterwards.
// A queued shown-box action makes the next message box a real one, run
// modally as the program's own boxes are; the action runs inside the box's
// event loop once it shows (to look at the screen and press a button). A
// box the action leaves open is closed after it, so no test hangs on it.

#include <deque>
#include <functional>
#include <vector>

#include <QColor>
#include <QString>

class QMessageBox;

#include "core/prompter.h"

namespace telvor_test {

class ScriptedPrompter final : public Prompter {
 public:
  enum class Kind { MessageBox, OpenFile, SaveFile, Color, Text, Dialog };

  struct Question {
    Kind kind = Kind::MessageBox;
    BoxKind boxKind = BoxKind::Information;  // MessageBox only
    QString title;                           // box title, caption, dialog window title
    QString text;                            // box text, text label, file filter
    QString directory;                       // file dialogs
    int buttons = 0;                         // MessageBox only
    bool unanswered = false;
  };

  ScriptedPrompter();
  ~ScriptedPrompter() override;

  void queueButton(int button);
  void queueFileName(const QString& path);  // open or save
  void queueColor(const QColor& color);
  void queueText(bool accepted, const QString& text = QString());
  // `action` may fill the dialog and must call accept() or reject() or
  // return a result code itself: the returned value is exec's result.
  void queueDialog(std::function<int(QDialog&)> action);
  void queueShownBox(std::function<void(QMessageBox&)> action);

  // How questions with nothing queued of their kind are answered; a kind
  // left empty keeps the dismissal above.
  struct UnqueuedAnswers {
    // The button of a box, from the question (its `buttons`) and the box's
    // default button.
    std::function<int(const Question&, int defaultButton)> button;
    // The file of an open or save dialog (the question's kind says which).
    std::function<QString(const Question&)> fileName;
    std::function<QColor(const Question&)> color;
    // True with `text` set to accept a text dialog.
    std::function<bool(const Question&, QString& text)> text;
    // Runs on the shown dialog and returns exec's result.
    std::function<int(QDialog&)> dialog;
  };
  void setUnqueuedAnswers(UnqueuedAnswers answers);

  const std::vector<Question>& asked() const { return _asked; }
  // Titles (or captions) of everything asked so far, in order.
  QStringList askedTitles() const;
  bool allAnswered() const;
  void clear();

  int messageBox(QWidget* parent, BoxKind kind, const QString& title, const QString& text,
                 int buttons, int defaultButton) override;
  QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter) override;
  QColor color(QWidget* parent, const QColor& initial, const QString& title) override;
  bool text(QWidget* parent, const QString& title, const QString& label, QString& text) override;
  int exec(QDialog& dialog) override;

 private:
  std::deque<int> _buttons;
  std::deque<QString> _fileNames;
  std::deque<QColor> _colors;
  std::deque<std::pair<bool, QString>> _texts;
  std::deque<std::function<int(QDialog&)>> _dialogs;
  std::deque<std::function<void(QMessageBox&)>> _shownBoxes;
  UnqueuedAnswers _unqueued;
  std::vector<Question> _asked;
  Prompter* _previous = nullptr;
};

}  // namespace telvor_test
