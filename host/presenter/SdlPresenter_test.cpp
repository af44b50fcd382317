#include "host/presenter/SdlPresenter.h"

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/gdi/Screen.h"
#include "host/kernel/HostLog.h"
#include "host/presenter/LightbarLeds.h"
#include "host/testing/Eventually.h"
#include "host/testing/InChildProcess.h"
#include "host/testing/ScreenSize.h"
#include "host/user/UserHost.h"

namespace {

uint32_t ScreenPixel(int x, int y) {
  cairo_surface_t* surface = host::GetScreen().GetSurface();
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// The screen image: four coloured bands and a white diagonal, so that a shifted, scaled or
// swapped copy differs.
void DrawTestImage() {
  host::CScreen& screen = host::GetScreen();
  {
    std::lock_guard<std::recursive_mutex> guard(screen.GetLock());
    cairo_t* cr = cairo_create(screen.GetSurface());
    const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int band = 0; band < 4; ++band) {
      cairo_set_source_rgb(cr, colours[band][0], colours[band][1], colours[band][2]);
      cairo_rectangle(cr, band * screen.GetWidth() / 4.0, 0, screen.GetWidth() / 4.0, screen.GetHeight());
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, screen.GetWidth(), screen.GetHeight());
    cairo_stroke(cr);
    cairo_destroy(cr);
  }
  screen.AddDamage(screen.GetRect());
}

// Needs a display: ctest runs it under xvfb-run (Debian package xvfb) where that is installed;
// anywhere else it is skipped.
TEST(SdlPresenterWindow, ShowsTheScreenImageWithTheLightbarStripBelowAndTakesKeys) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: this test runs under xvfb-run (Debian package xvfb)";
  host::testing::CScreenSizeForTest size(480, 272);
  DrawTestImage();
  host::SetBuiltInLightbarLeds(0x1800, 15);  // LEDs 12 and 13: on grade
  host::SetBuiltInLightbarFitted(true);
  ASSERT_TRUE(host::StartSdlPresenter());

  host::CWindowPixels window;
  ASSERT_TRUE(host::testing::Eventually([&] {
    window = host::ReadSdlWindowPixels();
    return window.m_nWidth == 480 && window.m_nHeight > 272;
  }));
  int different = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x)
      if ((window.m_pixels[y * 480 + x] & 0xFFFFFF) != ScreenPixel(x, y)) ++different;
  EXPECT_EQ(different, 0) << "window pixels that differ from the screen image";

  // The strip: 24 cells of 20 pixels, read across their middle row.
  const int stripRow = 272 + (window.m_nHeight - 272) / 2;
  auto led = [&](int n) { return window.m_pixels[stripRow * 480 + (n - 1) * 20 + 10] & 0xFFFFFF; };
  const uint32_t dark = led(1);
  EXPECT_NE(led(12), dark);
  EXPECT_NE(led(13), dark);
  for (int n : {1, 11, 14, 24}) EXPECT_EQ(led(n), dark) << n;
  // A change of the LEDs redraws the strip without a change of the screen image.
  host::SetBuiltInLightbarLeds(0xE00000, 15);
  ASSERT_TRUE(host::testing::Eventually([&] {
    window = host::ReadSdlWindowPixels();
    return window.m_nHeight > 272 && led(24) != dark && led(12) == dark;
  }));
  // A control box without a lightbar of its own: the window is the screen image alone.
  host::SetBuiltInLightbarFitted(false);
  EXPECT_TRUE(host::testing::Eventually([&] {
    window = host::ReadSdlWindowPixels();
    return window.m_nWidth == 480 && window.m_nHeight == 272;
  }));

  // A key of the desktop keyboard reaches the program as the keypad's key: W, a training key.
  host::ResetInputState();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_w;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_TRUE(host::testing::Eventually([] { return (GetAsyncKeyState('W') & 0x8000) != 0; }));
  key.type = SDL_KEYUP;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_TRUE(host::testing::Eventually([] { return (GetAsyncKeyState('W') & 0x8000) == 0; }));

  host::StopSdlPresenter();
  host::SetBuiltInLightbarLeds(0, 0);
  host::ResetInputState();
}

