/*
 * Keeps the latest facts about blade control and turns them into one status code, published only
 * when it changes. Each setter stores its fact and calls Refresh, which fetches the newest
 * position status and lets SelectCode walk the facts from the highest precedence down, with
 * GuidanceCode deciding among the lower ones. Facts outranked at the moment stay stored and show
 * once the higher ones clear. Nothing here locks, so all calls belong on one thread.
 */
#include "gnc/ControlsStatusMessageSelector.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "devices/can/DebugCANFrame.h"

namespace {

constexpr int kDesignLoadingCode = 19;
constexpr int kDeviceStatusCode = 84;
constexpr int kDeviceErrorCode = 140;
constexpr int kDesignStateLoadingCode = 42;
// A position status with this id carries no message of its own, so selection moves on to the lower
// facts.
constexpr int kNothingToSay = 1;

}  // namespace

void CControlsStatusMessageSelector::SetStatusInput(int input) {
  switch (input) {
    case eSustainedErrorOn:
    case eSustainedErrorOff: m_bSustainedControlError = input == eSustainedErrorOn; break;
    case eLargeErrorOn:
    case eLargeErrorOff: m_bLargeControlError = input == eLargeErrorOn; break;
    // Off design and no design exclude each other, so each of the three design inputs writes both
    // flags.
    case eOffDesignInput:
      m_bOffDesign = true;
      m_bNoDesign = false;
      break;
    case eOnDesignInput:
      m_bOffDesign = false;
      m_bNoDesign = false;
      break;
    case eNoDesignInput:
      m_bNoDesign = true;
      m_bOffDesign = false;
      break;
    case eAllValvesCalibrated: m_nValveCalibrationCode = 0; break;
    case eDeviceStatusOn:
    case eDeviceStatusOff: m_bDeviceStatus = input == eDeviceStatusOn; break;
    default:
      // Only the latest valve input is kept, until eAllValvesCalibrated resets it to 0. A
      // side-shift input likewise replaces the one before; 22 is stored too and yields no code.
      if (input >= eFirstValveToCalibrate && input <= eLastValveToCalibrate) {
        m_nValveCalibrationCode = input;
      } else if (input >= eFirstSideShiftInput && input <= eNoSideShiftGuidance) {
        m_nSideShiftInput = input;
      }
      break;
  }
  Refresh();
}

void CControlsStatusMessageSelector::SetNoGuidanceSource(bool noSource) {
  m_bNoGuidanceSource = noSource;
  Refresh();
}

void CControlsStatusMessageSelector::SetDesignStateLoading(bool loading) {
  m_bDesignStateLoading = loading;
  Refresh();
}

void CControlsStatusMessageSelector::SetInterlockDisplay(int interlock) {
  if (interlock == m_nInterlockDisplay) return;
  m_nInterlockDisplay = interlock;
  Refresh();
}

void CControlsStatusMessageSelector::SetDeviceErrorText(const std::string& text) {
  if (text == m_deviceErrorText) return;
  m_deviceErrorText = text;
  Refresh();
}

void CControlsStatusMessageSelector::SetDesignLoading(bool loading) {
  if (loading == m_bDesignLoading) return;
  m_bDesignLoading = loading;
  Refresh();
}

// The shared pointer keeps the status alive while the code is chosen, and a null one is allowed.
// Comparing codes here is what lets setters call this freely.
void CControlsStatusMessageSelector::Refresh() {
  const std::shared_ptr<const CMachinePositionStatus> status =
      SubscribeMessage::GetLatest<CMachinePositionStatus>::Get(0);
  const int code = SelectCode(status.get());
  if (code == m_nCurrentCode) return;
  m_nCurrentCode = code;
  Publish(code, code == kDeviceErrorCode ? m_deviceErrorText : std::string());
}

// The text is cleared directly because its setter would run Refresh, which could publish again
// during shutdown.
void CControlsStatusMessageSelector::ClearOnShutdown() {
  if (m_nCurrentCode != 0) {
    m_nCurrentCode = 0;
    Publish(0, std::string());
  }
  m_deviceErrorText.clear();
}

// With accuracy 1 and own id 64 the result is 64. With accuracy 2 and the device status on it is
// 84, and the own id is not consulted; with the device status off the own id counts again.
int CControlsStatusMessageSelector::SelectCode(const CMachinePositionStatus* status) const {
  if (m_bDesignLoading) return kDesignLoadingCode;
  if (status != nullptr) {
    if (status->GetHorizontalAccuracy() < 2 || !m_bDeviceStatus) {
      const int own = status->GetStatusMessageId();
      if (own != kNothingToSay) return own;
    } else {
      return kDeviceStatusCode;
    }
  }
  if (!m_deviceErrorText.empty()) return kDeviceErrorCode;
  // A missing guidance source hides only the guidance facts; the design state loading code below
  // can still be reached.
  if (!m_bNoGuidanceSource) {
    const int code = GuidanceCode();
    if (code != 0) return code;
  }
  return m_bDesignStateLoading ? kDesignStateLoadingCode : 0;
}

// The first guidance fact that applies, 0 when none does.
int CControlsStatusMessageSelector::GuidanceCode() const {
  // Each table is indexed by the input minus its first value: valve input 13 takes entry 5, code
  // 115. The range checks below guard these lookups, so a table and its check must change
  // together.
  static constexpr int kValveCodes[] = {61, 111, 112, 113, 114, 115};  // codes 8..13
  // Entry 0 only pads the table. Display 3 shares code 84 with the device status, so a change from
  // one to the other publishes nothing.
  static constexpr int kInterlockCodes[] = {0, 94, 95, 84, 96};        // displays 0..4
  static constexpr int kSideShiftCodes[] = {38, 39, 40, 43, 44};       // inputs 17..21
  if (m_nValveCalibrationCode >= 8 && m_nValveCalibrationCode <= 13) return kValveCodes[m_nValveCalibrationCode - 8];
  if (m_bNoDesign) return 30;
  if (m_nInterlockDisplay >= 1 && m_nInterlockDisplay <= 4) return kInterlockCodes[m_nInterlockDisplay];
  if (m_bOffDesign) return 29;
  if (m_bLargeControlError) return 27;
  if (m_bSustainedControlError) return 28;
  if (m_nSideShiftInput >= 17 && m_nSideShiftInput <= 21) return kSideShiftCodes[m_nSideShiftInput - 17];
  return 0;
}

// Code 0 is sent like any other and withdraws the message showing.
void CControlsStatusMessageSelector::Publish(int code, const std::string& text) {
  (new CMessage<CQM_FlashingMessageData>(
       MakePooled<CQM_FlashingMessageData>(static_cast<uint32_t>(code), uint8_t{1}, text)))
      ->Publish();
  if (!m_debugFrameGate || !m_debugFrameGate()) return;
  CCANFrame frame;
  frame.id = kDebugFrameId;
  frame.extended = 1;
  frame.length = 1;
  frame.time = GetCurrentTickCount();
  // The cast keeps the low eight bits; the fixed codes in this file, at most 140, fit.
  frame.data[0] = static_cast<uint8_t>(code);
  (new CMessage<CDebugCANFrame_Internal>(MakePooled<CDebugCANFrame_Internal>(frame)))->Publish();
}
