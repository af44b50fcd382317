/*
 * Turns the packet stream of a tracking instrument, received over a CAN radio, into position
 * records for one consumer callback, and runs the state machine, command queue and time-outs
 * around it. Stream data enters through DecodeSensorData, is reassembled into packets by m_stream
 * and reaches ProcessPacket, which tries it as a tracking measurement first and as text replies
 * second. CheckConnection is the heartbeat that covers what no packet triggers: silence, queued
 * commands, periodic syncs, filler records and radio setup. Both paths share m_info, whose state
 * value decides what a packet or a tick may do, and both end in ProduceSensorRecord. States are
 * compared with < and > as well as ==, so the numeric order of the eQYJ155State values is part of
 * the logic.
 */
#include "devices/handlers/QYJCANSensorHandler.h"

#include <cmath>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/AngleWindow.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

constexpr UINT kCheckRadioText = 3199;
constexpr double kNone = CQYJCANSensorHandler::kNoValue;
constexpr uint32_t kDiagnosticIdentifier = 0x123456;

// The exact comparison works because the marker is only assigned, not computed. The marker has to
// be an ordinary number: NaN differs from itself and would count as known.
bool Known(double value) { return value != kNone; }
// Keeps the marker value out of sums, where it would pass for a huge or odd offset instead of a
// missing one.
double OrZero(double value) { return Known(value) ? value : 0.0; }

// Gives null when there is no registry, so callers test the key before reading from it.
CKelvorRegKey* GPSKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetGPSRegKey() : nullptr;
}
CKelvorRegKey* RadioKey() { return GetRadioSettingsKey(); }
// The fallback covers a missing key only. With a key present, the result is whatever GetByte gives
// for that entry.
LONG ReadByte(CKelvorRegKey* key, const CRegEntryID& id, LONG absent) { return key ? key->GetByte(id) : absent; }

}  // namespace

std::string CQYJCANSensorHandler::CheckRadioText() {
  std::string text = LoadResourceStringOrEmpty(kCheckRadioText);
  return text.empty() ? "Check Radio" : text;
}

