/*
 * Exchanges 11-bit CAN frames with an angle sensor and a levelling controller, whose 16-bit values
 * travel high byte first. In both handlers OnFrame filters a frame, passes its content to the
 * owner's callback, restarts the no-data timer and moves the protocol state on.
 * DoPeriodicProcessing acts when that timer runs out: it reports the silence and calls Reset, as a
 * manual restart also does. The sensor must answer an identification request before it counts as
 * connected, while the controller connects on its first accepted frame.
 */
#include "Kavren/devices/RawCANHandlers.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

using Info = CDeviceHandlerConnectionInfo;

CCANFrame StandardFrame(uint32_t id, std::initializer_list<uint8_t> bytes) {
  CCANFrame frame;
  frame.id = id;
  frame.extended = 0;
  frame.channel = 0;
  frame.time = GetCurrentTickCount();
  // The length test keeps the writes within the frame's eight data bytes; a longer list is cut
  // short.
  for (uint8_t byte : bytes)
    if (frame.length < 8) frame.data[frame.length++] = byte;
  return frame;
}

uint8_t High(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t Low(uint16_t value) { return static_cast<uint8_t>(value); }

}  // namespace

namespace rawcan {

uint16_t EncodeTenThousandths(double value) {
  // The range test also catches the negated absent value, and it holds the product within +-32000,
  // which fits int16_t.
  if (value == kNoValue || !std::isfinite(value) || std::fabs(value) > 3.2) return kDLSNoValue;
  // The signed step gives two's complement: -0.0125 becomes -125, sent as 0xFF83.
  return static_cast<uint16_t>(static_cast<int16_t>(std::trunc(value * 10000.0)));
}

uint16_t EncodeHundredths(double value) {
  if (value == kNoValue || !std::isfinite(value)) return kDLSNoValue;
  // The limit is tested on the truncated double, because casting an out-of-range double to an
  // integer is undefined. 327.67 still passes as 32767, 327.68 does not.
  const double scaled = std::trunc(value * 100.0);
  if (scaled > 32767.0 || scaled < -32767.0) return kDLSNoValue;
  return static_cast<uint16_t>(static_cast<int16_t>(scaled));
}

}  // namespace rawcan

// --- KV855 ---

CKV855DeviceHandler::CKV855DeviceHandler(std::shared_ptr<CCANFrameRouter> router, const Info& info, SensorSink sink,
                                         bool flag)
    : CDeviceHandlerBase(info),
      m_noData(GetCurrentTickCount(), kFirstNoDataMs),
      m_sink(std::move(sink)),
      m_bFlag(flag),
      m_pStack(std::make_shared<CCAN_Stack>(std::move(router), [this](const CCANFrame& frame) { OnFrame(frame); })) {
  SubscribeToMessage<CManualRestart>(this);
}

CKV855DeviceHandler::~CKV855DeviceHandler() {
  // The subscription holds this object's pointer, so it has to end before the object does.
  UnsubscribeFromMessage<CManualRestart>(this);
  m_pStack.reset();  // no frame reaches a handler that is going
}

void CKV855DeviceHandler::ProcessMessage(std::shared_ptr<const CManualRestart>) { OnManualRestart(); }

// The states run from eWaiting through eIdentificationAsked and eIdentified to eRunning. The first
// accepted angle sends the request; an accepted reply sets eIdentified inside DecodeFrame and is
// raised to eRunning in the same call. Angles are therefore delivered before the device is
// published as connected.
void CKV855DeviceHandler::OnFrame(const CCANFrame& frame) {
  if (frame.extended) return;  // the sensor's identifiers are 11-bit
  const bool angle = frame.id == kAngleId && frame.length == 3;
  // A reply counts only while one is awaited; an unasked one neither identifies the sensor nor
  // restarts the timer.
  const bool reply = frame.id == kReplyId && m_nState == eIdentificationAsked;
  if (!angle && !reply) return;
  // Decoding comes before the timer restart, so that repeats and malformed frames do not prolong
  // the connection, and before the state tests, because it may change the state.
  if (!DecodeFrame(frame)) return;
  m_noData.Start(GetCurrentTickCount(), kNoDataMs);
  if (m_nState == eWaiting) {
    // Set before the request leaves, so that the reply finds the state that admits it.
    m_nState = eIdentificationAsked;
    const CCANFrame request =
        StandardFrame(kRequestId, {m_abIdentification[0], m_abIdentification[1], m_abIdentification[2], 0x00, 0xCD});
    m_pStack->SendFrame(request);
  } else if (m_nState == eIdentified) {
    m_nState = eRunning;
    m_connectionInfo.SetConnectionState(Info::eConnected);
    PublishDeviceHandlerConnectionInfo();
  }
}