// A virtual X server of the test's own, which the test can take away: Xvfb on the first free
// display number, which it reports through a pipe once it accepts clients.
class CVirtualDisplay {
 public:
  bool Start() {
    int ready[2];
    if (pipe(ready) != 0) return false;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The server writes the number and its newline in two writes, and ends itself when the
    // second finds the pipe closed: the pipe stays open until the newline is in.
    std::string number;
    char c = 0;
    while (m_pid > 0 && number.size() < 16) {
      const ssize_t got = read(ready[0], &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      number.push_back(c);
    }
    close(ready[0]);
    if (c != '\n' || number.empty()) return false;
    m_strName = ":" + number;
    return true;
  }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  ~CVirtualDisplay() { Stop(); }
  const std::string& GetName() const { return m_strName; }

 private:
  pid_t m_pid = -1;
  std::string m_strName;
};

bool HasXvfb() { return system("command -v Xvfb >/dev/null 2>&1") == 0; }

std::mutex g_logLock;
std::vector<std::string> g_log;
void KeepLogLine(void*, host::ELogLevel, const char* text) {
  std::lock_guard<std::mutex> guard(g_logLock);
  g_log.push_back(text);
}

// In a child process, on a virtual display of its own: startAndLose starts the presenter and takes
// the display away. The presenter must then ask for the orderly stop (taken here, not by the
// default action), log why, and stop like any other time, without the process ending inside Xlib.
void ExpectTheOrderlyStopWhenTheDisplayGoes(const std::function<void(CVirtualDisplay&)>& startAndLose) {
  host::testing::ExpectPassesInChildProcess([&] {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Start());
    setenv("DISPLAY", display.GetName().c_str(), 1);
    host::SetLogSink(KeepLogLine, nullptr);
    // Blocked before the presenter's thread starts, so that every thread inherits the mask.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, nullptr), 0);
    host::testing::CScreenSizeForTest size(320, 240);
    startAndLose(display);
    if (::testing::Test::HasFatalFailure()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(host::testing::kHangGuardMs);
    int taken = -1;
    while (taken != SIGTERM && std::chrono::steady_clock::now() < deadline) {
      const timespec slice{0, 100 * 1000 * 1000};
      taken = sigtimedwait(&term, nullptr, &slice);
    }
    EXPECT_EQ(taken, SIGTERM) << "no stop request";
    if (taken != SIGTERM) {
      // The child's standard output is not shown with its failure: what the presenter logged is.
      std::lock_guard<std::mutex> guard(g_logLock);
      std::fprintf(stderr, "no stop request; the presenter logged %zu lines:\n", g_log.size());
      for (const std::string& line : g_log) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    host::StopSdlPresenter();
    host::SetLogSink(nullptr, nullptr);
    std::lock_guard<std::mutex> guard(g_logLock);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Presenter: the display has gone, asking the program to stop"),
              g_log.end());
  });
}

// The X server going first must not end the process from inside Xlib (which exits, so that static
// destructors run under the other threads): the presenter asks for the orderly stop instead, as for
// a closed window, and can then be stopped like any other time.
TEST(SdlPresenterLostDisplay, AskForTheOrderlyStopAndStopsCleanly) {
  if (!HasXvfb()) GTEST_SKIP() << "needs Xvfb (Debian package xvfb)";
  ExpectTheOrderlyStopWhenTheDisplayGoes([](CVirtualDisplay& display) {
    ASSERT_TRUE(host::StartSdlPresenter());
    // The presenter finds the closed connection by itself, drawing or not, at its next look.
    display.Stop();
  });
}

// The same while the window opens: SDL has connected, the window has no exit handler of its own
// yet. The start answers that there is no window.
TEST(SdlPresenterLostDisplay, WhileTheWindowOpensAsksForTheOrderlyStopAndStartsNoWindow) {
  if (!HasXvfb()) GTEST_SKIP() << "needs Xvfb (Debian package xvfb)";
  ExpectTheOrderlyStopWhenTheDisplayGoes([](CVirtualDisplay& display) {
    host::SetSdlPresenterOpeningHook([&display] { display.Stop(); });
    EXPECT_FALSE(host::StartSdlPresenter());
    host::SetSdlPresenterOpeningHook(nullptr);
  });
}

}  // namespace
