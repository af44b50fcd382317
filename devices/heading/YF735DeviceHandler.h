#pragma once
// The compass and gyro heading sensor of excavator cabs, a gyro sensor (J1939GrunoDeviceHandler.h)
// that also reports a compass heading (PGN 127250, through the heading averager), a calibration
// status and fault flags (PGN 0xFFE3). After its software version it is configured: its
// calibration state is read (a calibration still running in it, any state but 0 or 1, is aborted
// and the state read again), the reporting rate sent, and eight filter parameters written, each
// confirmed; 4000 ms without progress fails the configuration. Connected, it sends no-data
// records every 250 ms while silent and no calibration runs; it has no data time-out.
//
// Commands to the sensor are proprietary A (PGN 0xEF00) starting 0xDF 0x5F, a command byte and
// its arguments; the reporting rate is 0xDD 1 and the rate in ms.
//
// Runs on the I/O manager thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/framework/HeadingAverager.h"
#include "devices/handlers/UpdateParameterHandler.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"

namespace yf735 {

constexpr uint32_t kVesselHeadingPgn = 127250;
constexpr uint32_t kFaultPgn = 0xFFE3;
constexpr uint8_t kCommand0 = 0xDF;
constexpr uint8_t kCommand1 = 0x5F;
constexpr uint8_t kCalibrationStatus = 128;  // the sensor's status message
constexpr uint8_t kNoCalibrationState = 255;
constexpr uint8_t kFlashEnd = 132;  // 129 to 131 carry flash data
constexpr LONG kAverageHeadingRequest = 73;
constexpr LONG kAveragePitchRollRequest = 74;
constexpr LONG kAverageThenOffsetsRequest = 75;
constexpr LONG kCanStartCalibrationRequest = 76;
constexpr LONG kCalibrationRequest = 77;
constexpr LONG kFlashDownloadRequest = 78;
constexpr LONG kCancelled = 2;
constexpr LONG kWriteOffsetsUpdate = 7;  // carries pitch and roll in radians
constexpr LONG kCalibrationStep2Update = 8;
constexpr LONG kCalibrationStep3Update = 9;
// Calibration response codes beyond done, failed and cancelled.
constexpr LONG kNoNewMessage = 47;  // never published
constexpr LONG kProgressStep6 = 48;
constexpr LONG kProgressWaiting = 55;
constexpr LONG kProgress = 59;
constexpr LONG kNotReady = 60;
constexpr uint8_t kCalibrationDone = 12;

// The offset word of an angle in radians: 32000 + trunc(degrees x 100); none for an absent angle
// or one the 16-bit word cannot hold.
std::optional<uint16_t> OffsetWord(double radians);

}  // namespace yf735

// A calibration status message as the calibration dialog receives it: the request's id, a code
// (kinds 76 and 77 below) and bytes 3 to 7 of the sensor's status message.
class CYF735CalibrationStatusResponse : public CResponse {
 public:
  CYF735CalibrationStatusResponse(DWORD requestId, LONG status, DWORD calibrationState, DWORD errorCode,
                                  BYTE statusByte, double value)
      : CResponse(requestId, status),
        m_dwCalibrationState(calibrationState),
        m_dwErrorCode(errorCode),
        m_bStatus(statusByte),
        m_dValue(value) {}
  // Without a message the state and error are 255 and the value absent.
  static void Publish(DWORD requestId, LONG status, const CJ1939Message* message);

  DWORD m_dwCalibrationState;
  DWORD m_dwErrorCode;
  BYTE m_bStatus;
  double m_dValue;  // the message's 16-bit value x 0.0001
};

// Requests: 73 averages the compass heading for the request's argument in seconds (answered 0 at
// the end, or at once when the sensor is not connected); 78 downloads the sensor's flash data into
// the shared buffer (answered 1 unless configured; at most kFlashRecordCap records, beyond which
// the download is aborted and answered 1). 74 averages pitch and roll until the request's time-out
// when its argument names this sensor (answered 0 with the averages, 1 when the sensor is not
// connected); 75 does the same and stays open after the averages until it is cancelled.
// 76 asks the sensor's calibration status and answers 0 when no calibration runs in it (state 0
// or 1), otherwise a status response with code 60; 77 sends calibration step 1 (refused while the
// last calibration state is neither 0 nor 1) and answers each status message with a status
// response until state 12 ends it with 0. Both answer 1 whenever the sensor is not connected.
// Updates 0 and 1 cancel (code 2; 76 and 77 abort the calibration); on 77 updates 8 and 9 send
// calibration steps 2 and 3; update 7 sends its pitch and roll as offsets, closing 75 and leaving
// 76 open (offsets the sensor cannot hold are answered 1). "Calibration running" ends with the
// request.
class CYF735ConnectedState;