CQYJCANSensorHandler::CQYJCANSensorHandler(CJ1939_ControlBoxHandlerStack& stack, DataConsumer consumer,
                                           const CDeviceHandlerConnectionInfo& info, CQYJDummyRadioSensorHandler* radio,
                                           double benchHeight)
    // The no-data time-out changes with the commands and with tracking, so the handler keeps it
    // itself (m_dwNoDataTimeout) instead of the base's fixed one.
    : CCrelvaneCANSensorDeviceHandler(1, 0, kPGN, info),
      m_consumer(std::move(consumer)),
      m_pRadio(radio),
      m_info(GetCurrentTickCount()),
      m_radioInfo(GetCurrentTickCount()),
      m_stream(info.m_strSystemDeviceName, kWarning, kDebug) {
  m_expectedNAME = kRadioNAME;
  m_info.m_dBenchHeight = benchHeight;
  m_averager.SetName(GetName() + " ave");

  // Without the key, these members keep the values they had before this block, and the conversions
  // below still run on the windows.
  CKelvorRegKey* gps = GPSKey();
  if (gps) {
    m_bAutoSearchDisabled = !gps->GetBool(regid::GPS::EnableQYJAutoSearch);
    m_dWindowWidth = gps->GetDouble(regid::GPS::SearchWindowWidth);
    m_dWindowHeight = gps->GetDouble(regid::GPS::SearchWindowHeight);
    m_fullWindow.m_dTop = gps->GetDouble(regid::GPS::FullSearchWindowTop);
    m_fullWindow.m_dBottom = gps->GetDouble(regid::GPS::FullSearchWindowBottom);
    m_fullWindow.m_dLeft = gps->GetDouble(regid::GPS::FullSearchWindowLeft);
    m_fullWindow.m_dRight = gps->GetDouble(regid::GPS::FullSearchWindowRight);
    m_modifiedWindow.m_dTop = gps->GetDouble(regid::GPS::LastSearchWindowTop);
    m_modifiedWindow.m_dBottom = gps->GetDouble(regid::GPS::LastSearchWindowBottom);
    m_modifiedWindow.m_dLeft = gps->GetDouble(regid::GPS::LastSearchWindowLeft);
    m_modifiedWindow.m_dRight = gps->GetDouble(regid::GPS::LastSearchWindowRight);
    // This entry is in seconds while ticks are in milliseconds, so 30 becomes 30000. The other
    // time-outs read here are used unscaled.
    m_dwModifiedWindowTimeout =
        static_cast<DWORD>(gps->GetULong(regid::GPS::ModifiedSearchWindowTimeoutInSeconds)) * 1000;
    m_dwLockedOnTimeout = static_cast<DWORD>(gps->GetULong(regid::GPS::QYJLockedOnTimeoutInMillisecs));
    m_dPrismConstant = gps->GetDouble(regid::GPS::QYJPrismConstant);
    m_nAutoFindTimeout = gps->GetULong(regid::GPS::AutoFindTimeout);
    m_dwTrackingOkTimeout = static_cast<DWORD>(gps->GetULong(regid::GPS::TrackingOkTimeout));
    m_nTargetFoundTimeout = gps->GetULong(regid::GPS::TargetFoundTimeout);
    m_dwSyncInterval = static_cast<DWORD>(gps->GetULong(regid::GPS::SyncTimeInterval));
    m_dwBatteryInterval = static_cast<DWORD>(gps->GetULong(regid::GPS::BatteryLevelTimeInterval));
    m_dwStartRequestTimeout = static_cast<DWORD>(gps->GetULong(regid::GPS::StartRequestTimeout));
    m_dwRadioSyncTimeout = static_cast<DWORD>(gps->GetULong(regid::GPS::TimeoutOnWaitingForRadioSync));
  }
  // The window limits are read as radians and must be converted exactly once: 1.5708 becomes 100
  // gon, and a second pass would multiply it by about 63.66 again.
  m_fullWindow.RadiansToGon();
  m_modifiedWindow.RadiansToGon();
  m_info.m_station.m_dPrismConstant = m_dPrismConstant;
  CKelvorRegKey* radioKey = RadioKey();
  // The radio type picks which entry holds the network number: type 2 reads the 900 MHz entry, any
  // other type the 2400 MHz one. With no radio key the inner read gives 3, which selects the 2400
  // MHz entry, and the outer read then gives 1.
  m_radioInfo.m_bNetworkNumber = static_cast<BYTE>(ReadByte(radioKey,
                                                            ReadByte(radioKey, regid::Radio::MachineRadioType, 3) == 2
                                                                ? regid::Radio::X900MHzQYJNetworkNumber
                                                                : regid::Radio::X2400MHzQYJNetworkNumber,
                                                            1));
  PublishRadioInfo(GetCurrentTickCount());

  m_bAutomaticControl = ReadAutomaticControlAvailable();
  m_connectionInfo.SetDataValid(IsDataValid(), false);
  LogWindows();
  m_connectionInfo.m_strStatusText = CheckRadioText();
  CreateStack(stack, 500, true);
  // Subscribing comes last, so that the message handlers find the bench height, search settings
  // and connection info already filled in.
  SubscribeToMessage<CBenchHeightMessage>(this);
  SubscribeToMessage<CConfigurationChangeMessage>(this);
  SubscribeToMessage<CUIEventMessage>(this);
}

// The bus was given this object's address, so each subscription made in the constructor has to be
// taken back before the object goes away.
CQYJCANSensorHandler::~CQYJCANSensorHandler() {
  UnsubscribeFromMessage<CUIEventMessage>(this);
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
  UnsubscribeFromMessage<CBenchHeightMessage>(this);
}

// --- Messages -------------------------------------------------------------------------------

