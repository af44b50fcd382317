/*
 * Runs the paving display manager on a test screen and checks its soft keys, direction icon and
 * shown-screen number from the outside. A test writes the machine type to the settings store,
 * makes a manager, then drives it by hand through Update, OnConfigurationChange, RelabelSoftkeys
 * or SoftkeyReleased and reads back captions, counts and published events. Time is a driven clock,
 * so a positioning result ages when the test advances it. The newest result is held outside the
 * manager and the fixture, which is why teardown empties it.
 */
#include "Kavren/runscreen/DisplayManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/runscreen/StatusBarElement.h"
#include "SharedLib/ui/testing/RecordingDisplayWindow.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/user/UserHost.h"

namespace kavren {
namespace {

// Counts the requests in place of opening modal dialogs, so a released key returns at once and the
// test can tell which dialog was asked for.
class CCountingDialogs final : public CRunScreenDialogs {
 public:
  void RunDesignOffsetsDialog() override { ++m_nOffsets; }
  void RunTotalStationDialog() override { ++m_nTotalStation; }
  int m_nOffsets = 0;
  int m_nTotalStation = 0;
};

// A solution with nothing set but its direction flag; true means reverse.
std::shared_ptr<const C3DSolution> Moving(bool reverse) {
  auto solution = std::make_shared<C3DSolution>();
  solution->m_bDirection = reverse;
  return solution;
}

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

// Takes the raw event number, so a test can write 6 for a changed design.
std::shared_ptr<const CConfigurationChange> Change(unsigned int code, unsigned int parameter) {
  return std::make_shared<const CConfigurationChange>(
      CConfigurationChange{static_cast<EConfigurationChange>(code), parameter});
}

class PavingDisplayManagerTest : public testing::CPavingStoreTest {
 protected:
  // A solution left behind would give the next test a direction before it had published one.
  void TearDown() override {
    KeepAsLatest<C3DSolution>(nullptr);
    CPavingStoreTest::TearDown();
  }
  // The machine type goes into the store first because the constructor reads it. The manager is
  // handed plain pointers to the fixture's frame and dialogs, so it has to be destroyed before the
  // fixture is.
  std::unique_ptr<CDisplayManager> Make(int machineType) {
    Keys().MachineType.SetValue(machineType, nullptr);
    return std::make_unique<CDisplayManager>(&m_screen.m_frame, false, &m_dialogs);
  }
  // An empty slot answers "(none)", so a missing key shows up as a readable mismatch and not as a
  // null dereference.
  static std::string Caption(CDisplayManager& manager, int position) {
    const auto key = manager.GetPanel().GetButton(position);
    return key ? key->GetCaption() : std::string("(none)");
  }
  // Compares the command, not the caption: false for an empty slot and also for a slot that holds
  // a different key.
  static bool Holds(CDisplayManager& manager, int position, UINT command) {
    const auto key = manager.GetPanel().GetButton(position);
    return key && static_cast<UINT>(key->GetCommandValue()) == command;
  }

