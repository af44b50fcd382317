#include "devices/framework/LOIMessageProcessor.h"

#include <memory>

#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/AutoManualSwitchState.h"

namespace {

using CInterlockMessage = CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>;

constexpr BYTE kSides[3] = {CAutoManualSwitchState::kSideLeft, CAutoManualSwitchState::kSideRight,
                            CAutoManualSwitchState::kSideAuxiliary};
constexpr BYTE kFieldOff = 0;
constexpr BYTE kFieldOn = 1;

}  // namespace

bool CLOIMessageProcessor::OnMessage(DWORD tick, const CJ1939Message& message) {
  if (message.GetPGN() != kSwitchStatusPgn) return false;
  bool usable = message.GetLength() == 8;
  BYTE fields[4] = {};
  if (usable) {
    const uint8_t* data = message.GetData();
    for (int i = 1; i < 8; ++i) usable = usable && data[i] == 0xFF;
    for (int field = 0; field < 4; ++field) {
      fields[field] = static_cast<BYTE>((data[0] >> (2 * field)) & 0x03);
      usable = usable && (fields[field] == kFieldOff || fields[field] == kFieldOn);
    }
  }
  if (!usable) {
    GiveSafeStates(tick);
    return true;
  }
  m_dwLastStatus = tick;
  m_bTimedOut = false;
  std::array<bool, 3> autoStates = {};
  for (int side = 0; side < 3; ++side) {
    const bool isAuto = fields[side + 1] == kFieldOn;
    if (!isAuto) m_abAutoArmed[side] = true;
    autoStates[side] = isAuto && m_abAutoArmed[side];
  }
  Publish(fields[0] == kFieldOn ? kInterlockSatisfied : kInterlockNotSatisfied, autoStates, tick, false);
  return true;
}

void CLOIMessageProcessor::Start(DWORD tick) {
  m_bStarted = true;
  m_bTimedOut = false;
  m_dwLastStatus = tick;
  m_abAutoArmed = {false, false, false};
  Publish(kInterlockNotSatisfied, {false, false, false}, tick, true);
}

void CLOIMessageProcessor::DoPeriodicProcessing(DWORD tick) {
  if (!m_bStarted || m_bTimedOut || tick - m_dwLastStatus <= kWatchdogMs) return;
  m_bTimedOut = true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                      "LOI processor: time out - assuming Machine Safety Interlock is \"%s\" (delta=%dms)",
                      "Not Satisfied", static_cast<int>(tick - m_dwLastStatus));
  GiveSafeStates(tick);
}

void CLOIMessageProcessor::GiveSafeStates(DWORD tick) {
  m_abAutoArmed = {false, false, false};
  Publish(kInterlockNotSatisfied, {false, false, false}, tick, false);
}

void CLOIMessageProcessor::Publish(int interlock, const std::array<bool, 3>& autoStates, DWORD tick, bool force) {
  if (force || interlock != m_nInterlock) {
    m_nInterlock = interlock;
    (new CMessage<CInterlockMessage>(
         std::make_shared<const CInterlockMessage>(CInterlockMessage{static_cast<EInterlockState>(interlock)})))
        ->Publish();
  }
  for (int side = 0; side < 3; ++side) {
    if (!force && autoStates[side] == m_abAuto[side]) continue;
    m_abAuto[side] = autoStates[side];
    (new CMessage<CAutoManualSwitchState>(std::make_shared<const CAutoManualSwitchState>(
         CAutoManualSwitchState{kSides[side], static_cast<BYTE>(autoStates[side] ? 1 : 0), tick})))
        ->Publish();
  }
}