void CQYJCANSensorHandler::ProcessMessage(std::shared_ptr<const CBenchHeightMessage> message) {
  if (!message) return;
  const double height = message->m_Event;
  // A repeat of the same height stops here, without a log line or a new validity check.
  if (std::fabs(height - m_info.m_dBenchHeight) < 1e-9) return;
  WriteTraceIfEnabled(kInfo, "%s: Bench height changed from %.4f to %.4f", GetName().c_str(), m_info.m_dBenchHeight,
                      height);
  m_info.m_dBenchHeight = height;
  // Only the validity flag is refreshed here. A move from the Bench state to TrackingOK waits for
  // the next valid measurement in ProcessTrackingPacket.
  UpdateDataValid();
}

void CQYJCANSensorHandler::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> message) {
  // For event 0, a parameter of 1 enables the automatic search and every other value disables it.
  if (message && static_cast<int>(message->m_Event) == 0) m_bAutoSearchDisabled = message->m_Param != 1;
}

void CQYJCANSensorHandler::ProcessMessage(std::shared_ptr<const CUIEventMessage> message) {
  if (message && static_cast<int>(message->m_Event) == 26) m_bAutomaticControl = ReadAutomaticControlAvailable();
}

// --- The base's operations ------------------------------------------------------------------

void CQYJCANSensorHandler::Stop() {
  // Only the 2400 MHz band gets the off command, and it goes out before the base class stops the
  // device.
  if (m_radioInfo.m_nBand == CRadioInfo::e2400MHz) SendRadioCommand(eRadioOff, {});
  CCrelvaneCANSensorDeviceHandler::Stop();
}

// The base's request time-out stays off whatever the tick, because CheckConnection times the
// silence with m_dwNoDataTimeout.
bool CQYJCANSensorHandler::IsRequestTimeoutEnabled(DWORD) { return false; }

void CQYJCANSensorHandler::OnNoDataTimeout(DWORD now) {
  WriteTraceIfEnabled(kInfo, "%s: No data timeout @ %d", GetName().c_str(), static_cast<int>(now));
  const int state = m_info.m_nState;
  // Silence counts as lost tracking only while a request is active and the target was being
  // tracked. In other cases the time-out is just logged.
  if (HasRequest() && (state == eQYJ155StateTrackingOK || state == eQYJ155StateBench)) {
    WriteTraceIfEnabled(kInfo, "QYJ lost tracking, LastData=%d(%d) Now=%d Diff=%d",
                        static_cast<int>(m_dwLastPacketTick), static_cast<int>(m_dwLastDataTick), static_cast<int>(now),
                        static_cast<int>(now - m_dwLastPacketTick));
    ChangeState(now, eQYJ155StateTargetNotTracking, 100);
  }
}

void CQYJCANSensorHandler::OnManualRestart(DWORD now) {
  WriteTraceIfEnabled(kInfo, "%s: Manual Restart @ %d", GetName().c_str(), static_cast<int>(now));
  // The queue and the command state are cleared before the state change, so that commands queued
  // by entering the Unknown state survive. Emptying the queue afterwards would throw them away.
  EmptyQueue();
  m_nLastCommandState = kCommandIdle;
  m_info.m_nSearchState = 0;
  ChangeState(now, eQYJ155StateUnknown, 101);
  CCrelvaneCANSensorDeviceHandler::OnManualRestart(now);
}

void CQYJCANSensorHandler::OnDeviceAddressClaimed(DWORD tick, BYTE address, const J1939_NAME& name) {
  CCrelvaneCANSensorDeviceHandler::OnDeviceAddressClaimed(tick, address, name);
  const int state = m_info.m_nState;
  // Handles a radio that claims its address again after the handler had given up on it. A device
  // that has not been configured yet is left to the base class.
  if (m_bConfigured && (state == eQYJ155StateNoMachineRadio || state == eQYJ155StateRadioNotSupported)) {
    WriteTraceIfEnabled(kInfo, "%s: Connected but state=eQYJ155StateNoMachineRadio - Reset radio", GetName().c_str());
    ChangeState(tick, eQYJ155StateResetRadio, 102);
  }
}

