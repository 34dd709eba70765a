// Starts the real telvor_gui program and ends it as a user would: once
// offscreen with no ROS master reachable, and once on an X server (run
// under xvfb-run), where a static map and a bag are dropped on the window
// as a file manager drops them (XDND), the window is photographed and then
// closed through the window-manager protocol. Each waits for the program, never for a fixed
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
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/robot_recording.h"
#include "support/static_map_files.h"

#if defined(TELVOR_WITH_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

const char* const kProgramPath = TELVOR_GUI_PROGRAM_PATH;
const char* const kReadyLine = "telvor_gui is ready.";
const char* const kNoMasterText = "No ROS master found at ";
const char* const kWindowTitle = "Telvor GUI (Release) - [No map]";

// The program at `path` as a child process whose standard output and error
// go into one pipe, started with `arguments` (argv[0] first) or, without
// them, with its path alone.
class Program {
 public:
  explicit Program(const char* path = kProgramPath, std::vector<std::string> arguments = {}) {
    if (arguments.empty())
      arguments.push_back(path);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
      return;
    _pid = fork();
    if (_pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      execv(path, argv.data());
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

// A file of /proc/PID with its NULs as new lines.
std::string processFile(pid_t pid, const char* name) {
  std::string text = telvor_test::readTextFile("/proc/" + std::to_string(pid) + "/" + name);
  std::replace(text.begin(), text.end(), '\0', '\n');
  return text;
}

// The environment a running process started with, one variable a line.
std::string environmentOf(pid_t pid) {
  return "\n" + processFile(pid, "environ");
}

TEST(Program, StartsOffscreenWithoutMasterAndClosesCleanly) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A setting of the user's own is kept beside the heap's.
  setenv("GLIBC_TUNABLES", "glibc.malloc.check=0", 1);
  ASSERT_FALSE(QFile::exists("telvor_gui.ini"));
  // Started as a shell starts a program found on the PATH, with a ROS
  // remapping argument.
  Program program(kProgramPath, {"telvor_gui", "chatter:=talk"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor(kReadyLine)) << program.output();
  // The restart keeps the name ps, top, pgrep and killall go by, and the
  // command line as it was given.
  EXPECT_EQ(processFile(program.pid(), "comm"), "telvor_gui\n");
  EXPECT_EQ(processFile(program.pid(), "cmdline"), "telvor_gui\nchatter:=talk\n");
  // Restarted in place with its heap on huge pages. (The C library ends
  // each setting it read with a NUL of its own, in place.)
  const std::string environment = environmentOf(program.pid());
  EXPECT_NE(environment.find("\nGLIBC_TUNABLES=glibc.malloc.check=0"), std::string::npos);
  EXPECT_NE(environment.find("glibc.malloc.hugetlb=1\n"), std::string::npos);
  unsetenv("GLIBC_TUNABLES");
  // The termination request closes the window like the window manager.
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  expectCleanExit(program);
}

// Started by its full path, as a desktop launcher starts it, the program is
// named after its file (ps, top, pgrep and killall go by the name), not
// after the first bytes of the path it was given.
TEST(Program, StartedByItsFullPathIsNamedAfterItsFile) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_GT(std::string(kProgramPath).size(), 15u) << "a path no longer than a name";
  Program program(kProgramPath, {kProgramPath});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor(kReadyLine)) << program.output();
  EXPECT_EQ(processFile(program.pid(), "comm"), "telvor_gui\n");
  EXPECT_EQ(processFile(program.pid(), "cmdline"), std::string(kProgramPath) + "\n");
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  expectCleanExit(program);
}

// What the program carries through its restart onto huge pages (the name
// it was started under) is not in the environment of a process it starts,
// which inherits the heap setting alone.
TEST(Program, AProcessItStartsInheritsNothingOfItsRestart) {
  Program probe(TELVOR_HEAP_PROBE_PATH, {TELVOR_HEAP_PROBE_PATH, "environment"});
  ASSERT_TRUE(probe.started());
  const int status = probe.finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << probe.output();
  const std::string environment = "\n" + probe.output();
  EXPECT_NE(environment.find("glibc.malloc.hugetlb=1\n"), std::string::npos)
      << "not restarted:" << environment;
  EXPECT_EQ(environment.find("\nTELVOR_GUI"), std::string::npos) << environment;
}

// The heap is set up first thing, before any thread starts: a thread that
// allocates later takes its memory from the one heap the window's thread
// uses, not from a heap of its own.
TEST(Program, EveryThreadAllocatesFromTheOneHeap) {
  Program probe(TELVOR_HEAP_PROBE_PATH);
  ASSERT_TRUE(probe.started());
  const int status = probe.finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << probe.output();
  EXPECT_EQ(probe.output(), "heaps=1\n");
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

std::string windowName(Display* display, Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) && name)
    text = name;
  if (name)
    XFree(name);
  return text;
}

// Waits (at most 30 s) until the window's title is `title`.
bool waitForTitle(Display* display, Window window, const std::string& title) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    if (windowName(display, window) == title)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void sendClientMessage(Display* display, Window to, Atom type, const std::vector<long>& data) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (size_t i = 0; i < data.size() && i < 5; ++i)
    event.xclient.data.l[i] = data[i];
  XSendEvent(display, to, False, NoEventMask, &event);
  XFlush(display);
}

// The drag source of dropFile: a hidden window that owns the XDND
// selection and hands out the dropped file as a URI list.
struct DropSource {
  Display* display;
  Window window;
  Atom uriListType;
  std::string uriList;

