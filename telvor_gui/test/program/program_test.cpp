// Starts the real telvor_gui program and ends it as a user would: once
// offscreen with no ROS master reachable, and once on an X server (run
// under xvfb-run), where the window is photographed and closed through the
// window-manager protocol. Each waits for the program, never for a fixed
// time; the test's own time-out bounds a program that does not respond.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QSet>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#if defined(TELVOR_WITH_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

const char* const kProgramPath = TELVOR_GUI_PROGRAM_PATH;
const char* const kReadyLine = "telvor_gui is ready.";
const char* const kNoMasterText = "No ROS master found at ";
const char* const kWindowTitle = "Telvor GUI (Release) - [No map]";

// The program as a child process whose standard output and error go into
// one pipe.
class Program {
 public:
  Program() {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    _pid = fork();
    if (_pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      execl(kProgramPath, kProgramPath, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    _output = fds[0];
  }
  ~Program() {
    if (_pid > 0 && !_reaped) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
    if (_output >= 0)
      close(_output);
  }

  bool started() const { return _pid > 0 && _output >= 0; }
  pid_t pid() const { return _pid; }

  // Reads until `text` appeared; false at the end of the output.
  bool waitFor(const std::string& text) {
    while (_text.find(text) == std::string::npos) {
      if (!_readSome())
        return false;
    }
    return true;
  }
  // Reads to the end of the output and reaps the program; its wait status.
  int finish() {
    while (_readSome()) {
    }
    int status = 0;
    waitpid(_pid, &status, 0);
    _reaped = true;
    return status;
  }
  const std::string& output() const { return _text; }

 private:
  bool _readSome() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(_output, buffer, sizeof buffer);
      if (n > 0) {
        _text.append(buffer, size_t(n));
        return true;
      }
      if (n < 0 && errno == EINTR)
        continue;
      return false;
    }
  }

  pid_t _pid = -1;
  int _output = -1;
  bool _reaped = false;
  std::string _text;
};

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

void expectCleanExit(Program& program) {
  const int status = program.finish();
  ASSERT_TRUE(WIFEXITED(status)) << program.output();
  EXPECT_EQ(WEXITSTATUS(status), 0) << program.output();
  EXPECT_EQ(occurrences(program.output(), kNoMasterText), 1u) << program.output();
  EXPECT_TRUE(QFile::exists("telvor_gui.ini")) << "the settings are written at teardown";
}

TEST(Program, StartsOffscreenWithoutMasterAndClosesCleanly) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_FALSE(QFile::exists("telvor_gui.ini"));
  Program program;
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor(kReadyLine)) << program.output();
  // The termination request closes the window like the window manager.
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  expectCleanExit(program);
}

#if defined(TELVOR_WITH_X11)

Window findShownWindow(Display* display, Window parent, const char* title) {
  Window root = 0;
  Window parentOut = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
    return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && XFetchName(display, children[i], &name) && name) {
      if (std::string(name) == title)
        found = children[i];
    }
    if (name)
      XFree(name);
    if (!found)
      found = findShownWindow(display, children[i], title);
  }
  if (children)
    XFree(children);
  return found;
}

QImage grabWindow(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes))
    return {};
  XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image)
    return {};
  QImage result(attributes.width, attributes.height, QImage::Format_RGB32);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      result.setPixel(x, y,
                      qRgb(int((pixel & image->red_mask) >> 16),
                           int((pixel & image->green_mask) >> 8), int(pixel & image->blue_mask)));
    }
  }
  XDestroyImage(image);
  return result;
}

int distinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

TEST(Program, ShowsItsWindowOnAnXServerAndClosesWhenTheWindowIsClosed) {
  const char* displayName = std::getenv("DISPLAY");
  if (!displayName || !*displayName)
    GTEST_SKIP() << "no X server; run under xvfb-run";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The widgets draw without OpenGL; the GL driver is not even loaded.
  setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  Display* display = XOpenDisplay(displayName);
  ASSERT_NE(display, nullptr);

  Program program;
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor(kReadyLine)) << program.output();

  // Shown and painted: the first frames of a new window may still be blank,
  // so the window is photographed until it holds a picture (at most 10 s).
  Window window = 0;
  QImage screenshot;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!window)
      window = findShownWindow(display, DefaultRootWindow(display), kWindowTitle);
    if (window) {
      screenshot = grabWindow(display, window);
      if (distinctColours(screenshot) >= 3)
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(window, 0u) << "no window titled \"" << kWindowTitle << "\" was shown";
  ASSERT_FALSE(screenshot.isNull());
  EXPECT_TRUE(screenshot.save("telvor_gui_screenshot.png"));
  EXPECT_GE(distinctColours(QImage("telvor_gui_screenshot.png")), 3) << "the window is blank";
  EXPECT_GE(screenshot.width(), 200);
  EXPECT_GE(screenshot.height(), 200);

  // Close it as a window manager does.
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  ASSERT_NE(XSendEvent(display, window, False, NoEventMask, &event), 0);
  XFlush(display);
  expectCleanExit(program);
  XCloseDisplay(display);
}

#endif

}  // namespace
