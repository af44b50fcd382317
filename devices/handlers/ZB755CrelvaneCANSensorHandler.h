#pragma once
// One ZB755 sonic tracer on J1939, on the left (system device 78) or right (79) of the blade. On
// coming on line it gets its bench back from the settings and the machine's deadband; it turns
// the sensor's distance broadcasts into lift readings for its owner (the distance relative to the
// bench and that distance plus the bench), benches the sensor on request, shifts the bench when
// the sonic lift vertical offset of its side changes, and stands back (a conflict) while a ZB655
// answers for the same side.
//
// Distances are metres; 1e308 is none. SP is the bench set-point of the side from the settings
// (none: not benched), BP the bench the sensor last reported.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/handlers/CrelvaneCANSensorDeviceHandler.h"
#include "devices/sensors/SensorData.h"
#include "settings/KeyID.h"

namespace ZB755 {

constexpr uint32_t kDistancePgn = 0xF014;
constexpr uint16_t kErrorWord = 0xFE03;
constexpr uint8_t kFaultBits = 0x03;  // byte 5 of the distance message
constexpr uint32_t kNAMEHighWord = 0xB0008F00;
constexpr int kLeftDevice = 78;
constexpr int kRightDevice = 79;

// The tracer's measuring range: distances from the sensor to the surface or string line, metres.
// The distance word's scale reaches 3.2 m either side of the bench; a distance outside this range
// is no measurement (a corrupt word) and is read as the sensor's own out-of-range error.
constexpr double kMinDistance = 0.0;
constexpr double kMaxDistance = 3.0;

// What a distance message says.
struct CDistance {
  bool m_bError = false;       // the sensor's error word
  bool m_bFault = false;       // a measurement fault
  bool m_bOutOfRange = false;  // a word further from the bench than the whole range
  double m_dMetres = 1e308;
};
// False when the message is not 8 bytes long.
bool DecodeDistance(const uint8_t* data, uint32_t length, CDistance* distance);
// The bench in metres of a bench report (0xDE 0x20, bench word); false for anything else.
bool DecodeBenchReport(const uint8_t* data, uint32_t length, double* bench);

}  // namespace ZB755

class CZB755CrelvaneCANSensorHandler : public CCrelvaneCANSensorDeviceHandler {
 public:
  using SensorSink = std::function<void(const CSensorData&)>;
  using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

  static constexpr LONG kFirmwareUpgradeRequest = 11;
  static constexpr LONG kBenchLeftRequest = 36;
  static constexpr LONG kBenchRightRequest = 37;
  static constexpr LONG kAverageRequest = 43;
  static constexpr LONG kDeadbandChangedRequest = 57;
  static constexpr unsigned kSetpointChange = 18;
  static constexpr DWORD kBenchReportTimeoutMs = 2000;
  static constexpr double kLeastBenchShift = 0.0005;

  enum EReadingStatus : int {
    eReadingGood = 0,
    eReadingError = 1,
    eReadingAverage = 2,
    eReadingFault = 3,  // also no data
    eReadingConflict = 4,
    eReadingNotBenched = 11,
  };

  enum EConfigurationState : int32_t {
    eConfigIdle = 0,
    eConfigRestoreBench = 1,
    eConfigWaitBench = 2,
    eConfigDeadband = 3,
    eConfigSucceeded = 4,
    eConfigFailed = 5,
  };

  ~CZB755CrelvaneCANSensorHandler() override;

  using CCrelvaneCANSensorDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override;

  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  int ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  bool IsRequestTimeoutEnabled(DWORD tick) override;
  void OnNoDataTimeout(DWORD tick) override;
  bool OnInitiateDeviceConfiguration(DWORD tick, bool restart) override;
  void CheckConfiguration(DWORD tick) override;
  void OnPollTimeout() override;
  bool WantsSoftwareIdentification() override { return false; }
  bool ProcessOtherMessage(DWORD tick, const CJ1939Message& message) override;
  void OnBeforeVersions() override;
  bool IsSubclassRequestComplete(DWORD tick) override;
  CDeviceError DescribeFault(const CJ1939Message& message) override;
  bool IsConflictHandlingEnabled() override { return false; }
  bool DecodeSensorData(DWORD tick, const CJ1939Message& message) override;

  virtual void SetSonicConflict(bool conflicting, bool publish);

  int32_t GetConfigurationState() const { return m_nConfigurationState; }
  double GetSetpoint() const { return m_dSetpoint; }
  double GetBenchPosition() const { return m_dBenchPosition; }
  // Distances refused since construction because they lie outside the tracer's range.
  int GetOutOfRangeCount() const { return m_nOutOfRangeReadings; }

 protected:
  // The side's settings keys.
  struct SideKeys {
    const char* m_pszBenchSetpoint;
    const char* m_pszLastSeenType;
    const char* m_pszLiftVerticalOffset;
  };

  CZB755CrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& controlBox, DWORD noDataTimeoutMs, SensorSink sink,
                                 int systemDevice, const char* name, const SideKeys& keys);

  void SendBenchCommand();
  void ApplySonicOffset(double offset);
  bool SendDeadband();

 private:
  bool SendSetBench(double metres);
  void Emit(double value, double secondValue, int status, DWORD tick);
  void PublishAverage(DWORD tick);
  void SetConfigurationState(int32_t state, DWORD tick);
  bool IsBenchRequest(LONG type) const;

  SensorSink m_sink;
  double m_dSetpoint;
  double m_dBenchPosition;
  bool m_bInfoSeen = false;
  int32_t m_nConfigurationState = eConfigIdle;
  DWORD m_dwConfigurationTick = 0;
  int m_nRetries = 0;
  int m_nOutOfRangeReadings = 0;
  bool m_bOutOfRangeLogged = false;  // since the last distance inside the range
  CAveragingDoubleBuffer m_average;
  const SideKeys m_keys;
  store::CKeyID<int> m_lastSeenTypeKey;
};

class CZB755LeftCrelvaneCANSensorHandler : public CZB755CrelvaneCANSensorHandler {
 public:
  CZB755LeftCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& controlBox, DWORD noDataTimeoutMs, SensorSink sink);
};

class CZB755RightCrelvaneCANSensorHandler : public CZB755CrelvaneCANSensorHandler {
 public:
  CZB755RightCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& controlBox, DWORD noDataTimeoutMs,
                                      SensorSink sink);
};
