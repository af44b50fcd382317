/*
 * Takes one control box from identification to its connected state, turns its status messages into
 * records for the owner's callback and sends deviation values as one broadcast J1939 message.
 * Incoming status reaches the callback only through COstremConnectedState, which filters by PGN
 * and leading byte and hands the message back to the handler. OnDeviceEvent makes the transitions
 * special to this device and leaves the other events to the base class. Sending does not depend on
 * the state reached.
 */
#include "Kavren/devices/OstremDeviceHandler.h"

#include <cmath>

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/j1939/J1939Message.h"
#include "devices/j1939handler/IdentificationStates.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};

constexpr double kAbsent = 1e308;

uint16_t Encode(double value, double scale, double limit) {
  // The finite test is needed because NaN makes both comparisons false and would reach the integer
  // cast.
  if (!std::isfinite(value) || std::fabs(value) >= kAbsent || std::fabs(value) > limit) return ostrem::kNoValue;
  // The signed step holds negative products until the offset lifts them: -1.5 at scale 10000 is
  // -15000, sent as 17000. The range ends give 0 and 64000, so no measured value lands on
  // kNoValue.
  return static_cast<uint16_t>(32000 + static_cast<int32_t>(std::trunc(value * scale)));
}

}  // namespace

namespace ostrem {

J1939_NAME BoxName(uint8_t functionInstance) {
  J1939::NameFields fields = J1939::SplitName(kBoxName);
  fields.functionInstance = functionInstance;
  return J1939::MakeName(fields);
}

uint16_t EncodeTenThousandths(double value) { return Encode(value, 10000.0, kTenThousandthsRange); }
uint16_t EncodeHundredths(double value) { return Encode(value, 100.0, kHundredthsRange); }

}  // namespace ostrem

COstremDeviceHandler::COstremDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox,
                                           const CDeviceHandlerConnectionInfo& info, StatusSink statusSink, bool flag,
                                           DWORD errorCode, unsigned functionInstanceMask)
    : CJ1939DeviceHandler(info, controlBox, ostrem::kBoxName, functionInstanceMask,
                          new CJ1939ErrorHandler(info.m_strSystemDeviceName, kFaultText, errorCode), kTimeoutMs),
      m_controlBox(controlBox),
      m_statusSink(std::move(statusSink)),
      m_bFlag(flag) {}

void COstremDeviceHandler::ProcessMessage(std::shared_ptr<const CRequest> request) {
  // These checks come before the trace, so a dropped request leaves no "Received" line.
  if (!request || GetStack().GetPeerAddress() == J1939::kNullAddress || GetCurrentRequest()) return;
  WriteTraceIfEnabled(kDebug, "COstremDeviceHandler::ProcessMessage(CRequest) : %d Received.",
                      static_cast<int>(request->GetType()));
  CJ1939DeviceHandler::ProcessMessage(request);
}

void COstremDeviceHandler::OnDeviceEvent(int event) {
  // An assumed device stays in training mode whatever the event; the state test keeps repeated
  // events from entering it again.
  if (m_connectionInfo.m_bAssumedPresent) {
    if (!GetCurrentStateAs<CTrainingModeState>()) TransitionTo<CTrainingModeState>();
    return;
  }
  // Success means connected only when it ends the version state; in another state the same event
  // goes to the base class.
  if (event == eDeviceSucceededEvent && GetCurrentStateAs<CGetSoftwareVersionState>()) {
    TransitionTo<COstremConnectedState>();
    return;
  }
  if (event == eDeviceConfiguringStateEvent) {
    TransitionTo<CGetSoftwareVersionState>();
    return;
  }
  CJ1939DeviceHandler::OnDeviceEvent(event);
}

bool COstremDeviceHandler::SendDeviation(bool left, double first, double second, double third) {
  const uint16_t values[3] = {ostrem::EncodeTenThousandths(first), ostrem::EncodeHundredths(second),
                              ostrem::EncodeTenThousandths(third)};
  CJ1939Message message;
  message.SetHeader(6, ostrem::kPgn, J1939::kGlobalAddress, GetStack().GetOwnAddress());
  message.AppendByte(0x00);
  message.AppendByte(left ? 0x00 : 0x80);
  for (uint16_t value : values) {
    // Low byte first: 32150 is 0x7D96 and goes out as 96 7D. With the two leading bytes the three
    // words fill eight bytes.
    message.AppendByte(static_cast<uint8_t>(value));
    message.AppendByte(static_cast<uint8_t>(value >> 8));
  }
  message.m_dwTime = GetCurrentTickCount();
  // The deviation is for every box at once and needs no peer: while this handler's own box has no
  // address (the right box's handler is sent the values when no box is connected), the display's
  // node sends it all the same.
  if (GetStack().GetPeerAddress() == J1939::kNullAddress) return m_controlBox.SendMessage(message);
  return GetStack().SendMessage(message);
}

void COstremDeviceHandler::OnStatusMessage(const CJ1939Message& message) const {
  const uint8_t bits = message.GetByte(1);  // a one-byte status reads as 0
  // Bit 7 is inverted, so 0xC0 is the right box with its first switch on and 0x20 the left box
  // with its second on.
  const COstremControlStatusData record(m_connectionInfo.m_nSystemDevice, GetCurrentTickCount(), (bits & 0x80) == 0,
                                        (bits & 0x40) != 0, (bits & 0x20) != 0);
  if (m_statusSink) m_statusSink(record);
}

// The cast is unchecked, so only a COstremDeviceHandler may enter this state.
COstremConnectedState::COstremConnectedState(CJ1939DeviceHandler& handler)
    : CConfiguredState(handler), m_ostrem(static_cast<COstremDeviceHandler&>(handler)) {}

int COstremConnectedState::OnMessageReceived(const CJ1939Message& message) {
  // The length is tested before byte 0 is read. Deviation messages use the same PGN but lead with
  // 0, so the value 2 keeps them apart from status.
  if (message.GetPGN() == ostrem::kPgn && message.GetLength() >= 1 && message.GetByte(0) == 2)
    m_ostrem.OnStatusMessage(message);
  return 0;
}