bool CKV855DeviceHandler::DecodeFrame(const CCANFrame& frame) {
  // Bytes past the frame's length read as 0.
  const auto byte = [&frame](unsigned index) -> uint8_t { return index < frame.length ? frame.data[index] : 0; };
  // Only the sensor's angle identifier carries angles: a reply is never read as one.
  if (frame.id == kAngleId) {
    if (byte(0) != 2) return false;
    // Only bytes within the frame's length are copied and the rest stay 0, so leftovers beyond it
    // cannot make a repeat look new.
    SAngleFrame angle{frame.time, frame.length, {}};
    for (unsigned i = 0; i < frame.length && i < angle.data.size(); ++i) angle.data[i] = frame.data[i];
    if (m_lastAngle.Repeats(angle)) return false;
    // The pass through int16_t restores the sign: D8 F0 is 55536, read as -10000. That is a
    // tangent of -1, so the angle is -45 degrees, in radians.
    const auto raw = static_cast<int16_t>(static_cast<uint16_t>(byte(1) << 8 | byte(2)));
    CTypicalSensorData record(m_connectionInfo.m_nSystemDevice, std::atan(raw / 10000.0), 0, 0);
    record.SetStatus(eSensorDataValid);
    record.SetTimeStamp(frame.time);
    Deliver(record);
    return true;
  }
  if (byte(1) != 8 || byte(2) != 0) return false;  // not the sensor's identification reply
  // Bytes 04 D2 make 1234, split into major 1 and minor 234.
  const uint16_t version = static_cast<uint16_t>(byte(4) << 8 | byte(5));
  // Copied first, so that the parts of the pair other than the application version are kept.
  CSoftwareVersionPair versions = m_connectionInfo.m_softwareVersions;
  versions.m_application.m_bMajor = static_cast<BYTE>(version / 1000);
  versions.m_application.m_bMinor = static_cast<BYTE>(version % 1000);
  m_connectionInfo.SetSoftwareVersion(versions);
  m_nState = eIdentified;
  return true;
}

void CKV855DeviceHandler::DoPeriodicProcessing(DWORD tick) {
  if (!m_noData.HasExpired(tick)) return;
  CTypicalSensorData record(m_connectionInfo.m_nSystemDevice, rawcan::kNoValue, 0, 0);
  record.m_dSecondValue = rawcan::kNoValue;
  record.SetStatus(eSensorDataNoData);
  record.SetTimeStamp(tick);
  Deliver(record);
  Reset();
}

// Leaves the timer disarmed until a frame is accepted, so that one silence is reported once. The
// last angle is kept: a replay of that same frame after the reset is still a repeat and cannot
// wake the handler.
void CKV855DeviceHandler::Reset() {
  m_noData.Disarm();
  m_nState = eWaiting;
  m_connectionInfo.SetConnectionState(Info::eNotFound);
  PublishDeviceHandlerConnectionInfo();
}

void CKV855DeviceHandler::OnManualRestart() {
  WriteTraceIfEnabled(kInfo, "%s: Starting Manual restart procedure", GetName().c_str());
  Reset();
}

void CKV855DeviceHandler::Deliver(const CTypicalSensorData& record) const {
  if (m_sink) m_sink(record);
}

// --- DLS II ---

CDLSIIDeviceHandler::CDLSIIDeviceHandler(std::shared_ptr<CCANFrameRouter> router, const Info& info, FrameSink frameSink,
                                         bool flag, uint32_t statusId, StatusSink statusSink, bool secondFlag)
    : CDeviceHandlerBase(info),
      m_noData(GetCurrentTickCount(), kFirstNoDataMs),
      m_frameSink(std::move(frameSink)),
      m_bFlag(flag),
      m_pStack(std::make_shared<CCAN_Stack>(std::move(router), [this](const CCANFrame& frame) { OnFrame(frame); })),
      m_uStatusId(statusId),
      m_bUnitForCommands(statusId == kLeftStatusId ? 0 : 1),
      m_bUnitForFrames(m_bUnitForCommands),
      m_statusSink(std::move(statusSink)),
      m_bSecondFlag(secondFlag) {
  // The controller's version is never asked for: the record shows the no-version record for good.
  m_connectionInfo.LockSoftwareVersion(true);
  SubscribeToMessage<CManualRestart>(this);
}

CDLSIIDeviceHandler::~CDLSIIDeviceHandler() {
  UnsubscribeFromMessage<CManualRestart>(this);
  // The stack's callback captures this object, so the handler lets go of the stack before its
  // members are destroyed.
  m_pStack.reset();
}

