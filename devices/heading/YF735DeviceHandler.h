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
constexpr LONG kFlashDownloadRequest = 78;
constexpr LONG kCancelled = 2;

// The offset word of an angle in radians: 32000 + trunc(degrees x 100); none for an absent angle
// or one the 16-bit word cannot hold.
std::optional<uint16_t> OffsetWord(double radians);

}  // namespace yf735

// Requests: 73 averages the compass heading for the request's argument in seconds (answered 0 at
// the end, or at once when the sensor is not connected); 78 downloads the sensor's flash data into
// the shared buffer (answered 1 unless configured; at most kFlashRecordCap records, beyond which
// the download is aborted and answered 1). 74 averages pitch and roll until the request's time-out
// when its argument names this sensor (answered 0 with the averages, 1 when the sensor is not
// connected); 75 does the same and stays open after the averages until it is cancelled.
// Updates 0 and 1 cancel (code 2).
class CYF735ConnectedState;

class CYF735DeviceHandler : public CJ1939GrunoDeviceHandler {
 public:
  static constexpr int kDefaultReportingRateMs = 100;
  static constexpr size_t kFlashRecordCap = 4096;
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
  void SetCalibrationRunning(bool running) { m_bCalibrationRunning = running; }
  BYTE GetLastCalibrationState() const { return m_bLastCalibrationState; }
  void SetLastCalibrationState(BYTE state) { m_bLastCalibrationState = state; }

 private:
  bool m_bCalibrationRunning = false;
  BYTE m_bLastCalibrationState = yf735::kNoCalibrationState;
  void Answer(LONG status);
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
