// Every simulated machine of the command line, started on a fresh data root as a new user starts
// it, shows its run screen's soft keys labelled: once the sample plane is loaded, every key the
// run screen places has a caption or a picture, on a shown and enabled button.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/RunScreenSoftkeyButton.h"
#include "NavigationEngineLib/paging/PagingManager.h"
#include "host/gdi/Screen.h"

namespace {

struct SStart {
  const char* m_pszName;
  std::vector<std::string> m_switches;
};

class SoftkeysAtStartTest : public CRunningProgramTest<CQuietKelvorApp>, public ::testing::WithParamInterface<SStart> {
 protected:
  SoftkeysAtStartTest() : CRunningProgramTest(1) {}

  design::testing::CProgramResources m_resources;  // the keys' captions

  // Whether the button's face on the screen shows something besides its background: a key whose
  // caption never got drawn is one colour inside its edge.
  static bool IsDrawnOn(HWND button) {
    CRect face;
    ::GetWindowRect(button, &face);
    face.DeflateRect(4, 4);
    std::map<COLORREF, int> colours;
    for (int y = face.top; y < face.bottom; ++y)
      for (int x = face.left; x < face.right; ++x) ++colours[host::GetScreen().GetPixelColour(x, y)];
    return colours.size() > 1;
  }

  // The run screen's keys as the operator sees them: "F<n>=<caption>" for each labelled one,
  // "F<n>=?" for a key that is placed but shows nothing, and nothing for an empty position.
  std::string Keys() {
    auto* display = dynamic_cast<CDisplayManager*>(m_app->GetDisplayManager());
    if (!display) return "no run screen";
    std::string keys;
    for (int i = 0; i < 6; ++i) {
      const std::shared_ptr<CSoftkeyButton> key = display->GetShownKey(i);
      if (!key) continue;
      const bool labelled = !key->GetCaption().empty() || key->GetBitmapId() != 0;
      const bool shown =
          key->m_hWnd && ::IsWindowVisible(key->m_hWnd) && ::IsWindowEnabled(key->m_hWnd) && IsDrawnOn(key->m_hWnd);
      keys += "F" + std::to_string(i + 1) + "=" + (labelled && shown ? key->GetCaption() : std::string("?")) + " ";
    }
    return keys;
  }
};

// On a loaded machine the run screen often shows its keys while the start-up design dialog, with
// keys of its own at the same place, is still up: when the dialog goes, the main window comes up
// with its key panel over the dialog's, and the keys must be drawn there. Run several copies at
// once to see it.
TEST_P(SoftkeysAtStartTest, EveryPlacedKeyIsLabelledOnceThePlaneIsLoaded) {
  std::vector<std::string> arguments = {"-nosplash"};
  arguments.insert(arguments.end(), GetParam().m_switches.begin(), GetParam().m_switches.end());
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane(arguments));
  // The run screen of every machine has its design key and its menu key at least.
  const auto placed = [](const std::string& keys) {
    int count = 0;
    for (size_t at = keys.find('F'); at != std::string::npos; at = keys.find(" F", at)) ++count, ++at;
    return count;
  };
  std::string keys;
  mainframe_testing::PumpUIUntil(
      [&] {
        keys = Keys();
        return keys.find('?') == std::string::npos && placed(keys) >= 2;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(keys.find('?'), std::string::npos) << keys;
  EXPECT_GE(placed(keys), 2) << keys;
  std::printf("%s: %s\n", GetParam().m_pszName, keys.c_str());
  // The program ends only once it has finished starting: the plane's surfaces are paged in, whose
  // notification the main window answers from the UI loop (left unanswered, its watcher would
  // outlive the test).
  EXPECT_TRUE(mainframe_testing::PumpUIUntil(
      [this] {
        for (const auto& reply : m_replies.All())
          if (reply->m_lKind == CPagingManager::kNotificationKind) return true;
        return false;
      },
      std::chrono::milliseconds(CPagingManager::kNotificationTimeoutMs)));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SoftkeysAtStartTest,
    ::testing::Values(SStart{"Dozer", {"-simdozer"}}, SStart{"DozerManager", {"-simdozer", "-manager"}},
                      SStart{"Grader", {"-simgrader"}}, SStart{"TotalStationGrader", {"-simqyjgrader"}},
                      SStart{"SingleReceiverDozer", {"-simdozersingle"}}, SStart{"Excavator", {"-simexcavator"}},
                      SStart{"Compactor", {"-simjqucompactor"}}),
    [](const ::testing::TestParamInfo<SStart>& info) { return std::string(info.param.m_pszName); });

}  // namespace
