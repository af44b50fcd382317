// The sensor diagnostics dialogs: the age limits of each machine's rows, absent readings, the
// paver's cross-slope size and direction, and the mast rows of each mast position.

#include "Kavren/setup/SensorDiagnosticsDialogs.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <numbers>

#include "Kavren/setup/testing/SetupDialogTest.h"

namespace setup {
namespace {

using namespace testing;

// Tests pass this fixed clock to Refresh, so a reading's age is exact: a stamp of kNow - 1000 is
// 1000 ms old, whatever the real time.
constexpr DWORD kNow = 50000;
// One degree in radians. Readings are handed over in radians, so 1.5 * kDegree stands for a field
// text of 1.5 degrees.
constexpr double kDegree = std::numbers::pi / 180;

// Fills one entry and leaves the others as the data object's constructor set them. The index is
// not checked, so it has to be one of the reading constants.
CSensorDiagnosticsData Reading(int index, double value, DWORD stamp) {
  CSensorDiagnosticsData data;
  data.m_aEntries[static_cast<size_t>(index)] = {value, stamp};
  return data;
}

class SensorDiagnosticsTest : public CSetupDialogTest {
 protected:
  // The steps in act run while the modal dialog is open, and Escape then closes it so that Run can
  // return. A failed ASSERT inside act leaves only that lambda, so Escape is still sent and the
  // test does not hang.
  INT_PTR RunSensors(std::function<void()> act) {
    return Run(
        [] {
          ShowSensorDiagnostics();
          return INT_PTR{0};
        },
        {Up("open", [act] {
          act();
          CModalScript::Key(VK_ESCAPE);
        })});
  }
};

TEST_F(SensorDiagnosticsTest, KerbRowsShowAReadingUpToExactly1000MsOldAndNothingNewerThanNow) {
  // The machine type is set before the dialog opens, because the lookup of the front dialog below
  // expects the kerb-and-gutter class.
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  RunSensors([] {
    auto* dialog = Front<CKGSensorDiagnosticsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(324), "°");
    struct SCase {
      double value;
      DWORD stamp;
      const char* shown;
    };
    // An age of 1000 ms is still shown and 1001 ms is not. A stamp one ahead of now must not count
    // as fresh; in unsigned DWORD arithmetic its age would wrap to 4294967295. The value 1e308
    // stands for an absent reading and gives N/A despite its fresh stamp, and -2.5 degrees keeps
    // its sign.
    for (const SCase& c :
         {SCase{kDegree, kNow - 1000, "1.000"}, SCase{kDegree, kNow - 1001, "N/A"}, SCase{kDegree, kNow + 1, "N/A"},
          SCase{1e308, kNow, "N/A"}, SCase{-2.5 * kDegree, kNow, "-2.500"}}) {
      CSensorDiagnosticsData data = Reading(eCrossSlope, c.value, c.stamp);
      // The same value and stamp go into a rate entry, so that an angle row and a rate row are
      // held to the same limit.
      data.m_aEntries[eYawRate] = {c.value, c.stamp};
      dialog->Refresh(&data, kNow);
      EXPECT_EQ(Text(41), c.shown) << c.stamp;
      EXPECT_EQ(Text(49), c.shown) << "yaw rate";
    }
    // Without a data object the fields go blank, which differs from the N/A of a stale or absent
    // reading.
    dialog->Refresh(nullptr, kNow);
    EXPECT_EQ(Text(41), "");
    EXPECT_EQ(Text(48), "");
  });
}

TEST_F(SensorDiagnosticsTest, PaverCrossSlopeShowsItsSizeWithTheDirectionAsAnIconAndStaleOrAbsentAsNA) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // Crossfall unit 1 makes the cross slope a percentage, as the unit label checked below shows.
  Keys().UnitsCrossfall.SetValue(static_cast<kavren::ESlopeUnitsType>(1), nullptr);
  RunSensors([] {
    auto* dialog = Front<CPaverSensorDiagnosticsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(324), "%");
    // Before the first Refresh the field already reads N/A.
    EXPECT_EQ(Text(4067), "N/A");
    struct SCase {
      double value;
      DWORD stamp;
      const char* shown;
      const char* icon;
    };
    // The angle is turned into a grade: atan(-0.02) has the tangent -0.02 and shows as 2.0, its
    // sign moved to the icon. atan(-0.0001) is 0.01 %, which rounds to 0.0 and so gets the level
    // icon. The paver is one millisecond stricter than the kerb rows: 999 ms is shown, 1000 ms is
    // N/A. Each N/A comes with the level icon.
    for (const SCase& c :
         {SCase{std::atan(-0.02), kNow - 999, "2.0", " %grade\\"}, SCase{std::atan(0.031), kNow, "3.1", " %grade/"},
          SCase{std::atan(-0.0001), kNow, "0.0", " %level"}, SCase{std::atan(0.02), kNow - 1000, "N/A", " %level"},
          // A stamp after now is stale, and an absent value is no reading.
          SCase{std::atan(0.02), kNow + 5, "N/A", " %level"}, SCase{1e308, kNow, "N/A", " %level"}}) {
      const CSensorDiagnosticsData data = Reading(eCrossSlope, c.value, c.stamp);
      dialog->Refresh(&data, kNow);
      EXPECT_EQ(Text(4067), c.shown) << c.value << " at " << c.stamp;
      EXPECT_EQ(dialog->GetIconText(), c.icon) << c.value;
    }
  });
}