void CQYJCANSensorHandler::RequestAddress(DWORD tick) {
  // No address request goes out while commands are still queued.
  if (!m_commands.IsEmpty()) return;
  CCrelvaneCANSensorDeviceHandler::RequestAddress(tick);
  // Waiting for an address only ends when the radio claims again: ask it to, or a radio that
  // is still there would count as lost for good.
  if (m_nState == eWaitingForAddress && m_pStack) m_pStack->RestartAddressClaim();
}

void CQYJCANSensorHandler::SetState(int32_t state) {
  // The old state has to be read before it is overwritten. The status text is reset only on
  // entering eNotFound, so repeated calls in that state keep a text set in between, while the
  // connection info is published on every call.
  const int32_t current = m_connectionInfo.m_nConnectionState;
  m_connectionInfo.SetConnectionState(state);
  if (state == CDeviceHandlerConnectionInfo::eNotFound && current != CDeviceHandlerConnectionInfo::eNotFound)
    m_connectionInfo.m_strStatusText = CheckRadioText();
  PublishDeviceHandlerConnectionInfo();
}

// The configured flag is sticky: once a result was successful, a later failure leaves it true and
// only ends the pending phase.
void CQYJCANSensorHandler::OnConfigurationResult(bool success) {
  // The connection state follows the handler's own states; the base's result only records
  // whether the device counts as configured.
  m_bConfigured = success || m_bConfigured;
  m_bConfigurationPending = false;
}

// --- Per heartbeat --------------------------------------------------------------------------

void CQYJCANSensorHandler::CheckConnection(DWORD tick) {
  CCrelvaneCANSensorDeviceHandler::CheckConnection(tick);
  // Fires once per silence, because m_bNoDataReported blocks repeats, and not before the first
  // data has arrived. A time-out of 0 switches the check off. The unsigned subtraction survives a
  // tick wrap: from 0xFFFFFF00 to 0x00000100 it gives 512.
  if (m_dwNoDataTimeout != 0 && !m_bNoDataReported && !m_bAwaitingFirstData &&
      tick - m_dwLastDataTick > m_dwNoDataTimeout) {
    m_bNoDataReported = true;
    OnNoDataTimeout(tick);
  }
  // Called without a packet so that the queue also advances when nothing arrives; ProcessPacket
  // makes the same call with the received text. It may change the state, which is why the state is
  // read only afterwards.
  DoCommands(tick, nullptr, 0);
  const int state = m_info.m_nState;
  // With the base class idle, states past WaitingForRadioSync cannot be kept. Lower states are
  // left alone because they do not yet rely on a synchronised radio.
  if (m_nState == eIdle && state > eQYJ155StateWaitingForRadioSync) ChangeState(tick, eQYJ155StateNoMachineRadio, 103);

  const bool tracking = m_info.m_nState == eQYJ155StateTrackingOK || m_info.m_nState == eQYJ155StateBench;
  if (!m_bAutomaticControl && tracking && m_dwSyncInterval != 0 && tick - m_dwLastTrackingStart > m_dwSyncInterval) {
    // The interval test can stay true over several heartbeats, since nothing here moves
    // m_dwLastTrackingStart. Looking for a queued sync first keeps them from piling up.
    bool queued = false;
    for (size_t i = 0; i < m_commands.Size(); ++i) {
      if (m_commands.At(i).GetFlag() == EQYJCommandFlag::eSync) queued = true;
    }
    if (!queued) QueueSync();
  }

  // The window flag is worked out before publishing, because subscribers get a copy of m_info
  // taken at that moment.
  if (tick - m_dwLastInfoTick > kInfoIntervalMs) {
    const CAngleWindow window(m_fullWindow.m_dTop, m_fullWindow.m_dBottom, m_fullWindow.m_dLeft, m_fullWindow.m_dRight);
    m_info.m_bInFullSearchWindow = window.IsInWindow(m_info.m_dZenith, m_info.m_dHorizontal);
    m_dwLastInfoTick = tick;
    (new CMessage<CQYJInfo>(std::make_shared<const CQYJInfo>(m_info)))->Publish();
  }

  // Every record restarts this interval, so the filler records appear only when measurements stop
  // coming.
  if (tick - m_dwLastRecordTick >= kNoDataRecordMs) ProduceNoDataRecord(tick, false);

  DoRadioSetup(tick);

  // A battery level older than the interval is replaced by 255 rather than shown as current. An
  // interval of 0 does this on every heartbeat.
  if (m_dwBatteryInterval == 0 || tick - m_dwLastBatteryRead > m_dwBatteryInterval)
    m_info.m_station.m_bBatteryLevel = 255;
}