  CDrivenTickClock m_clock;
  ui::testing::CToolkitScreen m_screen{1};
  CCountingDialogs m_dialogs;
};

TEST_F(PavingDisplayManagerTest, KeysByMachineTypeAndDesign) {
  {
    // The inner scope destroys the kerb manager before the paver's is made, so the two never live
    // together.
    auto kerb = Make(eKerbAndGutterMachine);
    EXPECT_EQ(kerb->GetScreenCount(), 7);
    EXPECT_FALSE(Holds(*kerb, CDisplayManager::kDirectionPosition, CDisplayManager::kDirectionKey));
    EXPECT_FALSE(Holds(*kerb, CDisplayManager::kOffsetsPosition, CDisplayManager::kOffsetsKey));
    EXPECT_EQ(Caption(*kerb, CDisplayManager::kTotalStationPosition), "ZWJ");
    // Loading a design shows the offsets key at once.
    Keys().CurrentDesign.SetValue("Road.dsz", nullptr);
    // The setting is written before the message is handed over. Parameter 0 goes with a loaded
    // design, 1 with a removed one.
    kerb->OnConfigurationChange(Change(6, 0));
    EXPECT_EQ(Caption(*kerb, CDisplayManager::kOffsetsPosition), "Offsets");
    EXPECT_TRUE(kerb->IsDesignLoaded());
    Keys().CurrentDesign.SetValue("", nullptr);
    kerb->OnConfigurationChange(Change(6, 1));
    EXPECT_FALSE(Holds(*kerb, CDisplayManager::kOffsetsPosition, CDisplayManager::kOffsetsKey));
    EXPECT_FALSE(kerb->IsDesignLoaded());
  }
  auto paver = Make(ePaver);
  EXPECT_EQ(Caption(*paver, CDisplayManager::kDirectionPosition), "Direction:\nUnknown");
  // The status bar takes the bottom of the display area.
  EXPECT_EQ(paver->GetDisplayArea().bottom, 234 - CDisplayManager::kStatusBarHeight);
}

TEST_F(PavingDisplayManagerTest, TheDirectionFollowsTheNewestPositioningResult) {
  auto manager = Make(ePaver);
  const CSBE_DirectionIcon* icon = manager->GetDirectionIcon();
  ASSERT_NE(icon, nullptr);
  manager->Update();  // no result: unknown stays
  EXPECT_EQ(manager->GetTravelDirection(), CDisplayManager::eUnknown);
  // The icon numbers differ from the direction values: unknown, forward and reverse are 0, 1 and 2
  // here, but 2, 0 and 1 in EDirection.
  EXPECT_EQ(icon->m_nDirection, 0);

  struct CStep {
    bool m_bReverse;
    DWORD m_dwAgeMs;
    const char* m_szCaption;
    int m_nIcon;
  };
  // The steps share one manager and build on each other. The repeated Forward must leave
  // everything as it is. The last step keeps a forward result but expects Reverse, because an age
  // of 1000 ms already reaches kPositionMaxAgeMs.
  const CStep steps[] = {
      {false, 0, "Direction:\nForward", 1},
      {false, 0, "Direction:\nForward", 1},
      {true, 0, "Direction:\nReverse", 2},
      {false, 1000, "Direction:\nReverse", 2},  // a second old: nothing changes
  };
  for (const CStep& step : steps) {
    KeepAsLatest(Moving(step.m_bReverse));
    // The clock moves after the result is kept, which is what gives the result its age at the
    // Update below.
    m_clock.Advance(step.m_dwAgeMs);
    manager->Update();
    EXPECT_EQ(Caption(*manager, CDisplayManager::kDirectionPosition), step.m_szCaption);
    EXPECT_EQ(icon->m_nDirection, step.m_nIcon);
  }
}

// At 480 x 234 the direction key shows each of its captions whole in the font the program's soft
// keys draw with: the program fills no font slot for them, so they take the default GUI font.
TEST_F(PavingDisplayManagerTest, EveryDirectionCaptionFitsTheKeyAt480x234) {
  DeleteFontSlots();
  auto manager = Make(ePaver);
  ASSERT_EQ(GetScreenWidth(), 480);
  ASSERT_EQ(GetScreenHeight(), 234);
  const std::shared_ptr<CQM_SoftkeyButton> key = manager->GetPanel().GetButton(CDisplayManager::kDirectionPosition);
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->m_hWnd, nullptr);
  for (int32_t direction : {CDisplayManager::eUnknown, CDisplayManager::eForward, CDisplayManager::eReverse}) {
    manager->SetTravelDirectionForTest(direction);
    manager->RelabelSoftkeys();
    key->RedrawWindow();
    host::PumpMessages();
    // Without at least one completed fit, the comparison below would say nothing about the font.
    EXPECT_GE(key->GetFitCount(), 1);
    EXPECT_EQ(key->GetFittedCaption(), key->GetCaption()) << CDisplayManager::DirectionWord(direction);
  }
}

TEST_F(PavingDisplayManagerTest, ReleasedKeysOpenTheirDialogsOrAskForTheOtherDirection) {
  auto manager = Make(ePaver);
  // Has to exist before the direction key is released, or the event would go uncounted.
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> events;
  manager->SoftkeyReleased(CDisplayManager::kTotalStationPosition);
  EXPECT_EQ(m_dialogs.m_nTotalStation, 1);
  manager->SoftkeyReleased(CDisplayManager::kDirectionPosition);
  ASSERT_EQ(events.Count(), 1u);
  EXPECT_EQ(static_cast<int>(events.Last()->GetEvent()), 9);
  // The key asks for the other direction but does not set it: the caption waits for a positioning
  // result.
  EXPECT_EQ(Caption(*manager, CDisplayManager::kDirectionPosition), "Direction:\nUnknown");
  Keys().CurrentDesign.SetValue("Road.dsz", nullptr);
  manager->RelabelSoftkeys();
  manager->SoftkeyReleased(CDisplayManager::kOffsetsPosition);
  EXPECT_EQ(m_dialogs.m_nOffsets, 1);
  manager->SoftkeyReleased(0);  // an empty slot
  // Once shutdown has started a released key opens nothing, so the count below is still the 1 from
  // the first release. The flag is not part of the fixture and is put back for later tests.
  SetShutdownStarted(true);
  manager->SoftkeyReleased(CDisplayManager::kTotalStationPosition);
  SetShutdownStarted(false);
  EXPECT_EQ(m_dialogs.m_nTotalStation, 1);
}

TEST_F(PavingDisplayManagerTest, AnImpossibleDirectionIsLoggedAndLabelledUnknown) {
  auto manager = Make(ePaver);
  CTraceCapture trace;
  manager->SetTravelDirectionForTest(7);
  manager->RelabelSoftkeys();
  EXPECT_TRUE(
      trace.Contains("FATAL - CDisplayManager::CreateSoftkeys: Unknown direction - cannot label direction softkey."));
  EXPECT_EQ(Caption(*manager, CDisplayManager::kDirectionPosition), "Direction:\nUnknown");
}

}  // namespace
}  // namespace kavren

