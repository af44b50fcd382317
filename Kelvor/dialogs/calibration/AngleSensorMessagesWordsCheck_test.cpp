// The angle-sensor boxes: the sensor each names by machine and body sensor, their texts, the Esc
// line, and the variance they share with the valve limits.

#include <gtest/gtest.h>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "Kelvor/dialogs/calibration/SensorCalibration.h"

namespace calibration {
namespace {

TEST(AngleSensorMessagesWordsCheck, NamesByMachineAndBodySensor) {
  const struct {
    AngleSensorMachine machine;
    const char *pitch, *roll;
  } cases[] = {
      {{true, 0}, "KV635/KV715", "KV635/KV715"},
      {{true, 1}, "KV83", "Cross Slope Sensor"},
      {{true, 2}, "KV83", "KV755"},
      {{true, 3}, "KV83", "Cross Slope Sensor"},
      {{false, 0}, "KV755", "KV755"},
      {{false, 2}, "KV755", "KV755"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPitchSensorName(c.machine), c.pitch) << c.machine.m_nBodySensor;
    EXPECT_EQ(GetRollSensorName(c.machine), c.roll) << c.machine.m_nBodySensor;
  }
}

TEST(AngleSensorMessagesWordsCheck, BoxTexts) {
  const AngleSensorMachine excavator{true, 1}, dozer{false, 0};
  const struct {
    EAngleSensorBox box;
    AngleSensorMachine machine;
    bool esc;
    const char *title, *text, *whatToDo;
  } cases[] = {
      {EAngleSensorBox::ePitchConnection, excavator, false, "Pitch Sensor Error", "Pitch data is not available.",
       "Check the KV83 connection.\n"},
      {EAngleSensorBox::eSlopeConnection, excavator, false, "Roll Sensor Error", "Roll sensor data is not available.",
       "Check the Cross Slope Sensor connection.\n"},
      {EAngleSensorBox::eSlopeConnection, dozer, true, "Slope Sensor Error", "Slope data is not available.",
       "Check the KV755 connection.\nPress OK to continue, or press Esc to cancel."},
      {EAngleSensorBox::ePitchFirmware, dozer, false, "Pitch Sensor Error", "Pitch data is not available.",
       "Check the KV755 firmware version.\n"},
      // The slope firmware box keeps its slope texts on an excavator, naming the roll sensor.
      {EAngleSensorBox::eSlopeFirmware, excavator, false, "Slope Sensor Error", "Slope data is not available.",
       "Check the Cross Slope Sensor firmware version.\n"},
  };
  for (const auto& c : cases) {
    const MessageTexts texts = GetAngleSensorBox(c.box, c.machine, c.esc);
    EXPECT_EQ(texts.m_strTitle, c.title);
    EXPECT_EQ(texts.m_strText, c.text);
    EXPECT_EQ(texts.m_strWhatToDo, c.whatToDo);
  }
}

TEST(AngleSensorMessagesWordsCheck, PopulationVariance) {
  // 1, 2, 3, 4: mean 2.5, population variance 1.25.
  EXPECT_DOUBLE_EQ(ComputeVariance(4, 10, 30), 1.25);
  EXPECT_EQ(ComputeVariance(3, 1.5, 0.75), 0.0);  // three readings of 0.5
}

}  // namespace
}  // namespace calibration
