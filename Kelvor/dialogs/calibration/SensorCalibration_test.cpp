// The sensor calibration protocol: the requests as a handler sees them, the check of an averaged
// buffer at its variance limits, which diagnostics records count, and the operator messages;
// the angle sensor boxes per machine kind.

#include "Kelvor/dialogs/calibration/SensorCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Kelvor/dialogs/calibration/AngleSensorMessages.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace calibration {
namespace {

// A sensor handler in least form: takes the calibration kinds for its device and answers each
// with the result it is given.
class CScriptedSensorHandler : public CMessageTrigger {
 public:
  // Subscribed for exactly the object's lifetime, so the bus does not call a handler that is gone.
  explicit CScriptedSensorHandler(LONG result) : m_lResult(result) { SubscribeToMessage<CRequest>(this); }
  ~CScriptedSensorHandler() override { UnsubscribeFromMessage<CRequest>(this); }
  using CMessageTrigger::ProcessMessage;
  // Kinds 43 to 47 are taken and the rest ignored, which relies on the five kinds being numbered
  // without a gap.
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    if (request->GetType() < kSensorDataRequest || request->GetType() > kValidateRequest) return;
    // Holding the shared pointer keeps the request alive for the test's checks after the publisher
    // has let go of it.
    m_vecTaken.push_back(request);
    // A data request gets no direct answer: its data comes later through the diagnostics. The
    // other four kinds are answered at once with the given result.
    if (request->GetType() != kSensorDataRequest) RespondToRequest(request, m_lResult);
  }
  LONG m_lResult;
  std::vector<std::shared_ptr<const CRequest>> m_vecTaken;
};

// The record is read right after publishing, without a message loop, so the handler must have been
// called by the time PublishSharedRequest returns.
TEST(SensorCalibrationTest, EachRequestKindReachesTheHandlerWithItsTargetAndPayload) {
  CScriptedSensorHandler handler(0);
  PublishSharedRequest(MakeSensorDataRequest());
  PublishSharedRequest(std::make_shared<const CZeroSensorRequest>(kBladeSlopeSensor));
  PublishSharedRequest(std::make_shared<const CZeroSensorRestoreRequest>(kBladePitchSensor));
  PublishSharedRequest(std::make_shared<const CCalibrateSensorRequest>(kCalibrateRequest, kMainfallSensor, 0.0123));
  PublishSharedRequest(std::make_shared<const CCalibrateSensorRequest>(kValidateRequest, kRotationSensor, -0.25));
  // An ASSERT, because the loop below reads five entries by index.
  ASSERT_EQ(handler.m_vecTaken.size(), 5u);
  // The data request has the general target 2; the other four carry the device number of their
  // sensor.
  const struct { LONG kind, target; } expected[] = {{43, 2}, {44, 30}, {45, 31}, {46, 33}, {47, 47}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(handler.m_vecTaken[i]->GetType(), expected[i].kind);
    EXPECT_EQ(handler.m_vecTaken[i]->GetArgument(), expected[i].target);
    // Each request waits 10000 ms for its answer, the data request included.
    EXPECT_EQ(handler.m_vecTaken[i]->GetTimeoutMessage()->GetInterval(), 10000u);
  }
  // Casting to a reference throws if the request has another class, so a wrong type cannot pass
  // unnoticed. The values are compared exactly because they are only carried, not calculated.
  EXPECT_EQ(dynamic_cast<const CCalibrateSensorRequest&>(*handler.m_vecTaken[3]).m_dValue, 0.0123);
  EXPECT_EQ(dynamic_cast<const CCalibrateSensorRequest&>(*handler.m_vecTaken[4]).m_dValue, -0.25);
}

TEST(SensorCalibrationTest, SensorIdentities) {
  // Indices 0 to 3 are the wizard's sensor slots. An index outside them, 4 or -1, gives 95, the
  // number for no sensor, whose name is empty.
  const int ids[] = {33, 30, 31, 47, 95, 95};
  const int indices[] = {0, 1, 2, 3, 4, -1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetSensorDeviceId(indices[i]), ids[i]) << indices[i];
  EXPECT_EQ(GetSensorName(33), "mainfall sensor");
  EXPECT_EQ(GetSensorName(47), "blade rotation sensor");
  // Device 34 has a name although none of the slots leads to it.
  EXPECT_EQ(GetSensorName(34), "Blade On Ground sensor");
  EXPECT_EQ(GetSensorName(95), "");
}

