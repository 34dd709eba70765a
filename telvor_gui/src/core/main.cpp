// The telvor_gui program: a ROS node named "telvor_gui" that is a Qt Widgets
// application. It takes no command-line options of its own; ROS remapping
// arguments are consumed by the ROS client.
//
// No ROS master is needed: the program works on files. It checks once for
// a master before anything could make a node handle, and says so when
// there is none. SIGTERM closes the window as the window manager would, so
// the settings are saved on the way out.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include <ros/console.h>
#include <ros/init.h>
#include <ros/master.h>
#include <ros/time.h>

#include "core/data_center.h"
#include "core/program_heap.h"
#include "core/prompter.h"
#include "dialogs/icon_resources.h"
#include "dialogs/main_window.h"
#include "dialogs/widget_prompter.h"
#include "tools/polled_call.h"

namespace {

// A master that does not answer at once is taken as none.
constexpr double kMasterCheckTimeoutSeconds = 0.5;

void reportMissingMaster() {
  ros::master::setRetryTimeout(ros::WallDuration(kMasterCheckTimeoutSeconds));
  if (!ros::master::check()) {
    ROS_WARN("No ROS master found at %s; telvor_gui works on files only.",
             ros::master::getURI().c_str());
  }
}

// SIGTERM written into a socket pair by the handler and read on the GUI
// thread, where closing the windows is safe.
int terminationSockets[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  const ssize_t written = ::write(terminationSockets[0], &byte, 1);
  (void)written;
}

void closeWindowsOnTermination(QApplication& application) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationSockets) != 0)
    return;
  auto* notifier = new QSocketNotifier(terminationSockets[1], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
    notifier->setEnabled(false);
    char byte = 0;
    const ssize_t read = ::read(terminationSockets[1], &byte, 1);
    (void)read;
    QApplication::closeAllWindows();
  });
  struct sigaction action = {};
  action.sa_handler = &onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  setUpProgramHeap(argv);
  // Log lines reach a pipe or a log file as they are written, not at exit.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  ros::init(argc, argv, "telvor_gui");
  ros::Time::init();
  reportMissingMaster();

  QApplication application(argc, argv);
  // QApplication takes the locale from the environment; number texts and
  // parsing must keep the '.'.
  std::setlocale(LC_NUMERIC, "C");
  closeWindowsOnTermination(application);

  loadIconResources();
  WidgetPrompter prompter;
  Prompter::install(&prompter);
  int exitCode = 0;
  {
    DataCenter dataCenter;
    MainWindow mainWindow(&dataCenter, nullptr);
    mainWindow.show();
    QTimer::singleShot(0, &mainWindow, [&mainWindow] {
      if (mainWindow.isVisible())
        ROS_INFO("telvor_gui is ready.");
    });
    exitCode = application.exec();
  }
  // A cancelled export may have left a wait for the disk to take its
  // thrown-away file: the program waits a moment for it, not longer.
  quor::joinLeftCalls();
  Prompter::install(nullptr);
  return exitCode;
}
