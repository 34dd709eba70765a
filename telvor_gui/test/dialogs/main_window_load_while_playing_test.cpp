// A bag load started while the frames play stops the playing before the
// load lets the first event through: the player would otherwise step the
// bag being replaced while the new one loads, and go on playing it after a
// load that did not complete.

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "core/frame_player.h"
#include "dialogs/main_window_fixture.h"
#include "pages/bag_page.h"
#include "support/robot_recording.h"
#include "support/static_map_files.h"

namespace {

struct MainWindowLoadWhilePlaying : telvor_test::MainWindowFixture {
  // From the first frame; the play button toggles, so a player left
  // playing by an earlier step is stopped first.
  void play() {
    model.framePlayer->stop();
    model.setCurrentNaviFrameIndex(0);
    window->findChild<BagPage*>()
        ->findChild<QToolButton*>(QStringLiteral("framePlayButton"))
        ->click();
  }
};

TEST_F(MainWindowLoadWhilePlaying, LoadStopsThePlayingBeforeItRuns) {
  for (const char* name : {"first.bag", "second.bag"}) {
    telvor_test::writeRobotRecording(name, telvor_test::BagCompression::Lz4,
                                     telvor_test::smallRecordingOptions(20.0));
  }
  const std::string whole = telvor_test::readTextFile("second.bag");
  telvor_test::writeTextFile("cut.bag", whole.substr(0, whole.size() / 2));
  window->loadFile("first.bag");
  ASSERT_TRUE(model.bagMaps);

  struct Load {
    const char* what;
    const char* file;
    bool cancel;        // from the progress dialog, at the load's first events
    bool letsEventsIn;  // reports progress before it ends
  };
  const Load loads[] = {
      {"a load that completes", "second.bag", false, true},
      {"a load that is cancelled", "first.bag", true, true},
      {"a load that fails", "cut.bag", false, false},
  };
  for (const Load& load : loads) {
    SCOPED_TRACE(load.what);
    play();
    ASSERT_TRUE(model.framePlayer->playing());
    std::vector<bool> playingDuringLoad;
    bool cancelled = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      playingDuringLoad.push_back(model.framePlayer->playing());
      QProgressDialog* dialog = window->findChild<QProgressDialog*>();
      if (load.cancel && dialog != nullptr) {
        dialog->cancel();
        cancelled = true;
      }
    });
    probe.start(0);
    window->loadFile(load.file);
    probe.stop();
    EXPECT_EQ(cancelled, load.cancel);
    if (load.letsEventsIn) {
      EXPECT_EQ(playingDuringLoad, std::vector<bool>{false});
    }
    EXPECT_FALSE(model.framePlayer->playing());
  }
}

}  // namespace