namespace kavren {
namespace {

// The navigation processor asks from its own thread which screen is shown.
TEST_F(PavingDisplayManagerTest, TheShownScreenIsReadableWhileTheManagerLives) {
  EXPECT_EQ(CDisplayManager::GetShownScreen(), -1);
  // Declared outside the inner scope so that the windows outlive the manager, which is given plain
  // pointers to them.
  std::vector<std::unique_ptr<ui::testing::CRecordingDisplayWindow>> windows;
  std::string journal;
  {
    auto manager = Make(ePaver);
    for (int screen = 0; screen < 2; ++screen) {
      windows.push_back(std::make_unique<ui::testing::CRecordingDisplayWindow>(
          "s" + std::to_string(screen), CDisplayWindow::eLayoutFirstFilling, 0, &journal));
      ASSERT_TRUE(manager->AddDisplayWindow(windows.back().get(), screen));
    }
    ASSERT_TRUE(manager->LayoutScreens());
    EXPECT_EQ(CDisplayManager::GetShownScreen(), 0);
    manager->SelectScreen(1);
    // -2 is neither a screen number nor the -1 for no manager, so a 1 below can only come from the
    // thread.
    int seen = -2;
    std::thread reader([&] { seen = CDisplayManager::GetShownScreen(); });
    // Joining before the read makes the thread's write to seen visible here without a lock.
    reader.join();
    EXPECT_EQ(seen, 1);
  }
  EXPECT_EQ(CDisplayManager::GetShownScreen(), -1);
}

}  // namespace
}  // namespace kavren
