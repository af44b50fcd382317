// The level screen in the running program (training mode, on the simulated excavator, the
// machine that has the screen): the level view shows the machine's pitch and roll and follows
// the operator's training keys, R and F pitching the machine up and down, E and Q rolling it
// right and left.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "Kelvor/app/testing/FakeMainFrameHost.h"
#include "Kelvor/app/testing/RunningProgramTest.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/views/LevelView.h"
#include "SharedLib/position/MachinePosition.h"
#include "host/testing/Eventually.h"
#include "host/user/UserHost.h"

namespace {

class LevelViewTrainingTest : public CRunningProgramTest<CQuietKelvorApp> {
 protected:
  LevelViewTrainingTest() : CRunningProgramTest(3) {}  // 800x480

  level::CLevelArtist* Artist() const {
    auto* view = dynamic_cast<level::CLevelView*>(m_app->GetRunScreenView(ERunScreenView::eLevelView));
    return view ? view->GetArtist() : nullptr;
  }
  void Key(BYTE vk) {
    host::InjectKey(vk, true, false);
    host::InjectKey(vk, false, false);
    mainframe_testing::PumpUI();
  }
  // Pumps the main window until the condition holds; false when it did not within the hang guard.
  static bool PumpUntil(const std::function<bool()>& condition) {
    return mainframe_testing::PumpUIUntil(condition, std::chrono::milliseconds(host::testing::kHangGuardMs));
  }
};

TEST_F(LevelViewTrainingTest, TheLevelScreenFollowsThePitchAndRollKeys) {
  design::testing::CProgramResources resources;
  ASSERT_NO_FATAL_FAILURE(StartOnTheSamplePlane({"-nosplash", "-simexcavator"}));
  m_app->GetDisplayManager()->SelectScreen(4);
  FocusTheMainWindow();
  auto* view = m_app->GetRunScreenView(ERunScreenView::eLevelView);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view->IsWindowShown() && Artist() != nullptr; })) << "no level screen";
  level::CLevelArtist* artist = Artist();

  // The view shows the machine's attitude as the positions give it.
  CPublishedMessages<CMachinePosition> positions;
  ASSERT_TRUE(PumpUntil([&] { return positions.Count() > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return std::isfinite(artist->GetPitch()) && std::isfinite(artist->GetRoll()); }));

  // Each key moves its angle its way, and the view shows the attitude of the newest position.
  const struct {
    BYTE key;
    bool pitchKey;
    double sign;
  } cases[] = {{'R', true, 1}, {'F', true, -1}, {'E', false, 1}, {'Q', false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto shown = [&] { return c.pitchKey ? artist->GetPitch() : artist->GetRoll(); };
    const double before = shown();
    for (int i = 0; i < 3; ++i) Key(c.key);
    EXPECT_TRUE(PumpUntil([&] { return (shown() - before) * c.sign > 0.005; }))
        << "from " << before << " to " << shown();
    EXPECT_TRUE(PumpUntil([&] {
      const auto last = positions.WaitFor(positions.Count(), std::chrono::seconds(0));
      return last && std::fabs(artist->GetPitch() - last->MachinePitch) < 1e-9 &&
             std::fabs(artist->GetRoll() - last->MachineRoll) < 1e-9;
    })) << "the view shows the newest position";
  }
}

}  // namespace
