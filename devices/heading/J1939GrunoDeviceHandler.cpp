/*
 * Decodes the sensor's rate and slope messages into records and hands them to the owner's
 * callables. The connected state sorts messages by PGN, restarts its no-data timer and calls the
 * handler, which decodes, feeds the averaging buffers while a run is active and then delivers the
 * record. FinishAveraging empties the buffers, so PublishAverages has to come before it. An empty
 * callable is skipped.
 */
#include "devices/heading/J1939GrunoDeviceHandler.h"

#include <cmath>
#include <numbers>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "settings/AppSettings.h"

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kLargestAngle = std::numbers::pi / 2.0;

// Little-endian word of `width` bytes at `offset`; bytes past the end read as 0.
uint32_t ReadWord(const CJ1939Message& message, uint32_t offset, uint32_t width) {
  uint32_t word = 0;
  for (uint32_t i = 0; i < width; ++i) {
    const uint32_t index = offset + i;
    if (index < message.GetLength()) word |= static_cast<uint32_t>(message.GetData()[index]) << (8 * i);
  }
  return word;
}

// Degrees to radians; absent beyond pi/2, which marks the record invalid (status 1).
double ToRadians(double degrees, int* status) {
  const double radians = degrees * kRadiansPerDegree;
  // Exactly pi/2 still passes. The status is only raised here, never cleared, so one value out of
  // range marks the whole record while its other values stay usable.
  if (std::fabs(radians) > kLargestAngle) {
    *status = 1;
    return CGrunoGyroData::kNoValue;
  }
  return radians;
}

}  // namespace

// The prefix is joined to each name as it stands, so it has to bring its own separator, as in
// "Test.Gruno.".
void CGrunoSettingsKeys::Initialise(const std::string& prefix, int defaultReportingRateMs) {
  store::CAppSettings& store = store::GetAppSettings();
  m_reportingRateMs.Initialise(store, prefix + "RequiredReportingRate_ms",
                               store::MakeIntegerKeyAttributes(defaultReportingRateMs, 5, 100));
  m_filterCutoff.Initialise(store, prefix + "GrunoAntiAliasFilterCutoffFrequency",
                            store::MakeKeyAttributes(0.96, 0.01, 655.34, 0.01, 655.34));
  m_filterPoles.Initialise(store, prefix + "GrunoAntiAliasFilterNumberPoles", store::MakeIntegerKeyAttributes(2, 0, 4));
  m_useDualAxisMode.Initialise(store, prefix + "UseDualAxisMode", store::MakeIntegerKeyAttributes(1, 0, 1));
}

namespace gruno {

CGrunoGyroData DecodeAngularRate(const CJ1939Message& message, int kind, DWORD tick) {
  int status = eSensorDataValid;
  const auto rate = [&](uint32_t offset) {
    // 32000 stands for zero and 128 counts for one degree per second: 32128 gives 1 and 31872
    // gives -1. A word missing from a short message reads 0, which becomes -250 and is dropped as
    // absent.
    return ToRadians((static_cast<double>(ReadWord(message, offset, 2)) - 32000.0) / 128.0, &status);
  };
  CGrunoGyroData record(kind, eSensorDataValid, tick);
  record.m_dPitchRate = rate(0);
  record.m_dRollRate = rate(2);
  record.m_dYawRate = rate(4);
  record.SetStatus(status);
  return record;
}

CGrunoDualChannelData DecodeSlope(const CJ1939Message& message, int kind) {
  int status = eSensorDataValid;
  const auto slope = [&](uint32_t offset) {
    // Same scheme with 24 bits: 8192000 is zero and 32768 counts are one degree, so 8273920 gives
    // 2.5 degrees.
    return ToRadians((static_cast<double>(ReadWord(message, offset, 3)) - 8192000.0) / 32768.0, &status);
  };
  // The time stamp is the frame's own time, whereas a rate record gets the tick its caller passes.
  CGrunoDualChannelData record(kind, eSensorDataValid, message.m_dwTime);
  record.m_dChannelA = slope(0);
  record.m_dChannelB = slope(3);
  record.SetStatus(status);
  return record;
}

}  // namespace gruno

// The settings are copied into the handler, so the caller's object may be a temporary.
CJ1939GrunoDeviceHandler::CJ1939GrunoDeviceHandler(const CDeviceHandlerConnectionInfo& info,
                                                   CJ1939_ControlBoxHandlerStack& controlBox,
                                                   const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                                                   CJ1939ErrorHandler* faultHandler, const CGrunoSettingsKeys& settings,
                                                   GyroSink gyroSink, bool configurationFlag,
                                                   DualChannelSink dualChannelSink, bool secondFlag)
    : CJ1939DeviceHandler(
          info, controlBox, nameTemplate, functionInstanceMask,
          faultHandler ? faultHandler
                       : new CJ1939ErrorHandler(info.m_strSystemDeviceName, kErrorText, info.m_bPreferredAddress),
          kResponseTimeoutMs),
      m_settings(settings),
      m_gyroSink(std::move(gyroSink)),
      m_bConfigurationFlag(configurationFlag),
      m_dualChannelSink(std::move(dualChannelSink)),
      m_bSecondFlag(secondFlag) {}