// --- Readings -------------------------------------------------------------------------------

bool CQYJCANSensorHandler::IsStationKnown() const {
  // Z is left out on purpose: ComputeTargetPosition counts an unknown station height as 0, while a
  // missing X or Y leaves no position at all.
  return Known(m_info.m_station.m_dX) && Known(m_info.m_station.m_dY);
}

// Data is invalid only when neither height source is usable. An unknown or zero station Z with a
// bench height of 1.2 is valid, and so is a station Z of 100 with a bench height of 0.
bool CQYJCANSensorHandler::IsDataValid() const {
  const double z = m_info.m_station.m_dZ;
  const bool noStationHeight = !Known(z) || std::fabs(z) < 1e-9;
  return !(noStationHeight && std::fabs(m_info.m_dBenchHeight) < 1e-9);
}

void CQYJCANSensorHandler::UpdateDataValid() { m_connectionInfo.SetDataValid(IsDataValid(), true); }

// The order of the tests is the priority: not level beats everything, then a gap while tracking,
// then a running search, and only then the state. With search state 2 the code is 11 even in
// TrackingOK. It reads the status held in m_sensorData, so that has to be set first.
int CQYJCANSensorHandler::ComputeStatusCode() const {
  if (m_info.m_station.m_nLevelStatus == 3) return 8;
  if (m_sensorData.GetStatus() == kNoDataWhileTracking) return 0;
  if (m_info.m_nSearchState == 1) return 10;
  if (m_info.m_nSearchState == 2) return 11;
  switch (m_info.m_nState) {
    case eQYJ155StateUnknown:
    case eQYJ155StateNoMachineRadio:
    case eQYJ155StateRadioNotSupported: return 1;
    case eQYJ155StateNoQYJRadio: return 2;
    case eQYJ155StateReadyToStartQYJ: return 6;
    case eQYJ155StateWaitingForTrackData:
    case eQYJ155StateTargetNotFound:
    case eQYJ155StateTargetNotTracking:
    case eQYJ155StateAutoSearch: return 9;
    case eQYJ155StateQYJBatteryLow: return 7;
    case eQYJ155StateTrackingOK: return 13;
    case eQYJ155StateBench: return 12;
    default: return 0;
  }
}

void CQYJCANSensorHandler::ProduceSensorRecord(DWORD tick, int kind, bool measured) {
  // The status must be stored before ComputeStatusCode runs, or the code would be derived from the
  // previous record's status.
  m_sensorData.SetStatus(kind);
  m_sensorData.m_nSearchState = m_info.m_nSearchState;
  m_sensorData.m_nStatusCode = ComputeStatusCode();
  m_sensorData.SetTimeStamp(tick);
  m_dwLastRecordTick = tick;
  // Only a record made from a measurement is data: counted as data, the no-data records of every
  // 250 ms would keep the no-data time-out from ever seeing the silence they stand for.
  if (measured) NoteDataReceived(tick);
  if (m_consumer) m_consumer(m_sensorData);
}

// The target is overwritten with the marker so that the last position is not sent again. The
// measured flag tells a packet without a usable position from a mere filler, which must not count
// as data.
void CQYJCANSensorHandler::ProduceNoDataRecord(DWORD tick, bool measured) {
  m_sensorData.m_target = C3DCoord{kNone, kNone, kNone};
  const int state = m_info.m_nState;
  const bool tracking = state == eQYJ155StateTrackingOK || state == eQYJ155StateBench;
  ProduceSensorRecord(tick, tracking ? kNoDataWhileTracking : kLive, measured);
}

