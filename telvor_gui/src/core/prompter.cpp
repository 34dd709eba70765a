/*
 * Sends modal questions to the installed prompter or, while the pointer is null, to a fallback
 * that asks nobody and answers at once. The convenience boxes are not virtual: they build a
 * messageBox call, so whatever an implementation does in messageBox covers them as well.
 */
#include "core/prompter.h"

#include <cstdio>

namespace {

// Used until the program or a test installs its own: nobody to ask, so
// every question is answered as if it had been dismissed.
class FallbackPrompter final : public Prompter {
 public:
  int messageBox(QWidget*, BoxKind, const QString& title, const QString& text, int buttons,
                 int) override {
    // The temporary byte arrays live until the end of this statement, so both pointers stay valid
    // while fprintf reads them.
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    // Cancel is tested before No: a box with Yes, No and Cancel answers Cancel, one with Yes and
    // No answers No.
    if (buttons & prompter_buttons::kCancel) {
      return prompter_buttons::kCancel;
    }
    if (buttons & prompter_buttons::kNo) {
      return prompter_buttons::kNo;
    }
    return prompter_buttons::kOk;
  }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return QString();
  }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return QString();
  }
  QColor color(QWidget*, const QColor&, const QString&) override { return QColor(); }
  bool text(QWidget*, const QString&, const QString&, QString&) override { return false; }
  int exec(QDialog&) override { return 0; }  // QDialog::Rejected
};

FallbackPrompter gFallback;
Prompter* gInstalled = nullptr;

}  // namespace

void Prompter::warning(QWidget* parent, const QString& title, const QString& text) {
  messageBox(parent, BoxKind::Warning, title, text, prompter_buttons::kOk, prompter_buttons::kOk);
}

void Prompter::information(QWidget* parent, const QString& title, const QString& text) {
  messageBox(parent, BoxKind::Information, title, text, prompter_buttons::kOk,
             prompter_buttons::kOk);
}

void Prompter::about(QWidget* parent, const QString& title, const QString& text) {
  messageBox(parent, BoxKind::About, title, text, prompter_buttons::kOk, prompter_buttons::kOk);
}

bool Prompter::askYesNo(QWidget* parent, const QString& title, const QString& text) {
  const int answer =
      messageBox(parent, BoxKind::Question, title, text,
                 prompter_buttons::kYes | prompter_buttons::kNo, prompter_buttons::kNo);
  // An answer other than Yes counts as no, so a dismissed box never confirms anything.
  return answer == prompter_buttons::kYes;
}

Prompter& Prompter::instance() {
  return gInstalled ? *gInstalled : gFallback;
}

Prompter* Prompter::install(Prompter* prompter) {
  Prompter* previous = gInstalled;
  gInstalled = prompter;
  return previous;
}