CJ1939GrunoDeviceHandler::~CJ1939GrunoDeviceHandler() {
  m_gyroSink = nullptr;
  m_dualChannelSink = nullptr;
}

// endTick must not be zero, because zero is the mark for no run. It is only stored here; the
// buffers go on collecting until FinishAveraging sets it back.
void CJ1939GrunoDeviceHandler::StartAveraging(DWORD endTick) {
  m_dwAveragingEnd = endTick;
  m_channelA.Reset();
  m_channelB.Reset();
}

void CJ1939GrunoDeviceHandler::FinishAveraging(int) {
  m_dwAveragingEnd = 0;
  m_channelA.Reset();
  m_channelB.Reset();
}

void CJ1939GrunoDeviceHandler::PublishAverages(DWORD tick) {
  // Only the two averages are filled in; the record's single slope values stay absent. The buffers
  // are copied, not emptied, so the run goes on.
  CGrunoDualChannelData record(m_connectionInfo.m_nSystemDevice, eSensorDataAveraged, tick);
  record.m_averageA = m_channelA;
  record.m_averageB = m_channelB;
  m_channelA.Log((GetName() + " : Channel-A average").c_str());
  m_channelB.Log((GetName() + " : Channel-B average").c_str());
  if (m_dualChannelSink) m_dualChannelSink(record);
}

void CJ1939GrunoDeviceHandler::SendNullData() {
  const DWORD now = GetCurrentTickCount();
  const CGrunoDualChannelData slopes(m_connectionInfo.m_nSystemDevice, eSensorDataNoData, now);
  if (m_dualChannelSink) m_dualChannelSink(slopes);
  const CGrunoGyroData rates(m_connectionInfo.m_nSystemDevice, eSensorDataNoData, now);
  if (m_gyroSink) m_gyroSink(rates);
}

void CJ1939GrunoDeviceHandler::OnSlopeMessage(const CJ1939Message& message) {
  const CGrunoDualChannelData record = gruno::DecodeSlope(message, m_connectionInfo.m_nSystemDevice);
  if (IsAveraging()) {
    // Presence is tested per channel, not by the record's status: slopes of 5 and 120 degrees add
    // to channel A only, though the record has status 1.
    if (record.m_dChannelA != CGrunoDualChannelData::kNoValue) m_channelA.AddMeasurement(record.m_dChannelA);
    if (record.m_dChannelB != CGrunoDualChannelData::kNoValue) m_channelB.AddMeasurement(record.m_dChannelB);
  }
  if (m_dualChannelSink) m_dualChannelSink(record);
}

void CJ1939GrunoDeviceHandler::OnAngularRateMessage(const CJ1939Message& message) {
  const CGrunoGyroData record =
      gruno::DecodeAngularRate(message, m_connectionInfo.m_nSystemDevice, GetCurrentTickCount());
  if (m_gyroSink) m_gyroSink(record);
}

void CJ1939GrunoDeviceHandler::OnDeviceEvent(int event) {
  if (m_connectionInfo.m_bAssumedPresent) {
    CJ1939DeviceHandler::OnDeviceEvent(event);  // training mode
    return;
  }
  // Configuration begins by reading the software version; the return keeps the base class from
  // handling the same event as well.
  if (event == eDeviceConfiguringStateEvent) {
    TransitionTo<CGetSoftwareVersionState>();
    return;
  }
  CJ1939DeviceHandler::OnDeviceEvent(event);
}

// The cast is unchecked, so this state may only be entered by a CJ1939GrunoDeviceHandler or a
// subclass. The timer starts on entry, so a sensor that never sends data is reported after 250 ms
// too.
CJ1939GrunoConnectedState::CJ1939GrunoConnectedState(CJ1939DeviceHandler& handler, DWORD dataTimeoutMs)
    : CConfiguredExpectingDataState(handler, dataTimeoutMs),
      m_gruno(static_cast<CJ1939GrunoDeviceHandler&>(handler)),
      m_noData(GetCurrentTickCount(), kNoDataMs) {}

int CJ1939GrunoConnectedState::OnMessageReceived(const CJ1939Message& message) {
  const uint32_t pgn = message.GetPGN();
  // Either PGN restarts the same timer, so slopes alone keep the no-data records away even when no
  // rates arrive. Other PGNs leave it running.
  if (pgn == gruno::kSlopePgn) {
    m_noData.Restart(GetCurrentTickCount());
    m_gruno.OnSlopeMessage(message);
  } else if (pgn == gruno::kAngularRatePgn) {
    m_noData.Restart(GetCurrentTickCount());
    m_gruno.OnAngularRateMessage(message);
  }
  // A streaming sensor is alive: every message keeps the data time-out away.
  return CConfiguredExpectingDataState::OnMessageReceived(message);
}

int CJ1939GrunoConnectedState::DoPeriodicProcessing(DWORD tick) {
  if (m_noData.HasExpired(tick)) m_gruno.SendNullData();  // once; re-armed by the next message
  return CConfiguredExpectingDataState::DoPeriodicProcessing(tick);
}
