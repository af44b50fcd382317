// The single-sensor calibrations' texts that follow the machine: the body sensor's caption on
// excavators and backhoe loaders, the left mast on a machine with two receivers, and the mainfall
// picture of an inverted sensor.

#include <gtest/gtest.h>

#include "Kelvor/dialogs/calibration/IndividualSensorCalDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"

namespace calibration {
namespace {

TEST(IndividualSensorCalWordsCheck, PitchTextsFollowTheMachine) {
  const struct {
    int type, mastSensor;
    const char* caption;
    const char* instructions;
  } cases[] = {
      {25, 0, "Calibrate Body Sensor(s)", "Park with the mast vertical, and press 'Calibrate'."},
      {37, 0, "Calibrate Body Sensor(s)", "Park with the mast vertical, and press 'Calibrate'."},
      {23, 1, "Calibrate Pitch Sensor", "Park with the left mast vertical, and press 'Calibrate'."},
      {23, 2, "Calibrate Pitch Sensor", "Park with the mast vertical, and press 'Calibrate'."},
  };
  for (const auto& c : cases) {
    CMachineTestRegistry registry{c.type};
    registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mastSensor);
    RecreateMachine();
    const IndividualSensorVariant pitch = MakeBladePitchVariant();
    EXPECT_EQ(pitch.m_strCaption, c.caption) << c.type;
    EXPECT_EQ(pitch.m_strInstructions, c.instructions) << c.type << " " << c.mastSensor;
  }
}

}  // namespace
}  // namespace calibration
