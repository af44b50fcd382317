// The total-station measure-up pages against hand-worked values: their measuring texts, the pole
// reduction, the percent of a static point on its way, and a centre of rotation that waits while
// the instrument has lost the target.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/measureup/QYJMeasureUpWizard.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/sensors/QYJSensorData.h"

namespace measureup {
namespace {

// The defaults, status 0 and state 12, make a reading that the static point below takes as usable.
// The lost-tracking test passes status 4 and its own state instead.
CQYJSensorData Reading(const C3DCoord& target, int status = 0, int state = 12) {
  CQYJSensorData reading;
  reading.SetStatus(status);
  reading.m_nStatusCode = state;
  reading.m_target = target;
  return reading;
}

class QYJMeasureUpWordsCheck : public ::testing::Test {
 protected:
  CMachineTestRegistry m_registry{25};
  CDrivenTickClock m_clock;
};

TEST_F(QYJMeasureUpWordsCheck, MeasuringTextsAndPoleReduction) {
  CSingleQYJMeasureUpEntry point("Boom Pin", "text", true, false);
  EXPECT_EQ(point.GetMeasuringText(), "ZWJ measurements are being taken.\n\nThis will take approximately 4 seconds.");
  // 1e308 stands for a height that has not been set, so a caller has to tell it apart from a real
  // reduction before doing arithmetic with it.
  EXPECT_EQ(point.GetHeightReduction(), 1e308) << "no pole height yet";
  point.SetPoleHeight(2.0);
  EXPECT_DOUBLE_EQ(point.GetHeightReduction(), 2.0 + GetMastTopToTargetOffset());

  CCORQYJMeasureUpEntry centre("Center of Rotation Measurements", "%1 %2");
  EXPECT_EQ(centre.GetMeasuringText(),
            "Center of Rotation measurements are being taken.\n\nRotate the machine by at least 230 degrees 4 times "
            "without blocking the view of the target.");
}

TEST_F(QYJMeasureUpWordsCheck, StaticPointPercentOnItsWay) {
  // 30 readings: steady ones count 100 / 30 each, noisy ones (variance vector over 0.02) 80 / 30.
  struct Case {
    // The x value alternates between 1 - jitter and 1 + jitter. With 0.25 it jumps between 0.75
    // and 1.25, a variance of about 0.06 and so over 0.02. Fifteen readings then give 15 * 80 / 30
    // = 40, against 15 * 100 / 30 = 50 for the steady case.
    double jitter, maximumMovement;
    int percentAfter15;
  } cases[] = {{0.0, 0.02, 50}, {0.25, 1.0, 40}};
  for (const Case& c : cases) {
    // The noisy case needs the wider limit of 1.0, because its readings lie 0.5 apart. The setting
    // is written before the entry is made, so the entry finds it whenever it reads it.
    WriteDouble(ESection::eDimensions, regid::Dimensions::QYJMachineMeasurementSingleMaxMovement, c.maximumMovement,
                eLogNever);
    CSingleQYJMeasureUpEntry entry("Boom Pin", "text", false, false);
    int percent = 0;
    std::string failure, status, action;
    for (int i = 0; i < 15; ++i) {
      const CQYJSensorData reading = Reading({1 + (i % 2 ? c.jitter : -c.jitter), 2, 3});
      ASSERT_EQ(entry.ProcessQYJReading(&reading, &percent, &failure, &status, &action),
                C3DMeasureUpEntry::eInProgress);
    }
    EXPECT_EQ(percent, c.percentAfter15) << c.jitter;
  }
}

TEST_F(QYJMeasureUpWordsCheck, CentreOfRotationWaitsWhileTrackingIsLost) {
  CCORQYJMeasureUpEntry entry("Center of Rotation Measurements", "%1 %2");
  // States 0 and 9 and above wait with "Tracking Lost"; 1 to 7 fail.
  struct Case {
    // One entry takes all six readings in turn, so the waiting states come first and their checks
    // see an entry that has not failed yet.
    int state;
    int result;
  } cases[] = {{0, C3DMeasureUpEntry::eInProgress},  {9, C3DMeasureUpEntry::eInProgress},
               {11, C3DMeasureUpEntry::eInProgress}, {14, C3DMeasureUpEntry::eInProgress},
               {1, C3DMeasureUpEntry::eFailed},      {7, C3DMeasureUpEntry::eFailed}};
  for (const Case& c : cases) {
    const CQYJSensorData lost = Reading({1, 2, 3}, 4, c.state);
    // Starting at -1 shows that the 0 expected below was written by the call and not left over.
    int percent = -1;
    std::string failure, status, action;
    EXPECT_EQ(entry.ProcessQYJReading(&lost, &percent, &failure, &status, &action), c.result) << c.state;
    if (c.result == C3DMeasureUpEntry::eInProgress) {
      EXPECT_EQ(action, "Tracking Lost") << c.state;
      EXPECT_EQ(status, "Rotation 1 of 4") << c.state;
      EXPECT_EQ(percent, 0) << c.state;
    }
  }
  EXPECT_EQ(entry.GetPointCount(), 0u) << "no point from a reading that is not tracked";
}

}  // namespace
}  // namespace measureup