// A buffer of `count` readings about `mean` whose population variance is `variance` exactly
// (16 readings: the division is exact).
CAveragingDoubleBuffer Buffer(DWORD count, double mean, double variance) {
  // Works back from the wanted result: variance is the mean of the squares less the square of the
  // mean. Buffer(16, 0.01, 0) gets the sum 0.16 and the sum of squares 0.0016.
  CAveragingDoubleBuffer buffer;
  buffer.m_dwCount = count;
  buffer.m_dSum = mean * count;
  buffer.m_dSumOfSquares = (variance + mean * mean) * count;
  // Both extremes are set to the mean, whatever variance was asked for.
  buffer.m_dMinimum = buffer.m_dMaximum = mean;
  return buffer;
}

// The limit itself is accepted and the next larger double is refused. The counts 15, 14 and 0 then
// mark the borders between accepted, not enough data and no data.
TEST(SensorCalibrationTest, AveragedBufferAtAndAboveTheVarianceLimits) {
  CMachineTestRegistry registry(2);
  WriteDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation, 0.01, eLogNever);
  // The limit is the square of the setting: 0.01 * 0.01 = 0.0001.
  ASSERT_DOUBLE_EQ(GetBladeVarianceLimit(), 0.0001);
  EXPECT_EQ(kBodyVarianceLimit, 0.0175 * 0.0175);
  for (const double limit : {kBodyVarianceLimit, GetBladeVarianceLimit()}) {
    SCOPED_TRACE(limit);
    const CAveragingDoubleBuffer at = Buffer(16, 0, limit);
    // Makes sure that the buffer really sits on the limit. With a rounding error here, the check
    // below would no longer test the border. The mean is 0 so that its square adds no rounding.
    ASSERT_EQ(at.GetVariance(), limit);
    const AveragedValue accepted = CheckAveragedBuffer(at, limit);
    EXPECT_EQ(accepted.m_eCheck, EAveragingCheck::eAccepted);
    EXPECT_EQ(accepted.m_dMean, 0);
    // std::nextafter gives the smallest double above the limit, so "greater" and "greater or
    // equal" can be told apart.
    const CAveragingDoubleBuffer above = Buffer(16, 0, std::nextafter(limit, 1.0));
    ASSERT_GT(above.GetVariance(), limit);
    EXPECT_EQ(CheckAveragedBuffer(above, limit).m_eCheck, EAveragingCheck::eTooMuchMovement);
  }
  // 15 readings are the fewest accepted, and 14, below, are too few even with no spread at all.
  EXPECT_EQ(CheckAveragedBuffer(Buffer(15, 0.02, 0), kBodyVarianceLimit).m_eCheck, EAveragingCheck::eAccepted);
  EXPECT_DOUBLE_EQ(CheckAveragedBuffer(Buffer(15, 0.02, 0), kBodyVarianceLimit).m_dMean, 0.02);
  EXPECT_EQ(CheckAveragedBuffer(Buffer(14, 0.02, 0), kBodyVarianceLimit).m_eCheck, EAveragingCheck::eNotEnoughData);
  // An empty buffer is reported as no data, not as too few readings, and so leads to a different
  // message.
  EXPECT_EQ(CheckAveragedBuffer(CAveragingDoubleBuffer{}, kBodyVarianceLimit).m_eCheck, EAveragingCheck::eNoData);
  CAveragingDoubleBuffer notANumber = Buffer(16, 0, 0);
  // Comparisons with NaN are false, so a bare "above the limit" test would let this buffer
  // through; it has to be caught separately and count as no data.
  notANumber.m_dSum = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(CheckAveragedBuffer(notANumber, kBodyVarianceLimit).m_eCheck, EAveragingCheck::eNoData);
}

