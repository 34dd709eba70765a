#pragma once
// WidgetPrompter: the program's Prompter, asking through Qt's own message
// boxes and dialogs. Installed by the entry point for the program's life.

#include "core/prompter.h"

class WidgetPrompter final : public Prompter {
 public:
  int messageBox(QWidget* parent, BoxKind kind, const QString& title, const QString& text,
                 int buttons, int defaultButton) override;
  QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter) override;
  QColor color(QWidget* parent, const QColor& initial, const QString& title) override;
  bool text(QWidget* parent, const QString& title, const QString& label, QString& text) override;
  int exec(QDialog& dialog) override;
};
