#pragma once
// The gyro and inclination sensor on the machine's J1939 bus: angular rates (PGN 0xF02A) become
// CGrunoGyroData records, the two slope channels (PGN 0xF029) CGrunoDualChannelData records, both
// delivered through the owner's callables. While an averaging run is active every present slope
// value is added to its channel's accumulator (absent ones are left out, so they cannot spoil the
// statistics). When neither message arrives for 250 ms one pair of no-data records (status 4)
// goes out, and another only after data have resumed and stopped again.
//
// The handler only identifies the sensor (software version); its start-up configuration and the
// connected state's entry belong to the subclass that drives a particular sensor.
//
// Runs on the I/O manager thread; the callables are called synchronously.

#include <functional>
#include <string>

#include "devices/framework/PolledTimer.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/sensors/GrunoDualChannelData.h"
#include "devices/sensors/GrunoGyroData.h"
#include "settings/KeyID.h"

// The sensor's settings under the owner's prefix.
struct CGrunoSettingsKeys {
  // `defaultReportingRateMs` within 5..100.
  void Initialise(const std::string& prefix, int defaultReportingRateMs);

  store::CKeyID<int> m_reportingRateMs;      // RequiredReportingRate_ms, 5..100
  store::CKeyID<double> m_filterCutoff;      // GrunoAntiAliasFilterCutoffFrequency, 0.01..655.34 Hz
  store::CKeyIDint<BYTE> m_filterPoles;      // GrunoAntiAliasFilterNumberPoles, 0..4
  store::CKeyIDint<bool> m_useDualAxisMode;  // UseDualAxisMode
};

namespace gruno {

constexpr uint32_t kAngularRatePgn = 0xF02A;
constexpr uint32_t kSlopePgn = 0xF029;

// The decoding of the two data messages; bytes past the message's end read as 0. Values beyond
// pi/2 in magnitude are absent and make the record's status 1.
CGrunoGyroData DecodeAngularRate(const CJ1939Message& message, int kind, DWORD tick);
CGrunoDualChannelData DecodeSlope(const CJ1939Message& message, int kind);

}  // namespace gruno

class CJ1939GrunoDeviceHandler : public CJ1939DeviceHandler {
 public:
  static constexpr DWORD kResponseTimeoutMs = 2000;
  static constexpr UINT kErrorText = 20064;  // "%1 error detected"
  using GyroSink = std::function<void(const CGrunoGyroData&)>;
  using DualChannelSink = std::function<void(const CGrunoDualChannelData&)>;

  // Takes ownership of `faultHandler`; without one a plain handler for the device is made.
  // `settings` must have been initialised by the owner.
  CJ1939GrunoDeviceHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& controlBox,
                           const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                           CJ1939ErrorHandler* faultHandler, const CGrunoSettingsKeys& settings, GyroSink gyroSink,
                           bool configurationFlag, DualChannelSink dualChannelSink, bool secondFlag);
  ~CJ1939GrunoDeviceHandler() override;

  virtual void PublishAverages(DWORD tick);
  virtual void StartAveraging(DWORD endTick);
  // Ends the averaging run; subclasses answer their request with `responseCode`.
  virtual void FinishAveraging(int responseCode);

  void OnDeviceEvent(int event) override;
  void SendNullData() override;

  // From the connected state.
  void OnSlopeMessage(const CJ1939Message& message);
  void OnAngularRateMessage(const CJ1939Message& message);

  bool IsAveraging() const { return m_dwAveragingEnd != 0; }
  DWORD GetAveragingEnd() const { return m_dwAveragingEnd; }
  const CGrunoSettingsKeys& GetSettings() const { return m_settings; }
  bool GetConfigurationFlag() const { return m_bConfigurationFlag; }
  bool GetSecondFlag() const { return m_bSecondFlag; }

 protected:
  CGrunoSettingsKeys m_settings;
  DWORD m_dwAveragingEnd = 0;  // 0: no averaging run
  CAveragingDoubleBuffer m_channelA;
  CAveragingDoubleBuffer m_channelB;
  GyroSink m_gyroSink;
  bool m_bConfigurationFlag;
  DualChannelSink m_dualChannelSink;
  bool m_bSecondFlag;
};

// Decodes rates and slopes; every message restarts the data time-out (10000 ms, then event 5).
class CJ1939GrunoConnectedState : public CConfiguredExpectingDataState {
 public:
  static constexpr DWORD kDataTimeoutMs = 10000;
  static constexpr DWORD kNoDataMs = 250;

  CJ1939GrunoConnectedState(CJ1939DeviceHandler& handler, DWORD dataTimeoutMs = kDataTimeoutMs);
  int OnMessageReceived(const CJ1939Message& message) override;
  int DoPeriodicProcessing(DWORD tick) override;

 protected:
  CJ1939GrunoDeviceHandler& m_gruno;
  CPolledTimer m_noData;
};