void CQYJCANSensorHandler::ProduceAveragedRecord(DWORD tick) {
  // An averaged record carries its result in the averager, so the single target is marked as
  // absent.
  m_sensorData.m_target = C3DCoord{kNone, kNone, kNone};
  m_averager.SetName(GetName() + " ave");
  m_sensorData.m_averager = m_averager;
  ProduceSensorRecord(tick, kAveraged, true);
}

// Splits a slope distance into horizontal distance and height difference, with the zenith angle in
// radians. The terms in d squared grow quickly: the one for height adds 0.00067 at a level
// distance of 100 and 0.067 at 1000. The cubics depend on the angle alone and nearly vanish at the
// horizontal, so a zenith of pi/2 and a distance of 100 give about 100.00001 and 0.00076.
void QYJSlopeToLevel(double zenith, double distance, double& horizontal, double& height) {
  const double v = zenith;
  const double d = distance;
  const double sinV = std::sin(v);
  const double cosV = std::cos(v);
  height = d * cosV + 0.858 * (d * sinV) * (d * sinV) / 12744000 +
           (((-0.0087527 * v + 0.066896) * v - 0.14539) * v + 0.09733);
  horizontal =
      d * sinV - 0.929 * 2 * sinV * cosV * d * d / 12744000 + (((0.027268 * v - 0.12032) * v + 0.17625) * v - 0.085646);
}

// Works on m_last and leaves its result in m_dLastX, m_dLastY and m_dLastZ, so m_last has to be
// assigned before the call.
void CQYJCANSensorHandler::ComputeTargetPosition() {
  const double h = m_last.m_dHorizontal;
  const double v = m_last.m_dZenith;
  const double scale = m_info.m_station.m_dScaleFactor;
  // The prism constant is added after scaling and is not scaled itself: a scale of 1.0001, a
  // distance of 200 and a constant of 0.035 give 200.055. An unknown scale counts as 1, not 0,
  // which would wipe out the distance.
  const double d = (Known(scale) ? scale : 1.0) * OrZero(m_last.m_dDistance) + OrZero(m_dPrismConstant);
  double hd = 0;
  double dz = 0;
  QYJSlopeToLevel(v, d, hd, dz);
  // Without the station's X and Y there is no position: 0 would put the target at the site
  // origin and publish a valid-looking position there.
  if (IsStationKnown()) {
    // The horizontal angle runs from the Y axis towards X, so sine goes with X: an angle of 0
    // moves the target along Y only.
    m_dLastX = m_info.m_station.m_dX + hd * std::sin(h);
    m_dLastY = m_info.m_station.m_dY + hd * std::cos(h);
  } else {
    m_dLastX = m_dLastY = kNone;
  }
  double z = OrZero(m_info.m_station.m_dZ) + OrZero(m_info.m_station.m_dInstrumentHeight) + dz;
  // Position averaging leaves the bench height out. With a station Z of 100, an instrument height
  // of 1.5, a difference of -0.5 and a bench height of 0.2, normal tracking gives 101.2 and
  // averaging 101.0.
  if (RequestKind() != QYJRequest::kPositionAveraging) z += m_info.m_dBenchHeight;
  m_dLastZ = IsStationKnown() ? z : kNone;
}

// --- The data stream ------------------------------------------------------------------------

bool CQYJCANSensorHandler::DecodeSensorData(DWORD tick, const CJ1939Message& message) {
  const bool logon = m_info.m_nState == eQYJ155StateStartQYJSetup;
  const bool logPackets = m_info.m_nState < eQYJ155StateTrackingOK;
  return m_stream.OnDataMessage(
      message.GetData(), message.GetLength(), tick, logon, logPackets,
      [this](const BYTE* packet, int length, DWORD at) { ProcessPacket(packet, length, at); });
}

