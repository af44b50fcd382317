#pragma once
// One ZB655 sonic tracer on the raw CAN bus: an ultrasonic height sensor on one side of the blade
// (system device 76 left, 77 right) or still on its factory identifier (75). After the connection
// monitor has its versions the handler configures it (serial number, control-box deadband, LED,
// automatic reports, reporting rate, the stored setpoint), turns its measurement frames into lift
// readings for the sink, benches it on request and moves its setpoint when the operator changes
// the sonic lift vertical offset. A second sonic sensor answering for the same side puts the
// handler in conflict, which stops its readings.
//
// Setting a tracer's side (requests 54 and 55 of the connections dialog) is not this handler's:
// the CAN bus listener answers them and has detection give the connected tracer its new
// identifier (serial number query, member address, message identifier), after which the tracer
// comes back on the bus under its side and this handler's manual restart finds it there.
//
// Heights are metres; 1e308 is none. Commands go out on the sensors' factory identifier and name
// the sensor through its identifier byte (0 single, 1 left, 2 right) where the command has one.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/CANPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/handlers/CANDeviceHandler.h"
#include "devices/sensors/SensorData.h"

namespace ZB655 {

constexpr uint32_t kCommandId = 0x1555555C;  // also the frames of a sensor on its factory identifier
constexpr uint32_t kLeftId = 0x18FFD5FC;     // priority bits masked off
constexpr uint32_t kRightId = 0x18FFD5FD;
constexpr uint32_t kPriorityMask = 0xF8FFFFFF;
constexpr uint32_t kHeightCodeOffset = 0x7D000000;
constexpr double kCodesPerMetre = 10000000.0;  // 0.1 micrometre a code

enum EReply : uint8_t {
  eMeasurement = 0x00,
  eVersions = 0x03,
  eSerialNumber = 0x04,
  eBench = 0x80,
  eSetpoint = 0x82,
  eAcknowledge = 0x89,
  eReportingRate = 0x8B,
  eAutoReport = 0x96,
  eRefused = 0x99,
  eDeadband = 0x9A,
};

// Status bits of a measurement (data byte 2).
constexpr uint8_t kStatusFlagged = 0x08;
constexpr uint8_t kStatusWeakEcho = 0x10 | 0x20;

constexpr int kSingleDevice = 75;
constexpr int kLeftDevice = 76;
constexpr int kRightDevice = 77;

// The system device whose handler a frame belongs to (75, 76 or 77), 0 for nobody.
int FrameOwner(const CCANFrame& frame);
uint32_t EncodeHeight(double metres);
double DecodeHeight(uint32_t code);
// The deadband byte for an on-grade deadband in millimetres: truncated, limited to 1 to 20.
uint8_t DeadbandByte(double millimetres);

}  // namespace ZB655

class CZB655CANDeviceHandler : public CCANDeviceHandler {
 public:
  using SensorSink = std::function<void(const CSensorData&)>;
  using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;
  using CDeviceCommandMessage = CSimpleMessage<EDeviceCommandEvent, unsigned int>;

  static constexpr LONG kBenchLeftRequest = 36;
  static constexpr LONG kBenchRightRequest = 37;
  static constexpr LONG kAverageRequest = 43;
  static constexpr LONG kDeadbandChangedRequest = 57;
  static constexpr unsigned kSetpointChange = 18;  // configuration change: the lift vertical offset moved
  static constexpr DWORD kReplyTimeoutMs = 3000;

  // Reading statuses of this sensor.
  enum EReadingStatus : int {
    eReadingGood = 0,
    eReadingFlagged = 1,
    eReadingAverage = 2,
    eReadingNone = 3,
    eReadingNoData = 4,
    eReadingNotBenched = 11,
  };

  CZB655CANDeviceHandler(std::shared_ptr<CCANFrameRouter> port, DWORD noDataTimeoutMs, SensorSink sink,
                         const CDeviceHandlerConnectionInfo& info);
  ~CZB655CANDeviceHandler() override;

  using CCANDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) override;
  void ProcessMessage(std::shared_ptr<const CManualRestart> restart) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override;

  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  bool IsRequestComplete(DWORD tick) override;
  int ProcessRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  void ClearCurrentRequest() override;
  void OnNoDataTimeout(DWORD tick) override;
  bool OnInitiateDeviceConfiguration(DWORD tick, bool restart) override;
  void CheckConfiguration(DWORD tick) override;
  void OnPollTimeout() override;
  void OnManualRestart(DWORD tick) override;

  bool HandleFrame(DWORD tick, const CCANFrame& frame) override;
  bool HandleVersionsFrame(DWORD tick, const CCANFrame& frame) override;
  void CheckForConflict() override;
  void RequestVersions() override;
  bool CanStartVersionRequest() override { return m_nConfigurationStep == 0; }

  void SetSensorConflict(bool conflicting, bool publish);

  int32_t GetConfigurationStep() const { return m_nConfigurationStep; }
  double GetBenchHeight() const { return m_dBenchHeight; }
  double GetSetpoint() const { return m_dSetpoint; }
  BYTE GetSensorIdentifier() const { return m_bSensorIdentifier; }
  const BYTE* GetSerialNumber() const { return m_abSerialNumber; }

 private:
  // The settings keys of the handler's side; empty names for the single sensor.
  struct SideKeys {
    std::string m_strBenchSetpoint;
    std::string m_strLiftVerticalOffset;
    std::string m_strReferenceOffset;
    std::string m_strLastSeenType;
  };

  void EnterStep(int32_t step, DWORD tick);
  // Sends the command of a send step; false when it did not go out.
  bool SendCommand(std::initializer_list<uint8_t> bytes);
  bool SendSetpoint(double metres);
  void HandleMeasurement(DWORD tick, const CCANFrame& frame);
  void StartBench();
  void HandleSetpointRequest(double offset);
  void PublishAverage(DWORD tick);
  void Emit(double value, double height, int status, DWORD tick);
  void ConfigurationFailed(const char* format);
  void SetBenchSetting(double metres);

  SensorSink m_sink;
  int32_t m_nConfigurationStep = 0;
  DWORD m_dwConfigurationStepTick = 0;
  CAveragingDoubleBuffer m_average;
  BYTE m_abSerialNumber[2] = {0xFF, 0xFF};
  BYTE m_bSensorIdentifier = 0;
  double m_dBenchHeight;
  double m_dSetpoint;
  bool m_bStepEntered = false;
  bool m_bVersionsReceived = false;
  bool m_bRetried = false;
  SideKeys m_keys;
};
