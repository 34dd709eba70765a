/*
 * Answers modal questions without a user: each override describes the question, picks an answer
 * and adds the question to _asked. An answer queued for that kind comes first, then the matching
 * function in _unqueued, and last a dismissal that marks the question as unanswered. Open and save
 * dialogs draw on one queue of file names, so the names must be queued in the order the dialogs
 * appear. Message boxes have two queues, and a shown-box action goes before a queued button.
 */
#include "support/qt/scripted_prompter.h"

#include <utility>

#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace telvor_test {
namespace {

ScriptedPrompter::Question makeQuestion(ScriptedPrompter::Kind kind, const QString& title,
                                        const QString& text = QString(),
                                        const QString& directory = QString()) {
  ScriptedPrompter::Question question;
  question.kind = kind;
  question.title = title;
  question.text = text;
  question.directory = directory;
  return question;
}

// The next queued answer, or `fallback` with the question marked as
// unanswered when none is queued.
template <class T>
T takeAnswer(std::deque<T>& queue, ScriptedPrompter::Question& question, T fallback) {
  // The mark is set on the caller's question, so callers add it to _asked only after this call; a
  // copy stored earlier would miss it.
  if (queue.empty()) {
    question.unanswered = true;
    return fallback;
  }
  T answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

int runShownBox(QWidget* parent, const QString& title, const QString& text, int buttons,
                const std::function<void(QMessageBox&)>& action) {
  QMessageBox box(QMessageBox::NoIcon, title, text,
                  QMessageBox::StandardButtons(buttons == 0 ? int(QMessageBox::Ok) : buttons),
                  parent);
  // The timer can fire only once exec turns the event loop, so the action finds the box already
  // shown. Capturing by reference works because exec keeps this function on the stack meanwhile.
  QTimer::singleShot(0, &box, [&box, &action] {
    action(box);
    if (box.isVisible()) {
      // Without this, exec would wait forever for a box the action left open; the result is then
      // 0, which is no button.
      box.done(0);
    }
  });
  return box.exec();
}

}  // namespace

ScriptedPrompter::ScriptedPrompter() : _previous(Prompter::install(this)) {}

ScriptedPrompter::~ScriptedPrompter() {
  Prompter::install(_previous);
}

void ScriptedPrompter::queueButton(int button) {
  _buttons.push_back(button);
}

void ScriptedPrompter::queueFileName(const QString& path) {
  _fileNames.push_back(path);
}

void ScriptedPrompter::queueColor(const QColor& color) {
  _colors.push_back(color);
}

void ScriptedPrompter::queueText(bool accepted, const QString& text) {
  _texts.emplace_back(accepted, text);
}

void ScriptedPrompter::queueDialog(std::function<int(QDialog&)> action) {
  _dialogs.push_back(std::move(action));
}

void ScriptedPrompter::queueShownBox(std::function<void(QMessageBox&)> action) {
  _shownBoxes.push_back(std::move(action));
}

void ScriptedPrompter::setUnqueuedAnswers(UnqueuedAnswers answers) {
  _unqueued = std::move(answers);
}

QStringList ScriptedPrompter::askedTitles() const {
  QStringList titles;
  for (const Question& question : _asked) {
    titles << question.title;
  }
  return titles;
}

// True as well when nothing was asked, so a test that expects questions should also check their
// number.
bool ScriptedPrompter::allAnswered() const {
  for (const Question& question : _asked) {
    if (question.unanswered) {
      return false;
    }
  }
  return true;
}

// The functions set by setUnqueuedAnswers stay, and so does the installation as the current
// prompter.
void ScriptedPrompter::clear() {
  _asked.clear();
  _buttons.clear();
  _fileNames.clear();
  _colors.clear();
  _texts.clear();
  _dialogs.clear();
  _shownBoxes.clear();
}

int ScriptedPrompter::messageBox(QWidget* parent, BoxKind kind, const QString& title,
                                 const QString& text, int buttons, int defaultButton) {
  Question question = makeQuestion(Kind::MessageBox, title, text);
  question.boxKind = kind;
  question.buttons = buttons;
  if (!_shownBoxes.empty()) {
    std::function<void(QMessageBox&)> action = std::move(_shownBoxes.front());
    _shownBoxes.pop_front();
    // Recorded before the box runs, so the action already finds it in asked(), and questions
    // raised meanwhile are listed after it. The action was taken off its queue first for a similar
    // reason: a box opened from within it gets the next entry.
    _asked.push_back(question);
    return runShownBox(parent, title, text, buttons, action);
  }
  if (_buttons.empty() && _unqueued.button) {
    _asked.push_back(question);
    return _unqueued.button(question, defaultButton);
  }
  // The mildest button on offer: Yes and No without Cancel give No, and a box with neither Cancel
  // nor No gives OK even if it doesn't list that button.
  const int dismissed = (buttons & prompter_buttons::kCancel) ? prompter_buttons::kCancel
                        : (buttons & prompter_buttons::kNo)   ? prompter_buttons::kNo
                                                              : prompter_buttons::kOk;
  // A queued button is returned without checking that the box offers it.
  const int answer = takeAnswer(_buttons, question, dismissed);
  _asked.push_back(question);
  return answer;
}

QString ScriptedPrompter::openFileName(QWidget*, const QString& caption, const QString& directory,
                                       const QString& filter) {
  Question question = makeQuestion(Kind::OpenFile, caption, filter, directory);
  // The function is asked only while no name is queued; with neither, the null string reads as a
  // cancelled dialog.
  const QString answer = _fileNames.empty() && _unqueued.fileName
                             ? _unqueued.fileName(question)
                             : takeAnswer(_fileNames, question, QString());
  _asked.push_back(question);
  return answer;
}

QString ScriptedPrompter::saveFileName(QWidget*, const QString& caption, const QString& directory,
                                       const QString& filter) {
  Question question = makeQuestion(Kind::SaveFile, caption, filter, directory);
  const QString answer = _fileNames.empty() && _unqueued.fileName
                             ? _unqueued.fileName(question)
                             : takeAnswer(_fileNames, question, QString());
  _asked.push_back(question);
  return answer;
}

QColor ScriptedPrompter::color(QWidget*, const QColor&, const QString& title) {
  Question question = makeQuestion(Kind::Color, title);
  // The fallback is an invalid QColor, which is also what Qt's own colour dialog returns on
  // cancel.
  const QColor answer = _colors.empty() && _unqueued.color
                            ? _unqueued.color(question)
                            : takeAnswer(_colors, question, QColor());
  _asked.push_back(question);
  return answer;
}

bool ScriptedPrompter::text(QWidget*, const QString& title, const QString& label, QString& text) {
  Question question = makeQuestion(Kind::Text, title, label);
  bool accepted = false;
  if (!_texts.empty()) {
    accepted = _texts.front().first;
    // A refused dialog leaves the caller's text as it was; the queued text is dropped with its
    // entry.
    if (accepted) {
      text = _texts.front().second;
    }
    _texts.pop_front();
  } else if (_unqueued.text) {
    accepted = _unqueued.text(question, text);
  } else {
    question.unanswered = true;
  }
  _asked.push_back(question);
  return accepted;
}

int ScriptedPrompter::exec(QDialog& dialog) {
  // The title is read before the dialog is shown, so a title set in its show event isn't recorded.
  Question question = makeQuestion(Kind::Dialog, dialog.windowTitle());
  int result = QDialog::Rejected;
  // Shown as exec would show it, so that its show event runs; closed again
  // whatever the action did, as exec returns only once it is closed.
  dialog.show();
  if (!_dialogs.empty()) {
    // Moved out and removed before it runs, so a dialog opened by the action takes the next entry
    // rather than this one.
    std::function<int(QDialog&)> action = std::move(_dialogs.front());
    _dialogs.pop_front();
    // The returned number counts, not the dialog's own result code: an action that calls accept()
    // but returns Rejected yields Rejected.
    result = action(dialog);
  } else if (_unqueued.dialog) {
    result = _unqueued.dialog(dialog);
  } else {
    question.unanswered = true;
    // Goes through the dialog's own reject handling, as pressing Escape would.
    dialog.reject();
  }
  dialog.hide();
  // Recorded only after the action, so questions asked from inside the dialog come before it in
  // asked(), unlike with shown boxes.
  _asked.push_back(question);
  return result;
}

}  // namespace telvor_test
