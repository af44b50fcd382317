/*
 * Runs the displayer with its real thread against a temporary file root and a simulated screen.
 * The display time follows a tick clock that moves only when a test advances it, while the thread
 * itself runs in real time. Tests therefore first wait for the splash to be showing, then advance
 * the clock or signal the abort, and poll for the finished flag.
 */
#include "SharedLib/ui/SplashscreenDisplayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"
#include "host/testing/ScreenReference.h"

namespace {

using host::testing::Eventually;

std::string FixtureBytes(const char* name) {
  // Binary mode keeps the bytes of the bitmap unchanged. A file that cannot be opened gives an
  // empty string.
  std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/ui/pictures/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class SplashscreenDisplayerTest : public host::testing::CTempRootTest {
 protected:
  // The base class goes first, since the bitmap is written into the temporary root it sets up.
  // TearDown undoes the steps in reverse.
  void SetUp() override {
    CTempRootTest::SetUp();
    m_screen = std::make_unique<ui::testing::CToolkitScreen>(3);
    WriteHost("splash.bmp", FixtureBytes("splash_200x120.bmp"));
  }
  void TearDown() override {
    m_screen.reset();
    CTempRootTest::TearDown();
  }
  // Waits (real time) until the splash thread has drawn and sits in its display wait.
  static bool Showing(CSplashscreenDisplayer& splash) {
    // The window is checked as well, because a thread that waits is not proof that its window
    // could be created.
    return WaitForSingleObject(splash.GetWaitingEvent(), 10000) == WAIT_OBJECT_0 && splash.GetWindow() != nullptr;
  }
  static bool ClassRegistered() {
    WNDCLASS info{};
    return GetClassInfo(AfxGetInstanceHandle(), CSplashscreenDisplayer::kClassName, &info) != FALSE;
  }

  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
  std::unique_ptr<ui::testing::CToolkitScreen> m_screen;
};

TEST_F(SplashscreenDisplayerTest, NoFileAtThePathFinishesAtOnceWithoutAWindow) {
  MakeFolder("folder.bmp");
  // A folder must be treated like a missing file, although its name exists.
  for (const char* path : {"\\none.bmp", "\\folder.bmp"}) {
    SCOPED_TRACE(path);
    m_trace.Clear();
    CSplashscreenDisplayer splash(200, 120, path, 2000);
    // Checked without polling: the constructor itself sets the flag and starts no thread.
    EXPECT_TRUE(splash.IsFinished());
    EXPECT_EQ(splash.GetWindow(), nullptr);
    EXPECT_EQ(m_trace.Count(std::string("CSplashscreenDisplayer: Can't find expected splashscreen file ") + path), 1u);
    EXPECT_FALSE(ClassRegistered());
  }
}

TEST_F(SplashscreenDisplayerTest, ItsOwnThreadDrawsThePictureWhileTheUIThreadIsBusyForTheDisplayTime) {
  CSplashscreenDisplayer splash(200, 120, "\\splash.bmp", 2000);
  // This thread, the UI thread, pumps nothing from here on.
  ASSERT_TRUE(Showing(splash));
  RECT window{};
  GetWindowRect(splash.GetWindow(), &window);
  EXPECT_EQ(window.right - window.left, 200 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(window.bottom - window.top, 120 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_NE(GetWindowLong(splash.GetWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/ui/splash_800x480.png");
  // One tick short of the 2000 the splash must still be up; the next tick ends it.
  m_clock.Advance(1999);
  EXPECT_FALSE(splash.IsFinished());
  EXPECT_NE(splash.GetWindow(), nullptr);
  m_clock.Advance(1);
  // The clock has reached the limit, but the thread still needs some real time to wake and take
  // the window down.
  EXPECT_TRUE(Eventually([&] { return splash.IsFinished(); }));
  EXPECT_EQ(splash.GetWindow(), nullptr);
}

TEST_F(SplashscreenDisplayerTest, TheAbortRemovesThePictureWithoutWaitingForTheDisplayTime) {
  CSplashscreenDisplayer splash(200, 120, "\\splash.bmp", 2000);
  ASSERT_TRUE(Showing(splash));
  SetEvent(splash.GetAbortEvent());
  // The program tick stands still: the window goes well before the 2000 ms.
  EXPECT_TRUE(Eventually([&] { return splash.IsFinished(); }));
  EXPECT_EQ(splash.GetWindow(), nullptr);
}

TEST_F(SplashscreenDisplayerTest, AFileThatIsNoBitmapIsLoggedAndTheWindowGoesAtOnce) {
  const std::string whole = FixtureBytes("splash_200x120.bmp");
  // Half of the file keeps the start of a real bitmap but lacks the rest, while the other file is
  // no bitmap from its first byte.
  WriteHost("cut.bmp", whole.substr(0, whole.size() / 2));
  WriteHost("text.bmp", "not a picture");
  for (const char* path : {"\\cut.bmp", "\\text.bmp"}) {
    SCOPED_TRACE(path);
    CSplashscreenDisplayer splash(200, 120, path, 2000);
    // The clock is never advanced here, so finishing at all shows that the display wait was
    // skipped.
    EXPECT_TRUE(Eventually([&] { return splash.IsFinished(); }));
    EXPECT_EQ(splash.GetWindow(), nullptr);
    // The trace is not cleared between passes; the path in the text keeps the two counts apart.
    EXPECT_EQ(
        m_trace.Count(std::string("CSplashscreenDisplayer: Failed to load splashscreen file ") + path + ". Error : 11"),
        1u);
  }
}

TEST_F(SplashscreenDisplayerTest, DeletingItWhileShownEndsTheThreadBeforeTheClassAndEventGo) {
  auto splash = std::make_unique<CSplashscreenDisplayer>(200, 120, "\\splash.bmp", 2000);
  ASSERT_TRUE(Showing(*splash));
  // Kept in a local, since the displayer that could supply it is about to be deleted.
  const HWND window = splash->GetWindow();
  splash.reset();
  EXPECT_FALSE(IsWindow(window));
  // The class could go only because its window had gone first.
  EXPECT_FALSE(ClassRegistered());
  // And a second displayer gets the class afresh.
  CSplashscreenDisplayer again(200, 120, "\\splash.bmp", 2000);
  // The window can only appear if the class was registered again.
  ASSERT_TRUE(Showing(again));
  SetEvent(again.GetAbortEvent());
  EXPECT_TRUE(Eventually([&] { return again.IsFinished(); }));
}

}  // namespace
