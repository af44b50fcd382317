#pragma once
// What the blade and body sensor calibration screens share: the calibratable sensors and their
// names, the zero, restore, calibrate, validate and averaging requests, the check of a sensor's
// averaged readings, and the operator messages of a failed measurement or calibration. The
// screens send the requests and read the averaged readings from CCANSensorDiagnostics on the UI
// thread.

#include <memory>
#include <string>

#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/framework/Request.h"

class CCANSensorDiagnostics;

namespace calibration {

// Device ids: the request target and the record index in the sensor diagnostics.
constexpr int kMainfallSensor = 33;
constexpr int kBladeSlopeSensor = 30;
constexpr int kBladePitchSensor = 31;
constexpr int kRotationSensor = 47;
constexpr int kBladeOnGroundSensor = 34;
constexpr int kNoDevice = 95;

// Request kinds.
constexpr LONG kSensorDataRequest = 43;  // target: the averaging time in seconds
constexpr LONG kZeroRequest = 44;
constexpr LONG kRestoreZeroRequest = 45;
constexpr LONG kCalibrateRequest = 46;
constexpr LONG kValidateRequest = 47;
constexpr DWORD kRequestTimeoutMs = 10000;
constexpr LONG kAveragingSeconds = 2;
// Result codes beyond the shared ones: a request still running (a percentage may follow).
constexpr LONG kResultInProgress = 13;

// The fixed variance limit of the body, arm and cab rotation screens: (0.0175 rad)^2.
constexpr double kBodyVarianceLimit = 0.00030625000000000004;
// Fewer averaged readings than this are not enough.
constexpr DWORD kMinimumReadings = 15;

// The wizard's sensor order: 0 mainfall, 1 blade slope, 2 blade pitch, 3 rotation; any other
// index is no device (95).
int GetSensorDeviceId(int wizardIndex);
// The sensor's name in messages; empty for a device that is not calibrated here.
std::string GetSensorName(int deviceId);

class CZeroSensorRequest : public CRequest {
 public:
  explicit CZeroSensorRequest(int deviceId) : CRequest(kZeroRequest, deviceId, kRequestTimeoutMs) {}
};

class CZeroSensorRestoreRequest : public CRequest {
 public:
  explicit CZeroSensorRestoreRequest(int deviceId) : CRequest(kRestoreZeroRequest, deviceId, kRequestTimeoutMs) {}
};

// Calibrate (kind 46, the sensor's device id) or validate (kind 47, the rotation sensor) with a
// value in radians.
class CCalibrateSensorRequest : public CRequest {
 public:
  CCalibrateSensorRequest(LONG kind, int deviceId, double value)
      : CRequest(kind, deviceId, kRequestTimeoutMs), m_dValue(value) {}
  const double m_dValue;
};

// Starts a new averaging of every sensor whose handler takes it; the screens hold it while they
// measure and never wait for its answer.
std::shared_ptr<const CRequest> MakeSensorDataRequest();

enum class EAveragingCheck { eAccepted, eNoData, eNotEnoughData, eTooMuchMovement };

struct AveragedValue {
  EAveragingCheck m_eCheck = EAveragingCheck::eNoData;
  double m_dMean = 1e308;  // radians, when accepted
};

// The check of a completed averaging buffer against a variance limit (rad^2): no readings, fewer
// than 15, a variance above the limit (equal passes), or a mean that is not a number are refused.
AveragedValue CheckAveragedBuffer(const CAveragingDoubleBuffer& buffer, double varianceLimit);
// The limit of the blade sensor calibrations: the square of BenchMaximumTiltDeviation.
double GetBladeVarianceLimit();
// The averaged reading of a sensor in the diagnostics: only a record that holds an averaging
// completed since the data request (state 2, stamped at or after the request's tick) counts;
// a missing, stale or otherwise stated record is no data.
AveragedValue ReadAveragedSensor(const CCANSensorDiagnostics& diagnostics, int deviceId, DWORD requestTick,
                                 double varianceLimit);

// The operator messages, titled "Sensor Calibration Error".
enum class ECalibrationMessage {
  eDataNotAvailable,
  eNotEnoughData,
  eTooMuchMovement,
  eNotConnected,
  eCalibrationFailed,
  eTimedOut,
  eSavingFailed,
};

struct MessageTexts {
  std::string m_strTitle;
  std::string m_strText;
  std::string m_strWhatToDo;
};

MessageTexts GetCalibrationMessage(ECalibrationMessage message, int deviceId);
// The message of a failed check; false for an accepted one.
bool GetAveragingMessage(EAveragingCheck check, ECalibrationMessage* message);
// The message of a calibration request's result: none for success (0), a cancelled request (2)
// and one still running (13).
bool GetResultMessage(LONG result, ECalibrationMessage* message);
// The box's answer (1 OK, 3 while the program shuts down).
int ShowCalibrationMessage(ECalibrationMessage message, int deviceId);
// After a successful calibration that included the mainfall sensor, on a machine with a blade
// on ground sensor: the reminder to reset its adjustment.
MessageTexts GetBladeOnGroundReminder();

}  // namespace calibration