TEST_F(SensorDiagnosticsTest, MastRowsFollowTheMastPosition) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // Position 2 is the right mast alone: the first pair of mast rows takes the right mast's wording
  // and the other mast controls are hidden.
  Keys().PaverMastPosition.SetValue(2, nullptr);
  RunSensors([] {
    EXPECT_EQ(Text(4073), "Right mast lean back (- = forward):");
    EXPECT_EQ(Text(4074), "Right mast lean in from screed tip (- = out):");
    EXPECT_FALSE(Visible(4075));
    EXPECT_FALSE(Visible(4071));
    EXPECT_FALSE(Visible(4078));
    CSensorDiagnosticsData data = Reading(eRightMastSlope, kDegree, kNow);
    // The pitch is exactly 1000 ms old and the slope is fresh, which shows that each entry is
    // judged by its own stamp.
    data.m_aEntries[eRightMastPitch] = {kDegree, kNow - 1000};
    Front<CPaverSensorDiagnosticsDialog>()->Refresh(&data, kNow);
    EXPECT_EQ(Text(4069), "1.0");
    EXPECT_EQ(Text(4068), "N/A");
  });
  // Position 3 is both masts. Field 4069 now belongs to the left mast and 4071 to the right.
  Keys().PaverMastPosition.SetValue(3, nullptr);
  RunSensors([] {
    EXPECT_TRUE(Visible(4076));
    EXPECT_EQ(Text(4074), "Left mast lean in from screed tip (- = out):");
    CSensorDiagnosticsData data = Reading(eLeftMastSlope, 2 * kDegree, kNow);
    // Both masts get the same 2 degrees, so the opposite signs below can come only from the left
    // mast's inversion.
    data.m_aEntries[eRightMastSlope] = {2 * kDegree, kNow};
    Front<CPaverSensorDiagnosticsDialog>()->Refresh(&data, kNow);
    EXPECT_EQ(Text(4069), "-2.0");  // the left mast's lean in, sign inverted
    EXPECT_EQ(Text(4071), "2.0");
  });
}

TEST_F(SensorDiagnosticsTest, Screen) {
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  Keys().PaverMastPosition.SetValue(3, nullptr);
  Keys().UnitsCrossfall.SetValue(static_cast<kavren::ESlopeUnitsType>(1), nullptr);
  RunSensors([] {
    CSensorDiagnosticsData data = Reading(eCrossSlope, std::atan(-0.02), kNow);
    data.m_aEntries[eLeftMastPitch] = {1.5 * kDegree, kNow};
    data.m_aEntries[eLeftMastSlope] = {0.5 * kDegree, kNow};
    data.m_aEntries[eRightMastPitch] = {-0.5 * kDegree, kNow};
    Front<CPaverSensorDiagnosticsDialog>()->Refresh(&data, kNow);
    ExpectScreen("paver_sensors.png");
  });
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  RunSensors([] {
    CSensorDiagnosticsData data = Reading(eCrossSlope, 1.25 * kDegree, kNow);
    data.m_aEntries[ePitch] = {-0.5 * kDegree, kNow};
    // At 2000 ms the yaw is past the kerb limit, so the reference picture also covers a stale row
    // beside fresh ones.
    data.m_aEntries[eYaw] = {92 * kDegree, kNow - 2000};
    data.m_aEntries[eCrossSlopeRate] = {0.1 * kDegree, kNow};
    Front<CKGSensorDiagnosticsDialog>()->Refresh(&data, kNow);
    ExpectScreen("kerb_sensors.png");
  });
}

// Each kerb reading goes to its own field, in degrees with three decimals; the paver's one-mast
// rows show the left mast's pitch and inverted lean in, and the cross-slope row's label.
TEST_F(SensorDiagnosticsTest, EachReadingInItsOwnField) {
  Keys().MachineType.SetValue(kavren::eKerbAndGutterMachine, nullptr);
  RunSensors([] {
    EXPECT_EQ(Text(325), "°");
    EXPECT_EQ(Text(327), "°");
    CSensorDiagnosticsData data;
    // Pairs each reading with the control that must show it. The values run from 1 to 6 degrees,
    // all different, so two swapped fields would fail.
    const struct {
      int reading;
      int field;
    } map[] = {{eCrossSlope, 41}, {ePitch, 184}, {eYaw, 349}, {eCrossSlopeRate, 47}, {ePitchRate, 48}, {eYawRate, 49}};
    double degrees = 1;
    for (const auto& m : map) data.m_aEntries[static_cast<size_t>(m.reading)] = {degrees++ * kDegree, kNow};
    Front<CKGSensorDiagnosticsDialog>()->Refresh(&data, kNow);
    // Restarts the count so that the second pass expects the values in the order the first pass
    // handed them out.
    degrees = 1;
    for (const auto& m : map) {
      char expected[16];
      std::snprintf(expected, sizeof expected, "%.3f", degrees++);
      EXPECT_EQ(Text(m.field), expected) << m.field;
    }
  });
  Keys().MachineType.SetValue(kavren::ePaver, nullptr);
  // Position 1 is the left mast alone, which uses the same fields as the right mast does at
  // position 2.
  Keys().PaverMastPosition.SetValue(1, nullptr);
  RunSensors([] {
    EXPECT_EQ(Text(4072), "Cross slope:");
    EXPECT_EQ(Text(4073), "Left mast lean back (- = forward):");
    CSensorDiagnosticsData data = Reading(eLeftMastPitch, 1.5 * kDegree, kNow);
    data.m_aEntries[eLeftMastSlope] = {2 * kDegree, kNow};
    Front<CPaverSensorDiagnosticsDialog>()->Refresh(&data, kNow);
    EXPECT_EQ(Text(4068), "1.5");
    EXPECT_EQ(Text(4069), "-2.0");
  });
}

}  // namespace
}  // namespace setup