void CDLSIIDeviceHandler::ProcessMessage(std::shared_ptr<const CManualRestart>) { OnManualRestart(); }

void CDLSIIDeviceHandler::OnFrame(const CCANFrame& frame) {
  if (frame.extended) return;
  // Both units' messages share this identifier and byte 2 names the unit, so the length must be
  // tested before that byte is read.
  if (frame.id == kMessageId && frame.length > 2 && frame.data[2] == m_bUnitForFrames) {
    if (m_frameSink) m_frameSink(frame);
  } else if (frame.id == m_uStatusId) {
    // Codes 1, 3 and 4 become modes 1, 2 and 3. Other codes, and frames too short to hold one,
    // give mode 0 but still produce a record and keep the connection alive.
    const uint8_t code = frame.length > 5 ? frame.data[5] : 0;
    const int32_t mode = code == 1 ? 1 : code == 3 ? 2 : code == 4 ? 3 : 0;
    const CDLSIIControlStatusData record(m_connectionInfo.m_nSystemDevice, GetCurrentTickCount(),
                                         m_uStatusId == kLeftStatusId, mode);
    if (m_statusSink) m_statusSink(record);
  } else {
    return;  // not this controller's: does not count as data
  }
  m_noData.Start(GetCurrentTickCount(), kNoDataMs);
  // The connection is published on the change only, not with each frame.
  if (m_nState != eRunning) {
    m_nState = eRunning;
    m_connectionInfo.SetConnectionState(Info::eConnected);
    PublishDeviceHandlerConnectionInfo();
  }
}

void CDLSIIDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  if (!m_noData.HasExpired(tick)) return;
  // The owner learns of the silence through a marker record: the device kind as identifier,
  // flagged extended so that it can never be taken for a controller frame.
  CCANFrame marker;
  marker.id = static_cast<uint32_t>(m_connectionInfo.m_nSystemDevice);
  marker.extended = 1;
  marker.length = 8;
  marker.channel = 0;
  marker.time = tick;
  if (m_frameSink) m_frameSink(marker);
  WriteTraceIfEnabled(kInfo, "%s: No data timeout", GetName().c_str());
  Reset();
}

void CDLSIIDeviceHandler::Reset() {
  m_noData.Disarm();
  // OnFrame treats this like eWaiting: the next accepted frame connects again.
  m_nState = eReset;
  m_connectionInfo.SetConnectionState(Info::eNotFound);
  PublishDeviceHandlerConnectionInfo();
}

void CDLSIIDeviceHandler::OnManualRestart() {
  WriteTraceIfEnabled(kInfo, "%s: Starting Manual restart procedure", GetName().c_str());
  Reset();
}

void CDLSIIDeviceHandler::Send(uint32_t id, std::initializer_list<uint8_t> bytes) {
  m_pStack->SendFrame(StandardFrame(id, bytes));
}

void CDLSIIDeviceHandler::SendDeviation(double first, double second, double third) {
  const uint16_t a = rawcan::EncodeTenThousandths(first);
  const uint16_t b = rawcan::EncodeHundredths(second);
  const uint16_t c = rawcan::EncodeTenThousandths(third);
  // The values 0.02 and 1.234 become 200 and 123, sent as 00 C8 00 7B; an absent value is FA 00.
  Send(m_bUnitForCommands == 0 ? kUnit0CommandId : kUnit1CommandId,
       {0x01, High(a), Low(a), High(b), Low(b), High(c), Low(c)});
}

// The unit appears both in the identifier and in byte 3: 0x1234 for unit 1 goes out as FF 01 13 01
// 12 34 FF 01.
void CDLSIIDeviceHandler::SendSetupValue(uint16_t value) {
  Send(m_bUnitForCommands == 0 ? kUnit0CommandId : kUnit1CommandId,
       {0xFF, 0x01, 0x13, m_bUnitForCommands, High(value), Low(value), 0xFF, 0x01});
}

void CDLSIIDeviceHandler::SendStatus(uint8_t code, uint16_t value) {
  // Zero means there is nothing to send, so no frame leaves.
  if (value == 0) return;
  // This picks the same unit as m_bUnitForCommands, which the constructor derives from the same
  // status identifier.
  Send(m_uStatusId == kLeftStatusId ? kUnit0CommandId : kUnit1CommandId, {code, High(value), Low(value)});
}

// Both units' codes go out under one identifier, so the unit in byte 2 is what tells them apart.
void CDLSIIDeviceHandler::ForwardCode(uint8_t code, uint8_t extra) {
  Send(kForwardCodeId, {0x01, 0x13, m_bUnitForCommands, 0x00, code, extra});
}