void CQYJCANSensorHandler::ProcessPacket(const BYTE* packet, int length, DWORD tick) {
  m_dwLastMessageTick = tick;
  const std::string copy(reinterpret_cast<const char*>(packet), static_cast<size_t>(length));
  if (!ProcessTrackingPacket(packet, length, tick)) {
    // A result of 0 means the text was no parameter response, and only then is it read as status
    // lines. The command queue sees the text in either case, as it may be the reply a command
    // waits for.
    if (ProcessParameterResponse(tick, copy) == 0) ProcessStatusLines(tick, copy);
    DoCommands(tick, reinterpret_cast<const BYTE*>(copy.data()), length);
  }
  // Set last, so that code running during the processing still sees the time of the previous
  // packet.
  m_dwLastPacketTick = tick;
}

void CQYJCANSensorHandler::MissedPacketDiagnostic(DWORD tick, int status) {
  // Written to the log only: a frame of our own on the machine's bus could pass for another
  // node's (priority 0, a fixed identifier and source).
  ++m_nMissedPackets;
  WriteTraceIfEnabled(kDebug, "QYJ missed pkt %d (%d) Status=0x%x LastStatus=0x%x",
                      static_cast<int>(tick - m_dwLastTrackingTick), m_nMissedPackets, status, m_nPreviousStatus);
  WriteTraceIfEnabled(kDebug, "QYJ missed pkt diagnostic %06x: 02 %02x %02x %02x", kDiagnosticIdentifier, status,
                      m_nPreviousStatus, m_nMissedPackets & 0xFF);
}

