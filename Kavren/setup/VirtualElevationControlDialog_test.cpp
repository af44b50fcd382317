// The virtual elevation control dialog: its live fields (decimals, absent values, the distance
// to the next adjustment against the setting as entered), the refresh from the newest copies,
// the soft keys' events, an edited threshold written on OK, and its screen.

#include "Kavren/setup/VirtualElevationControlDialog.h"

#include <gtest/gtest.h>

#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/messages/VirtualElevationController.h"
#include "Kavren/setup/testing/SetupDialogTest.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"

namespace setup::VirtualElevationControlDialog {
namespace {

using namespace setup::testing;
using CDialog = CVirtualElevationControlDialog;

// A controller that has seen `samples` cycles of the errors, the last at (0, 0).
CVirtualElevationController Controller(int samples, double underMast, double trailing) {
  CVirtualElevationController vec(30);
  CVirtualElevationController::SSettings settings;
  settings.minDistanceTravelled = 1e9;  // no step: the state alone
  double offset = 0;
  for (int i = 0; i < samples; ++i) vec.Update(0, 0, underMast + (i % 2) * 0.002, trailing, settings, offset);
  return vec;
}

C3DSolution MastAt(double x, double y) {
  C3DSolution solution;
  solution.m_points[7] = {x, y, 100};
  return solution;
}

class VirtualElevationDialogTest : public CSetupDialogTest {
 protected:
  void SetUp() override {
    CSetupDialogTest::SetUp();
    Keys().MachineType.SetValue(kavren::ePaver, nullptr);
    kavren::GetLatestValueStore();
    kavren::ClearLatestValues();
  }
  void TearDown() override {
    kavren::DeleteLatestValueStore();
    kavren::ClearLatestValues();
    CSetupDialogTest::TearDown();
  }
  INT_PTR RunDialog(std::function<void()> act, int key = VK_ESCAPE) {
    return Run(
        [] {
          ShowVirtualElevationControlDialog();
          return INT_PTR{0};
        },
        {Up("open", [act, key] {
          act();
          CModalScript::Key(key);
        })});
  }
  ui::testing::CDrivenWindowTimers m_timers;
};

TEST_F(VirtualElevationDialogTest, FieldsShowTheCopyWithTheirDecimalsAndNothingWithoutOne) {
  Keys().VECOffset.SetValue(0.0125, nullptr);
  Keys().VECThresholdToAdjustMinDistanceTravelled.SetValue(3.7, nullptr);
  RunDialog([] {
    auto* dialog = Front<CDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(CDialog::kFilter1), "") << "nothing yet";
    const CVirtualElevationController vec = Controller(30, 0.01, 0.015);
    const C3DSolution solution = MastAt(0, 1);
    dialog->Refresh(&vec, &solution);
    EXPECT_EQ(Text(CDialog::kFilter1), "0.015");
    EXPECT_EQ(Text(CDialog::kFilter2), "0.015");
    EXPECT_EQ(Text(CDialog::kUnderMastMean), "0.011");
    EXPECT_EQ(Text(CDialog::kUnderMastVariance), "0.000001");
    EXPECT_EQ(Text(CDialog::kTrailingEdgeMean), "0.015");
    EXPECT_EQ(Text(CDialog::kTrailingEdgeVariance), "0.000000");
    EXPECT_EQ(Text(CDialog::kDistanceToNext), "2.700") << "against 3.7 m, not the 3 m the controller acts on";
    EXPECT_EQ(Text(CDialog::kOffset), "0.013");

    struct SCase {
      const char* what;
      double x, y;
      bool solution;
      const char* shown;
    };
    for (const SCase& c : {SCase{"3.7 m away", 3.7, 0, true, "0.000"}, SCase{"beyond", 4, 0, true, "unknown"},
                           SCase{"no position", 0, 0, false, "unknown"}}) {
      const C3DSolution at = MastAt(c.x, c.y);
      dialog->Refresh(&vec, c.solution ? &at : nullptr);
      EXPECT_EQ(Text(CDialog::kDistanceToNext), c.shown) << c.what;
    }
    // An absent error in the windows: their statistics are unknown.
    CVirtualElevationController absent = Controller(5, 0.01, 0.015);
    double offset = 0;
    absent.Update(0, 0, 1e308, 1e308, {}, offset);
    dialog->Refresh(&absent, &solution);
    EXPECT_EQ(Text(CDialog::kTrailingEdgeMean), "unknown");
    EXPECT_EQ(Text(CDialog::kUnderMastVariance), "unknown");
    EXPECT_EQ(Text(CDialog::kFilter2), "0.015") << "the filters held";
    dialog->Refresh(nullptr, &solution);
    EXPECT_EQ(Text(CDialog::kFilter2), "");
    EXPECT_EQ(Text(CDialog::kOffset), "");
  });
}

TEST_F(VirtualElevationDialogTest, RefreshesFromTheNewestCopiesEvery500MsAndDropsOldOnes) {
  RunDialog([this] {
    ASSERT_TRUE(m_timers.WaitForScheduled(1));
    (new CMessage<CVirtualElevationController>(MakePooled<CVirtualElevationController>(Controller(30, 0.002, -0.004))))
        ->Publish();
    (new CMessage<C3DSolution>(MakePooled<C3DSolution>(MastAt(0, 1))))->Publish();
    m_timers.Advance(499);
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
    EXPECT_EQ(Text(CDialog::kFilter1), "");
    m_timers.Advance(2);
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([] { return Text(CDialog::kFilter1) == "-0.004"; }));
    EXPECT_EQ(Text(CDialog::kDistanceToNext), "2.000");
    // Over 1000 ms old: cleared, not left standing.
    m_timers.Advance(1001);
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([] { return Text(CDialog::kFilter1).empty(); }));
  });
}

