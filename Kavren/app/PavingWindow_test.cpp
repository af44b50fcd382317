// The paving program's run screen in the SDL window on a display: the program started on the
// simulated paver with the window presenter, as `tools/run --paving` starts it where a display is
// configured, and the window showing the same pixels as the screen image. Needs a display: ctest
// runs it under xvfb-run (Debian package xvfb) where that is installed; anywhere else it is
// skipped.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kavren/app/KavrenApp.h"
#include "Kavren/app/testing/StartedAppTest.h"
#include "Kavren/runscreen/DisplayManager.h"
#include "Kavren/simulation/SimulatedPaver.h"
#include "Kavren/simulation/SimulatedStart.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Tick.h"
#include "host/kernel/Wait.h"
#include "host/presenter/Presenter.h"
#include "host/presenter/SdlPresenter.h"
#include "host/testing/ScreenColours.h"
#include "host/testing/ScreenSize.h"
#include "host/testing/TemporaryFolder.h"
#include "host/user/WinUser.h"
#include "settings/AppSettings.h"

namespace kavren {
namespace {

// The screen image as the window holds its pixels: 0x00RRGGBB, row by row.
std::vector<uint32_t> ScreenPixels() {
  std::vector<uint32_t> pixels = host::testing::ScreenColours();
  for (uint32_t& c : pixels)
    c = static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
  return pixels;
}

// The window's rows that show the screen image (a lightbar strip may follow them), as 0x00RRGGBB:
// what a renderer leaves in the unused top byte is nothing the window shows.
std::vector<uint32_t> ImageRowsOf(const host::CWindowPixels& window, int width, int height) {
  if (window.m_nWidth != width || window.m_nHeight < height) return {};
  std::vector<uint32_t> rows(window.m_pixels.begin(), window.m_pixels.begin() + static_cast<ptrdiff_t>(width) * height);
  for (uint32_t& c : rows) c &= 0xFFFFFF;
  return rows;
}

class PavingWindow : public testing::CStartedAppTest<> {
 protected:
  void AfterTheApp() override {
    host::StopPresenter();
    unsetenv("QUENRIX_PRESENTER");
  }
};

// The simulated paver standing on the sample road, the run screen at 480 x 234 with the plan view
// (screen 0) and the cross-section view (screen 1): the window shows what the screen image holds.
TEST_F(PavingWindow, TheRunScreenInTheWindowHasTheScreenImagesPixels) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: this test runs under xvfb-run (Debian package xvfb)";
  host::testing::CScreenSizeForTest size{CKavrenApp::kScreenWidth, CKavrenApp::kScreenHeight};
  // The presenter starts before the program, as the program's main starts it.
  setenv("QUENRIX_PRESENTER", "sdl", 1);
  ASSERT_EQ(host::StartPresenter(), host::EPresenter::Sdl) << "the window did not open on " << getenv("DISPLAY");
  m_pApp->SetArguments({"-3dtraining"});
  ASSERT_TRUE(m_pApp->DoInitInstance());
  CKavrenMainFrame* frame = m_pApp->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  frame->GetDisplayManager()->SelectScreen(1);
  ASSERT_TRUE(PumpUntil([] {
    const auto station = KeepLatestMessage::GetLatest<CStationingAndOffset>(1000).Get();
    const auto section = KeepLatestMessage::GetLatest<CCrossSectionDesignEntities>(1000).Get();
    return station != nullptr && station->m_dStation != kNoValue && section != nullptr && !section->m_bEmpty &&
           section->m_nVerticalResult != 0;
  })) << "positions arrive and the design's section under the screed with them";
  // Stopped, the paver stands still and the picture holds; the blinking warnings' box (the
  // simulated paver plays no screed display) is held hidden so that the screen image rests.
  const std::shared_ptr<simulation::CSimulatedPaver> paver = simulation::GetSimulatedPaver();
  ASSERT_NE(paver, nullptr);
  paver->OnTrainingKey(training::CPositionGenerator::eStop);
  ASSERT_TRUE(PumpUntil([&] { return paver->GetGenerator().GetSpeed() == 0; }));
  frame->GetFlashingMessageManager()->GetWindow().Show(false);

  const int width = CKavrenApp::kScreenWidth, height = CKavrenApp::kScreenHeight;
  for (const int screen : {0, 1}) {
    SCOPED_TRACE(screen);
    frame->GetDisplayManager()->SelectScreen(screen);
    ASSERT_TRUE(PumpUntilTheScreenSettles()) << "the screen keeps changing";
    // The window is read after the presenter has copied what changed; a frame a view's thread
    // drew in between shows as a difference that the next read clears.
    std::vector<uint32_t> image, shown;
    PumpUntil(
        [&] {
          shown = ImageRowsOf(host::ReadSdlWindowPixels(), width, height);
          image = ScreenPixels();
          return shown == image;
        },
        5000);
    ASSERT_EQ(shown.size(), image.size()) << "the window is not the screen image's size";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < image.size(); ++i)
      if (shown[i] != image[i] && differing++ == 0) first = i;
    if (differing != 0) {
      const std::string folder = host::testing::MakeTemporaryFolder("paving-window");
      const std::string drawn = folder + "/screen" + std::to_string(screen) + ".png";
      host::GetScreen().SaveAsPng(drawn.c_str());
      ADD_FAILURE() << differing << " window pixels differ from the screen image, first at (" << first % width << ", "
                    << first / width << "): window " << std::hex << shown[first] << ", screen " << image[first]
                    << "; the screen image: " << drawn;
    }
  }
}

}  // namespace
}  // namespace kavren
