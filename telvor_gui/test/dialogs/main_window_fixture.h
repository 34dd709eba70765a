#pragma once
// The real main window with its model for the tests of its menu handlers
// and of the pages inside it: offscreen, the scripted prompter answering
// every question.

#include <gtest/gtest.h>

#include <QAction>
#include <QGraphicsView>
#include <QLabel>
#include <QProgressDialog>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/data_center.h"
#include "core/settings_file.h"
#include "dialogs/main_window.h"
#include "graphics/status_notice.h"
#include "support/qt/scripted_prompter.h"

namespace telvor_test {

// Settings written before the model reads them when it is made.
//
// Nothing: the model reads the settings file as it finds it.
struct NoSettingsWritten {};
// Every page in the tool box.
struct EveryPageShown {
  EveryPageShown() {
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    settings.setValue("display/hiddenToolBoxPages", QStringList());
  }
};

template <class SettingsWriter>
struct MainWindowFixtureWith : testing::Test {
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
  // the first and once it has gone.
  QString notice() const {
    QLabel* label = statusNoticeLabel(window.get());
    return label != nullptr ? label->toolTip() : QString();
  }

  // Runs `step` on the progress dialog of the next bag load as soon as the
  // load lets events through.
  void onProgressDialog(std::function<void(QProgressDialog*)> step) {
    QTimer::singleShot(0, window.get(), [this, step] {
      QProgressDialog* dialog = window->findChild<QProgressDialog*>();
      ASSERT_NE(dialog, nullptr) << "no load is running";
      step(dialog);
    });
  }

  SettingsWriter settingsWritten;
  ScriptedPrompter prompter;
  DataCenter model;
  std::unique_ptr<MainWindow> window{new MainWindow(&model)};
};

using MainWindowFixture = MainWindowFixtureWith<NoSettingsWritten>;

}  // namespace telvor_test