TEST_F(VirtualElevationDialogTest, SoftKeysResetOffsetAndFilterAndOkWritesAnEditedThreshold) {
  Keys().VECThresholdToAdjustDeadband.SetValue(0.001, nullptr);
  EXPECT_EQ(RunDialog(
                [this] {
                  EXPECT_EQ(Text(4124), "0.001");
                  EXPECT_EQ(Text(4125), "0.000100") << "variances with six decimals";
                  Front<CQM_SoftkeyDialog>()->SoftkeyPressed(4);
                  Front<CQM_SoftkeyDialog>()->SoftkeyPressed(5);
                  EXPECT_EQ(Events(), (std::vector<std::pair<int, unsigned>>{{142, 0}, {143, 0}}));
                  Type(4124, "0.002");
                },
                VK_RETURN),
            0);
  EXPECT_DOUBLE_EQ(Keys().VECThresholdToAdjustDeadband.GetValue(), 0.002);
  EXPECT_EQ(Keys().VECThresholdToAdjustMinDistanceTravelled.GetValue(), 3.0) << "unedited: unchanged";
}

TEST_F(VirtualElevationDialogTest, OnAKerbMachineItOpensWithoutEntries) {
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  RunDialog([this] {
    EXPECT_EQ(Text(4124), "");
    EXPECT_EQ(Front<CDialog>()->GetSoftkey(4)->GetCaption(), "");
    EXPECT_EQ(m_timers.GetPendingCount(), 0u);
  });
}

TEST_F(VirtualElevationDialogTest, Screen) {
  Keys().VECOffset.SetValue(0.006, nullptr);
  RunDialog([] {
    const CVirtualElevationController vec = Controller(30, 0.002, 0.012);
    const C3DSolution solution = MastAt(1.2, 0.5);
    Front<CDialog>()->Refresh(&vec, &solution);
    ExpectScreen("virtual_elevation.png");
  });
}

}  // namespace
}  // namespace setup::VirtualElevationControlDialog