TEST(SensorCalibrationTest, OnlyAnAveragingSinceTheRequestCounts) {
  // A record counts from this tick on: 5000 is accepted and 4999 is not. An averaging finished
  // before the request may describe the previous position.
  const DWORD requestTick = 5000;
  const struct {
    const char* name;
    int status;
    DWORD stamp;
    EAveragingCheck expected;
  } cases[] = {
      {"averaged after the request", eSensorDataAveraged, 7000, EAveragingCheck::eAccepted},
      {"averaged at the request", eSensorDataAveraged, 5000, EAveragingCheck::eAccepted},
      {"an averaging before the request", eSensorDataAveraged, 4999, EAveragingCheck::eNoData},
      {"no sensor data", eSensorDataNoData, 7000, EAveragingCheck::eNoData},
      {"a plain reading", eSensorDataValid, 7000, EAveragingCheck::eNoData},
      {"an error", eSensorDataError, 7000, EAveragingCheck::eNoData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTypicalSensorData reading(kBladeSlopeSensor, 0.01, 0, 0);
    reading.SetStatus(c.status);
    reading.SetTimeStamp(c.stamp);
    // The buffer would be accepted in each case, so status and time stamp alone decide the
    // outcome.
    reading.m_average = Buffer(16, 0.01, 0);
    CCANSensorDiagnostics diagnostics;
    diagnostics.Set(reading);
    const AveragedValue value = ReadAveragedSensor(diagnostics, kBladeSlopeSensor, requestTick, kBodyVarianceLimit);
    EXPECT_EQ(value.m_eCheck, c.expected);
    // The diagnostics hold a record for the slope sensor only; asking for the pitch sensor must
    // not return that one.
    EXPECT_EQ(ReadAveragedSensor(diagnostics, kBladePitchSensor, requestTick, kBodyVarianceLimit).m_eCheck,
              EAveragingCheck::eNoData)
        << "another sensor's record is missing";
  }
}

// First the results a sensor can answer with, then the outcomes of the averaging check, each
// turned into a message id and then into texts for a device.
TEST(SensorCalibrationTest, ResultsAndChecksGiveTheirMessages) {
  const struct {
    LONG result;
    int device;
    bool shown;
    const char* text;
    const char* whatToDo;
  } cases[] = {
      {0, 30, false, "", ""},
      {1, 30, true, "The blade slope sensor calibration failed.", "Press OK to continue."},
      {1, 47, true, "The blade rotation sensor calibration value must be between -37 and 37 degrees.",
       "Press OK to continue."},
      {2, 30, false, "", ""},
      {3, 31, true, "Sensor calibration has timed out waiting for a response from the blade pitch sensor.",
       "Press OK to continue."},
      {4, 33, true, "The sensor is not connected or configured properly.",
       "Check the mainfall sensor connection.\nPress OK to continue."},
      {13, 30, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    ECalibrationMessage message{};
    // Results 0, 2 and 13 show nothing. The message is then not looked at, which is why their rows
    // hold empty texts.
    ASSERT_EQ(GetResultMessage(c.result, &message), c.shown);
    if (!c.shown) continue;
    const MessageTexts texts = GetCalibrationMessage(message, c.device);
    EXPECT_EQ(texts.m_strTitle, "Sensor Calibration Error");
    EXPECT_EQ(texts.m_strText, c.text);
    EXPECT_EQ(texts.m_strWhatToDo, c.whatToDo);
  }
  ECalibrationMessage message{};
  // An accepted check has no message, so the caller can go on without showing a box.
  EXPECT_FALSE(GetAveragingMessage(EAveragingCheck::eAccepted, &message));
  ASSERT_TRUE(GetAveragingMessage(EAveragingCheck::eNotEnoughData, &message));
  EXPECT_EQ(GetCalibrationMessage(message, 30).m_strText, "Not enough sensor data available.");
  EXPECT_EQ(GetCalibrationMessage(message, 30).m_strWhatToDo,
            "Check the blade slope sensor connection.\nPress OK to continue.");
  ASSERT_TRUE(GetAveragingMessage(EAveragingCheck::eNoData, &message));
  EXPECT_EQ(GetCalibrationMessage(message, 30).m_strText, "Sensor data is not available.");
  ASSERT_TRUE(GetAveragingMessage(EAveragingCheck::eTooMuchMovement, &message));
  // The same message id gives "machine" for the mainfall sensor and "blade" for the slope sensor:
  // the device decides the wording.
  EXPECT_EQ(GetCalibrationMessage(message, 33).m_strText, "Too much machine movement.");
  EXPECT_EQ(GetCalibrationMessage(message, 30).m_strText, "Too much blade movement.");
  EXPECT_EQ(GetCalibrationMessage(message, 30).m_strWhatToDo,
            "Wait for the blade to come to rest, then try again.\nPress OK to continue.");
  EXPECT_EQ(GetCalibrationMessage(ECalibrationMessage::eSavingFailed, 31).m_strText,
            "Saving calibration to blade pitch sensor failed.");
}

TEST(AngleSensorMessagesTest, BoxesNameTheModelPerMachineKind) {
  // On an excavator the body sensor number picks the model named and the slope connection box
  // speaks of roll. On other machines the rows name one model, with body sensor 0 as well as 1.
  const struct {
    bool excavator;
    int bodySensor;
    EAngleSensorBox box;
    const char* title;
    const char* text;
    const char* whatToDo;
  } cases[] = {
      {true, 0, EAngleSensorBox::ePitchConnection, "Pitch Sensor Error", "Pitch data is not available.",
       "Check the KV635/KV715 connection.\n"},
      {true, 1, EAngleSensorBox::ePitchConnection, "Pitch Sensor Error", "Pitch data is not available.",
       "Check the KV83 connection.\n"},
      {true, 0, EAngleSensorBox::eSlopeConnection, "Roll Sensor Error", "Roll sensor data is not available.",
       "Check the KV635/KV715 connection.\n"},
      {true, 2, EAngleSensorBox::eSlopeConnection, "Roll Sensor Error", "Roll sensor data is not available.",
       "Check the KV755 connection.\n"},
      {true, 1, EAngleSensorBox::eSlopeConnection, "Roll Sensor Error", "Roll sensor data is not available.",
       "Check the Cross Slope Sensor connection.\n"},
      {true, 3, EAngleSensorBox::ePitchFirmware, "Pitch Sensor Error", "Pitch data is not available.",
       "Check the KV83 firmware version.\n"},
      // The slope firmware box keeps its slope texts on an excavator.
      {true, 2, EAngleSensorBox::eSlopeFirmware, "Slope Sensor Error", "Slope data is not available.",
       "Check the KV755 firmware version.\n"},
      {true, 1, EAngleSensorBox::eSlopeFirmware, "Slope Sensor Error", "Slope data is not available.",
       "Check the Cross Slope Sensor firmware version.\n"},
      {false, 0, EAngleSensorBox::ePitchConnection, "Pitch Sensor Error", "Pitch data is not available.",
       "Check the KV755 connection.\n"},
      {false, 1, EAngleSensorBox::eSlopeConnection, "Slope Sensor Error", "Slope data is not available.",
       "Check the KV755 connection.\n"},
      {false, 0, EAngleSensorBox::eSlopeFirmware, "Slope Sensor Error", "Slope data is not available.",
       "Check the KV755 firmware version.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.whatToDo) + (c.excavator ? " excavator" : " other"));
    const AngleSensorMachine machine{c.excavator, c.bodySensor};
    MessageTexts texts = GetAngleSensorBox(c.box, machine, false);
    EXPECT_EQ(texts.m_strTitle, c.title);
    EXPECT_EQ(texts.m_strText, c.text);
    EXPECT_EQ(texts.m_strWhatToDo, c.whatToDo);
    // With the last argument true, the same advice is followed by the line about OK and Esc. The
    // title and text do not depend on it.
    texts = GetAngleSensorBox(c.box, machine, true);
    EXPECT_EQ(texts.m_strWhatToDo, std::string(c.whatToDo) + "Press OK to continue, or press Esc to cancel.");
  }
}

TEST(AngleSensorMessagesTest, VarianceInExtendedPrecision) {
  // 30 / 4 - (10 / 4) * (10 / 4) = 7.5 - 6.25 = 1.25, the variance over the whole set, divided by
  // 4 and not by 3.
  EXPECT_DOUBLE_EQ(ComputeVariance(4, 10, 30), 1.25);  // 1, 2, 3, 4
  // No readings give 0 instead of a division by zero.
  EXPECT_EQ(ComputeVariance(0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(ComputeVariance(2, 0.02, 0.0004), 0.0001);  // 0.0 and 0.02
}

}  // namespace
}  // namespace calibration
