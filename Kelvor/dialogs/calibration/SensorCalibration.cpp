/*
 * Judges averaged sensor readings and chooses the texts that report a calibration's outcome.
 * ReadAveragedSensor picks the record that belongs to a request and hands its buffer to
 * CheckAveragedBuffer. The resulting check goes through GetAveragingMessage, a response's result
 * code through GetResultMessage, and both lead to an ECalibrationMessage that
 * ShowCalibrationMessage words for the sensor. The functions keep no state between calls, so the
 * caller has to hold on to the request's tick and the device id.
 */
#include "Kelvor/dialogs/calibration/SensorCalibration.h"

#include <cmath>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace calibration {

namespace {

constexpr const char* kTitle = "Sensor Calibration Error";
constexpr const char* kPressOk = "Press OK to continue.";
// Ends in a line break because kPressOk is appended directly to it.
constexpr const char* kCheckConnection = "Check the %1 connection.\n";

std::string Replace(std::string text, const std::string& placeholder, const std::string& value) {
  // The search resumes behind the inserted value, so a value that contains the placeholder itself
  // is not replaced again without end.
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace

// The Blade On Ground sensor has a name below but no wizard index; an index outside 0 to 3 gives
// kNoDevice.
int GetSensorDeviceId(int wizardIndex) {
  switch (wizardIndex) {
    case 0: return kMainfallSensor;
    case 1: return kBladeSlopeSensor;
    case 2: return kBladePitchSensor;
    case 3: return kRotationSensor;
    default: return kNoDevice;
  }
}

std::string GetSensorName(int deviceId) {
  switch (deviceId) {
    case kMainfallSensor: return "mainfall sensor";
    case kBladeSlopeSensor: return "blade slope sensor";
    case kBladePitchSensor: return "blade pitch sensor";
    case kRotationSensor: return "blade rotation sensor";
    case kBladeOnGroundSensor: return "Blade On Ground sensor";
    default: return "";
  }
}

// The second argument carries the averaging time, in the position where CRequestEntry passes its
// target.
std::shared_ptr<const CRequest> MakeSensorDataRequest() {
  return std::make_shared<const CRequest>(kSensorDataRequest, kAveragingSeconds, kRequestTimeoutMs);
}

// The mean is filled in only together with eAccepted, so callers must look at m_eCheck before
// using it. The count is tested first, which keeps the mean and variance from being asked of an
// empty or too short buffer.
AveragedValue CheckAveragedBuffer(const CAveragingDoubleBuffer& buffer, double varianceLimit) {
  AveragedValue value;
  if (buffer.m_dwCount == 0) return value;
  if (buffer.m_dwCount < kMinimumReadings) {
    value.m_eCheck = EAveragingCheck::eNotEnoughData;
    return value;
  }
  const double mean = buffer.GetMean();
  // A reading that is not a number makes the sums so: no value, never a calibration.
  if (!std::isfinite(mean) || !std::isfinite(buffer.GetVariance())) return value;
  // The finite test above has to come before this one: a comparison with NaN is false, so such a
  // variance would pass as steady. A variance exactly at the limit is accepted.
  if (buffer.GetVariance() > varianceLimit) {
    value.m_eCheck = EAveragingCheck::eTooMuchMovement;
    return value;
  }
  value.m_eCheck = EAveragingCheck::eAccepted;
  value.m_dMean = mean;
  return value;
}

// The setting is a deviation but the buffer yields a variance, hence the square: a deviation of
// 0.2 gives a limit of 0.04.
double GetBladeVarianceLimit() {
  const double deviation = ReadDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation);
  return deviation * deviation;
}

AveragedValue ReadAveragedSensor(const CCANSensorDiagnostics& diagnostics, int deviceId, DWORD requestTick,
                                 double varianceLimit) {
  const std::shared_ptr<const CSensorData> record = diagnostics.Get(deviceId);
  // The cast gives null both for a missing record and for one of another type. For the age test, a
  // request at tick 0xFFFFFFF0 and a record at 0x10 differ by 32, so the record counts as newer
  // although its number is smaller; one stamped 5 ticks before the request gives -5 and is
  // refused. An equal tick is accepted.
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(record.get());
  // A buffer of an averaging before this request's (the tick wraps: compared as a difference).
  if (!reading || reading->GetStatus() != eSensorDataAveraged ||
      static_cast<int32_t>(reading->GetTimeStamp() - requestTick) < 0)
    return {};
  return CheckAveragedBuffer(reading->m_average, varianceLimit);
}

MessageTexts GetCalibrationMessage(ECalibrationMessage message, int deviceId) {
  const std::string name = GetSensorName(deviceId);
  // Built up front because three of the cases share it: no data, not enough data and not
  // connected.
  const std::string checkConnection = Replace(kCheckConnection, "%1", name) + kPressOk;
  switch (message) {
    case ECalibrationMessage::eDataNotAvailable: return {kTitle, "Sensor data is not available.", checkConnection};
    case ECalibrationMessage::eNotEnoughData: return {kTitle, "Not enough sensor data available.", checkConnection};
    case ECalibrationMessage::eTooMuchMovement:
      // Only the mainfall sensor's text speaks of the machine moving; the others ask for the blade
      // to come to rest.
      if (deviceId == kMainfallSensor)
        return {kTitle, "Too much machine movement.",
                std::string("Wait for the machine to come to rest, then try again.\n") + kPressOk};
      return {kTitle, "Too much blade movement.",
              std::string("Wait for the blade to come to rest, then try again.\n") + kPressOk};
    case ECalibrationMessage::eNotConnected:
      return {kTitle, "The sensor is not connected or configured properly.", checkConnection};
    case ECalibrationMessage::eCalibrationFailed:
      // Only the rotation sensor's failure names a range. The limits are plain text here and are
      // not computed from any setting.
      if (deviceId == kRotationSensor)
        return {kTitle,
                Replace(Replace(Replace("The %1 calibration value must be between %2 and %3 degrees.", "%1", name),
                                "%2", "-37"),
                        "%3", "37"),
                kPressOk};
      return {kTitle, Replace("The %1 calibration failed.", "%1", name), kPressOk};
    case ECalibrationMessage::eTimedOut:
      return {kTitle, Replace("Sensor calibration has timed out waiting for a response from the %1.", "%1", name),
              kPressOk};
    case ECalibrationMessage::eSavingFailed:
      return {kTitle, Replace("Saving calibration to %1 failed.", "%1", name), kPressOk};
  }
  // Reached only by a value that is none of the enumerators; the texts are then left as
  // constructed.
  return {};
}

// Returns whether there is something to report. On false, *message is left untouched, so the
// caller must not read it.
bool GetAveragingMessage(EAveragingCheck check, ECalibrationMessage* message) {
  switch (check) {
    case EAveragingCheck::eAccepted: return false;
    case EAveragingCheck::eNoData: *message = ECalibrationMessage::eDataNotAvailable; return true;
    case EAveragingCheck::eNotEnoughData: *message = ECalibrationMessage::eNotEnoughData; return true;
    case EAveragingCheck::eTooMuchMovement: *message = ECalibrationMessage::eTooMuchMovement; return true;
  }
  return false;
}

// Follows the same contract as GetAveragingMessage. Done, cancelled and in-progress results give
// no message, while a code without a case of its own, such as 17, is reported as a failed
// calibration.
bool GetResultMessage(LONG result, ECalibrationMessage* message) {
  switch (result) {
    case eResponseFailed: *message = ECalibrationMessage::eCalibrationFailed; return true;
    case eResponseNoAnswerInTime: *message = ECalibrationMessage::eTimedOut; return true;
    case eResponseTimedOut:  // nobody took the request: no handler for the sensor
      *message = ECalibrationMessage::eNotConnected;
      return true;
    case eResponseDone:
    case 2:  // cancelled
    case kResultInProgress: return false;
    default: *message = ECalibrationMessage::eCalibrationFailed; return true;
  }
}

int ShowCalibrationMessage(ECalibrationMessage message, int deviceId) {
  const MessageTexts texts = GetCalibrationMessage(message, deviceId);
  return ShowMessageBoxStrings(texts.m_strTitle, texts.m_strText, texts.m_strWhatToDo);
}

// Only builds the texts; unlike ShowCalibrationMessage it opens no box, so showing them is up to
// the caller.
MessageTexts GetBladeOnGroundReminder() {
  return {"Calibrate Mainfall Sensor", "WARNING: Calibration Complete.\nPlease reset Blade On Ground Adjustment. ",
          kPressOk};
}

}  // namespace calibration