// A copy of the records of the last flash data download that ended complete or aborted (kept
// before its answer is published); empty before the first.
std::vector<CJ1939Message> GetLastYF735FlashData();

class CYF735DeviceHandler : public CJ1939GrunoDeviceHandler {
 public:
  static constexpr int kDefaultReportingRateMs = 100;
  static constexpr size_t kFlashRecordCap = 4096;
  static constexpr int32_t kSystemDevice = 91;
  static constexpr BYTE kDefaultAddress = 78;
  // The record the excavator's device set gives it: kind 91, no version requirement, address 78,
  // "YF735", always required.
  static CDeviceHandlerConnectionInfo MakeConnectionInfo();
  using HeadingSink = CHeadingAverager::Sink;
  using FlashBuffer = std::vector<CJ1939Message>;

  // `settings` initialised under "Machine.YF735" with the reporting rate defaulting to 100 ms.
  CYF735DeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& controlBox,
                      const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                      const CGrunoSettingsKeys& settings, HeadingSink headingSink, GyroSink gyroSink,
                      DualChannelSink dualChannelSink);

  using CJ1939GrunoDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override;
  void DoPeriodicProcessing(DWORD tick) override;
  void OnDeviceEvent(int event) override;
  void SendNullData() override;
  void FinishAveraging(int responseCode) override;

  // From the connected state: a calibration status message (type 128).
  void HandleCalibrationStatus(const CJ1939Message& message);
  // The code a calibration state calls for (47: no message); may answer or close the request.
  LONG HandleCalibrationState(const CJ1939Message& message);
  // The mapped code of the message's error code, published as a status response.
  LONG HandleCalibrationError(const CJ1939Message& message);
  // Calibration step 1 to 3; step 1 is refused (false, logged) unless the last state is 0 or 1.
  bool SendCalibrationStep(uint8_t step);
  // From the connected state: a flash data message (types 129 to 132).
  void HandleFlashData(const CJ1939Message& message);
  const std::shared_ptr<FlashBuffer>& GetFlashBuffer() const { return m_pFlashBuffer; }

  // Sends a command (the two leading bytes are added).
  bool SendCommand(std::initializer_list<uint8_t> arguments);
  bool SendReportingRate();
  // Refuses (false, logged) offsets the sensor's words cannot hold.
  bool SendOffsets(double pitchRadians, double rollRadians);

  CHeadingAverager& GetHeadingAverager() { return m_headingAverager; }
  bool IsCalibrationRunning() const { return m_bCalibrationRunning; }
  // For tests: the handler sets the flag itself from the sensor's calibration status replies.
  void SetCalibrationRunning(bool running) { m_bCalibrationRunning = running; }
  BYTE GetLastCalibrationState() const { return m_bLastCalibrationState; }
  void SetLastCalibrationState(BYTE state) { m_bLastCalibrationState = state; }

 private:
  bool m_bCalibrationRunning = false;
  BYTE m_bLastCalibrationState = yf735::kNoCalibrationState;
  void Answer(LONG status);
  // Answers and closes a calibration request: the calibration no longer runs.
  void EndCalibration(LONG status);
  bool IsCalibrationRequest() const;
  void FailUnconnectedCalibration();
  bool IsConnected() const { return GetCurrentStateAs<CYF735ConnectedState>() != nullptr; }

  HeadingSink m_headingSink;
  CHeadingAverager m_headingAverager;
  std::shared_ptr<FlashBuffer> m_pFlashBuffer = std::make_shared<FlashBuffer>();
};

// Fault flags in byte 3 of a 4-byte PGN 0xFFE3 message whose byte 0 is 3: 0 clears the device
// error, otherwise the lowest set bit names the fault.
class CYF735ErrorHandler : public CJ1939ErrorHandler {
 public:
  CYF735ErrorHandler(std::string deviceName, DWORD deviceId);
  bool IsFaultMessage(const CJ1939Message& message) override;
  CDeviceError DescribeFault(const CJ1939Message& message) override;
  bool ProcessMessage(const CJ1939Message& message) override;
};

class CYF735StartupState : public CConfiguringState {
 public:
  static constexpr DWORD kTaskTimeoutMs = 4000;
  static constexpr int kLastTask = 11;

  explicit CYF735StartupState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;
  int GetTask() const { return m_nTask; }

 private:
  int StartTask(int task);

  CYF735DeviceHandler& m_yf735;
  int m_nTask = 0;
  int m_nCalibrationState = -1;  // -1: none arrived yet
  CPolledTimer m_timer;
  CUpdateParameterHandler<unsigned short> m_write16;
  CUpdateParameterHandler<unsigned char> m_write8;
};

class CYF735ConnectedState : public CJ1939GrunoConnectedState {
 public:
  explicit CYF735ConnectedState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;

 private:
  CYF735DeviceHandler& m_yf735;
};