// Returns true when the packet has been dealt with, even if it was only ignored. False sends it on
// to the text handling in ProcessPacket.
bool CQYJCANSensorHandler::ProcessTrackingPacket(const BYTE* packet, int length, DWORD tick) {
  CQYJTrackingPacket decoded;
  if (decoded.Decode(packet, length, kWarning) != EQYJTrackingPacket::eDecoded) return false;
  if (!IsConnectedForData()) return false;
  // While a stop heads the queue, late measurements are swallowed, so they cannot move the state
  // back to tracking.
  if (!m_commands.IsEmpty() && m_commands.Front().GetFlag() == EQYJCommandFlag::eStop) return true;
  const int s = decoded.m_nStatus;
  const int state = m_info.m_nState;
  if (s & CQYJTrackingPacket::kNotLevel) {
    WriteTraceIfEnabled(kInfo, "QYJ status,0x%02x Not Level", s);
    // The instrument may repeat the not-level status in many packets. Once the level status is 3
    // and the state has dropped to ReadyToStartQYJ or lower, repeats are ignored, so the shutdown
    // is not started again each time.
    if (!(m_info.m_station.m_nLevelStatus == 3 && state <= eQYJ155StateReadyToStartQYJ)) {
      ChangeState(tick, eQYJ155StateSetRadioOff, 110);
      m_info.m_station.m_nLevelStatus = 3;
      EmptyQueue();
      m_nLastCommandState = kCommandFailed;
    }
    return true;
  }
  // Data arriving before tracking was started means the instrument is still running, so it is told
  // to stop. Further packets are then caught by the stop check above while that command is at the
  // head of the queue.
  if (state <= eQYJ155StateReadyToStartQYJ && m_radioInfo.m_nBand != CRadioInfo::e2400MHz) {
    WriteTraceIfEnabled(kInfo, "Stopping - DeviceState = %d", state);
    EmptyQueue();
    QueueStop();
    return true;
  }
  // A tick of 0 stands for no valid measurement so far, so a lock cannot count as recent before
  // the first one.
  const bool lockedRecently = m_dwLastTrackingTick != 0 && tick - m_dwLastTrackingTick <= m_dwLockedOnTimeout;
  if (!decoded.IsValidMeasurement()) {
    if ((s & CQYJTrackingPacket::kLockedOn) && lockedRecently) return true;
    if (state == eQYJ155StateTrackingOK || state == eQYJ155StateBench) {
      // Short dropouts do not end tracking. With a time-out of 2000 and the last valid measurement
      // at 10000, an invalid packet at 11900 is ignored and one at 12100 changes the state.
      if (m_dwLastTrackingTick != 0 && tick - m_dwLastTrackingTick <= m_dwTrackingOkTimeout) return true;
      WriteTraceIfEnabled(kInfo, "QYJ not tracking, Status=%#2x LastTracking=%d Now=%d Diff=%d", s,
                          static_cast<int>(m_dwLastTrackingTick), static_cast<int>(tick),
                          static_cast<int>(tick - m_dwLastTrackingTick));
      // The automatic search starts only when it is enabled and no request is active; otherwise
      // the target is just reported as not tracking.
      ChangeState(tick, HasRequest() || m_bAutoSearchDisabled ? eQYJ155StateTargetNotTracking : eQYJ155StateAutoSearch,
                  111);
    } else {
      // Outside these states, and without a request, an invalid measurement carries no news and is
      // dropped.
      const bool watched = state == eQYJ155StateWaitingForTrackData || state == eQYJ155StateTargetNotFound ||
                           state == eQYJ155StateAutoSearch || HasRequest();
      if (!watched || lockedRecently) return true;
      WriteTraceIfEnabled(kInfo, "QYJ got non tracking data packet,0x%2x,%d,%d", s,
                          static_cast<int>(m_dwLastTrackingTick), static_cast<int>(tick));
      ChangeState(tick,
                  state == eQYJ155StateAutoSearch && !m_bAutoSearchDisabled ? eQYJ155StateAutoSearch
                                                                            : eQYJ155StateTargetNotTracking,
                  112);
    }
    return true;
  }

  // The gap and the previous status are compared before the next lines overwrite them. The
  // missed-packet counter advances only while debug tracing is on.
  if (m_dwLastTrackingTick != 0 && tick - m_dwLastTrackingTick >= kNoDataRecordMs && kDebug.IsEnabled())
    MissedPacketDiagnostic(tick, s);
  m_nPreviousStatus = s;
  m_dwLastTrackingTick = tick;
  m_last = decoded;
  ComputeTargetPosition();
  m_info.m_dwStatus = static_cast<DWORD>(s);
  m_info.m_dHorizontal = decoded.m_dHorizontal;
  m_info.m_dZenith = decoded.m_dZenith;
  m_info.m_dDistance = decoded.m_dDistance;
  m_info.m_dTargetX = m_dLastX;
  m_info.m_dTargetY = m_dLastY;
  m_info.m_dTargetZ = m_dLastZ;
  UpdateDataValid();
  // In this state m_info already shows the new angles and position, but no record is produced and
  // no data is noted.
  if (m_info.m_nState == eQYJ155StateWaitingForQYJ) return true;
  // Without a height reference tracking runs as Bench. Once a bench height arrives, the next
  // measurement passes the validity test and moves the state to TrackingOK.
  if (!IsDataValid()) {
    if (m_info.m_nState >= eQYJ155StateStartQYJSetup && m_info.m_nState != eQYJ155StateBench)
      ChangeState(tick, eQYJ155StateBench, 113);
  } else if (m_info.m_nState != eQYJ155StateTrackingOK) {
    ChangeState(tick, eQYJ155StateTrackingOK, 114);
  }
  // A valid measurement ends any search. Clearing this before the record is made lets the status
  // code show the tracking state instead of 10 or 11.
  m_info.m_nSearchState = 0;
  if (!IsStationKnown()) {
    // Tracking, but nowhere known yet: a record without a position.
    ProduceNoDataRecord(tick, true);
    return true;
  }
  m_sensorData.m_target = C3DCoord{m_dLastX, m_dLastY, m_dLastZ};
  // Measurement time advances by a fixed step per positioned record, not by arrival time: three
  // records add 501 ms however unevenly they came in.
  m_dwMeasurementTime += 167;  // round(1000 / 6.0)
  m_sensorData.m_dwMeasurementTime = m_dwMeasurementTime;
  ProduceSensorRecord(tick, kLive, true);
  // Positions are collected only until the averaging period ends, and they carry no bench height
  // because ComputeTargetPosition leaves it out for this request.
  if (RequestKind() == QYJRequest::kPositionAveraging && tick < m_dwAveragingEnd)
    m_averager.AddPosition(m_sensorData.m_target);
  return true;
}
