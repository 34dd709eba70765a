#pragma once
// The real main window with its model for the tests of its menu handlers:
// offscreen, the scripted prompter answering every question.

#include <gtest/gtest.h>

#include <QAction>
#include <QGraphicsView>
#include <QLabel>
#include <memory>

#include "core/data_center.h"
#include "dialogs/main_window.h"
#include "graphics/status_notice.h"
#include "support/qt/scripted_prompter.h"

namespace telvor_test {

struct MainWindowFixture : testing::Test {
  QAction* action(const char* name) const {
    return window->findChild<QAction*>(QString::fromLatin1(name));
  }
  QGraphicsScene* scene() const { return window->findChild<QGraphicsView*>()->scene(); }
  // The last question asked, as "title: text"; empty when none was.
  QString lastAsked() const {
    const auto& asked = prompter.asked();
    return asked.empty() ? QString() : asked.back().title + ": " + asked.back().text;
  }

  // The whole note of the status bar's last finished action; empty before
  // the first.
  QString notice() const {
    QLabel* label = statusNoticeLabel(window.get());
    return label != nullptr ? label->toolTip() : QString();
  }

  ScriptedPrompter prompter;
  DataCenter model;
  std::unique_ptr<MainWindow> window{new MainWindow(&model)};
};

}  // namespace telvor_test
