/*
 * Checks the registered tune services against real keys in the settings store: the values written
 * by Key come back through the service, and a switch of sources shows in the same keys.
 */
#include "Kelvor/app/ValveWorkServices.h"

#include <gtest/gtest.h>

#include "SharedLib/ui/dialogs/ValveLaunchers.h"
#include "devices/valvetune/AutoTuneServices.h"
#include "gnc/controls/ControlsStateManager.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

store::CKeyID<int> Key(const char* name, int value) {
  store::CKeyID<int> key;
  key.Initialise(store::GetAppSettings(), name, store::MakeIntegerKeyAttributes(value, 0, 15));
  // Written without a change set, so the value is in the store before the services read it.
  key.SetValue(value, nullptr);
  return key;
}

class ValveWorkServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterValveWorkServices(); }
  // The registered services and hooks outlive the fixture, so they are taken out again for the
  // next test.
  void TearDown() override {
    SetAutoTuneServices(nullptr);
    SetValveCalibrationHooks({});
  }
};

TEST_F(ValveWorkServicesTest, TheTuneSwitchesBothTwoDSourcesInOneRevisionAndReadsTheMethodAndUnits) {
  const store::CKeyID<int> left = Key("Display.VGSettings.General.LeftSensorType2D", 1);
  const store::CKeyID<int> right = Key("Display.VGSettings.General.RightSensorType2D", 4);
  Key("Display.VGSettings.General.InsetMethodEntry2D", 9);
  // Only distance unit 1 counts as metric, so 2 must answer false.
  Key("Display.Units.Distance", 2);
  const std::shared_ptr<CAutoTuneServices> services = GetAutoTuneServices();
  EXPECT_EQ(services->GetLeftGuidanceSource(), 1);
  EXPECT_EQ(services->GetRightGuidanceSource(), 4);
  EXPECT_EQ(services->GetVerticalGuidanceMethod(), 9);
  EXPECT_FALSE(services->IsDistanceMetric());

  // Read after the keys are set up, so that only the writes of SetGuidanceSources are counted.
  const LONG before = store::GetAppSettings().GetRevision();
  services->SetGuidanceSources(3, 3);
  EXPECT_EQ(store::GetAppSettings().GetRevision(), before + 1);
  EXPECT_EQ(left.GetValue(), 3);
  EXPECT_EQ(right.GetValue(), 3);
  // A tune starts only on the controls state manager's record of calibrated valves.
  EXPECT_EQ(services->AreValvesCalibrated(), AreValvesCalibrated());
}

}  // namespace