  // The next client message of `messageType` within 10 s; false on
  // time-out. Selection requests met on the way are answered.
  bool waitFor(Atom messageType, XEvent* out) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
          _answer(event.xselectionrequest);
        } else if (event.type == ClientMessage && event.xclient.message_type == messageType) {
          *out = event;
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void _answer(const XSelectionRequestEvent& request) {
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == uriListType) {
      const Atom property = request.property != None ? request.property : request.target;
      XChangeProperty(display, request.requestor, property, uriListType, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uriList.data()), int(uriList.size()));
      reply.xselection.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
  }
};

// Drags the local file `path` onto the middle of `target` and drops it, as
// a file manager does with the XDND protocol (version 5). True when the
// target accepted the drop and reported it finished.
bool dropFile(Display* display, Window target, const std::string& path) {
  const Window root = DefaultRootWindow(display);
  DropSource source{display, XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0),
                    XInternAtom(display, "text/uri-list", False), "file://" + path + "\r\n"};
  const Atom selection = XInternAtom(display, "XdndSelection", False);
  const Atom copy = XInternAtom(display, "XdndActionCopy", False);
  XSetSelectionOwner(display, selection, source.window, CurrentTime);

  XWindowAttributes attributes;
  XGetWindowAttributes(display, target, &attributes);
  int rootX = 0;
  int rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &rootX,
                        &rootY, &child);

  const long from = long(source.window);
  sendClientMessage(display, target, XInternAtom(display, "XdndEnter", False),
                    {from, 5L << 24, long(source.uriListType), 0, 0});
  sendClientMessage(display, target, XInternAtom(display, "XdndPosition", False),
                    {from, 0, (long(rootX) << 16) | long(rootY), CurrentTime, long(copy)});
  XEvent status;
  bool finished = false;
  if (source.waitFor(XInternAtom(display, "XdndStatus", False), &status) &&
      (status.xclient.data.l[1] & 1)) {
    sendClientMessage(display, target, XInternAtom(display, "XdndDrop", False),
                      {from, 0, CurrentTime, 0, 0});
    XEvent done;
    finished = source.waitFor(XInternAtom(display, "XdndFinished", False), &done);
  } else {
    sendClientMessage(display, target, XInternAtom(display, "XdndLeave", False),
                      {from, 0, 0, 0, 0});
  }
  XDestroyWindow(display, source.window);
  XFlush(display);
  return finished;
}

// The share of pixels that differ between two pictures of one size.
double changedShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull())
    return 0.0;
  long changed = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y))
        ++changed;
    }
  }
  return double(changed) / (double(a.width()) * a.height());
}

// Photographs the window until it shows something other than `before`
// (at most 10 s); the last picture.
QImage grabChanged(Display* display, Window window, const QImage& before, double share) {
  QImage picture;
  for (int attempt = 0; attempt < 100; ++attempt) {
    picture = grabWindow(display, window);
    if (changedShare(before, picture) >= share)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return picture;
}

std::string currentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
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
  EXPECT_GE(distinctColours(screenshot), 3) << "the window is blank";
  EXPECT_GE(screenshot.width(), 200);
  EXPECT_GE(screenshot.height(), 200);

  // A static map: a dark frame around rooms of free and unknown cells.
  const std::string folder = currentFolder();
  const int width = 300;
  const int height = 200;
  std::vector<uint8_t> pixels(size_t(width * height), 254);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x < 6 || y < 6 || x >= width - 6 || y >= height - 6 || x == width / 2)
        pixels[size_t(y * width + x)] = 0;
      else if (x > width / 2 && y > height / 2)
        pixels[size_t(y * width + x)] = 205;
    }
  }
  telvor_test::writeGreyPng("site.png", width, height, pixels);
  telvor_test::writeTextFile("site.json", R"({"image": "site.png", "resolution": 0.05,
      "origin": [-2.0, -1.0, 0.0], "occupied_thresh": 65, "free_thresh": 196})");
  const std::string mapPath = folder + "/site.json";
  ASSERT_TRUE(dropFile(display, window, mapPath)) << program.output();
  ASSERT_TRUE(waitForTitle(display, window, "Telvor GUI (Release) - " + mapPath))
      << windowName(display, window);
  const QImage withMap = grabChanged(display, window, screenshot, 0.05);
  EXPECT_GE(changedShare(screenshot, withMap), 0.05) << "the map is drawn";
  EXPECT_TRUE(withMap.save("telvor_gui_map_screenshot.png"));

  // A short recording with its own map, tracked poses and costmaps.
  telvor_test::RecordingOptions options;
  options.seconds = 3.0;
  options.mapSide = 400;
  telvor_test::writeRobotRecording("drive.bag", telvor_test::BagCompression::Lz4, options);
  const std::string bagPath = folder + "/drive.bag";
  ASSERT_TRUE(dropFile(display, window, bagPath)) << program.output();
  ASSERT_TRUE(waitForTitle(display, window, "Telvor GUI (Release) - " + bagPath))
      << windowName(display, window);
  const QImage withBag = grabChanged(display, window, withMap, 0.03);
  EXPECT_TRUE(withBag.save("telvor_gui_screenshot.png"));
  EXPECT_GE(distinctColours(QImage("telvor_gui_screenshot.png")), 3) << "the window is blank";
  EXPECT_GE(changedShare(withMap, withBag), 0.03) << "the bag's map and items are drawn";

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
