/*
 * Gives the one connected arm sensor its device id at a key press. The press looks up an id in the
 * table chosen at construction, publishes a request and keeps it as pending. The matching response
 * clears it and either shows an error box or asks for a restart, after which a timer holds off
 * further restarts. Pending and hold-off are separate states, so a new key is accepted while the
 * hold-off runs.
 */
#include "Kelvor/dialogs/excavator/ArmSensorConnections.h"

#include "Kelvor/dialogs/excavator/ExcavatorCalibrationParts.h"
#include "Kelvor/dialogs/excavator/KV655CalibrationDialogs.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "devices/framework/CalibrationRequests.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/Request.h"

namespace excavator {

// Index 0 is the first soft key. For type 1, index 1 gives 64 (stick) on a one-piece boom but 96
// (VA boom) on a two-piece one, where the stick keeps 64 and moves to index 2. Every type other
// than 2 uses the second pair of tables.
std::array<int, 5> GetArmSensorKeyIds(int armSensorType, bool twoPieceBoom) {
  if (armSensorType == 2)
    return twoPieceBoom ? std::array<int, 5>{64, 320, 64, 128, 320} : std::array<int, 5>{64, 320, 128, 320, 0};
  return twoPieceBoom ? std::array<int, 5>{32, 96, 64, 128, 320} : std::array<int, 5>{32, 64, 128, 320, 0};
}

CCableEncoderConnectionsDialog::CCableEncoderConnectionsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent) {
  // Type and boom are read once, here, so a setting changed while the dialog is open alters
  // neither its keys nor its text.
  m_nArmSensorType = ReadByte(ESection::eDimensions, regid::Dimensions::ArmSensorType);
  m_bTwoPieceBoom = HasTwoPieceBoom();
  m_anKeyIds = GetArmSensorKeyIds(m_nArmSensorType, m_bTwoPieceBoom);
  PublishSimpleUIEvent(kSetUpScreenEvent, 1);
}

CCableEncoderConnectionsDialog::~CCableEncoderConnectionsDialog() {
  m_responses.Reset();
  m_pPending.reset();
  PublishSimpleUIEvent(kSetUpScreenEvent, 0);
}

std::string CCableEncoderConnectionsDialog::GetText() const {
  char text[512] = {};
  if (m_hWnd) ::GetDlgItemText(m_hWnd, kText, text, sizeof text);
  return text;
}

void CCableEncoderConnectionsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  std::vector<const char*> captions;
  const char* text;
  if (m_nArmSensorType == 2) {
    captions = {"Set\nStick", "Set Tilt\nBucket"};
    text =
        "Connect one arm sensor and disconnect the other. Press 'Set' for the appropriate arm sensor - stick or tilt "
        "bucket.\n\nRepeat for the other sensor.";
  } else if (!m_bTwoPieceBoom) {
    captions = {"Set\nBoom", "Set\nStick", "Set\nBucket", "Set Tilt\nBucket"};
    text =
        "Connect one arm sensor and disconnect the rest. Press 'Set' for the appropriate arm sensor - boom, stick, "
        "bucket, or tilt bucket.\n\nRepeat for the other sensors.";
  } else {
    captions = {"Set\nBoom", "Set\nVA Boom", "Set\nStick", "Set\nBucket", "Set Tilt\nBucket"};
    text =
        "Connect one arm sensor and disconnect the rest. Press 'Set' for the appropriate arm sensor - boom, VA boom, "
        "stick, bucket, or tilt bucket.\n\nRepeat for the other sensors.";
  }
  for (size_t i = 0; i < captions.size(); ++i) SetSoftkeyCaption(this, static_cast<int>(i), captions[i]);
  ::SetDlgItemText(m_hWnd, kText, text);
  // Subscribed last, when the message window that ProcessMessage hides already exists.
  m_responses.Set(this);
}

void CCableEncoderConnectionsDialog::SoftkeyReleased(int index) {
  // A press while an answer is outstanding is dropped, not queued.
  if (m_pPending || index < 0 || index >= static_cast<int>(m_anKeyIds.size())) return;
  const int device = m_anKeyIds[static_cast<size_t>(index)];
  if (device == 0) return;
  // Stored before publishing, so that even an answer arriving at once finds the request it must
  // match.
  m_pPending = std::make_shared<const CCANKV655SetDeviceIDRequest>(device);
  if (m_pMessage) m_pMessage->Show("Setting", std::string());
  PublishSharedRequest(m_pPending);
}

void CCableEncoderConnectionsDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Only the answer to the pending request counts.
  if (!response || !m_pPending || response->m_dwRequestId != m_pPending->GetId()) return;
  // Cleared before the outcome is judged, so a failure also frees the keys for another try.
  m_pPending.reset();
  if (m_pMessage) m_pMessage->Hide(1000);
  if (response->m_lStatus != eResponseDone) {
    ShowMessageBoxStrings("Tilt Sensor Error", "The tilt sensor could not be set. Check the tilt sensor connection.",
                          "Press OK to continue.");
    return;
  }
  // A success during the hold-off ends here: no second restart is published and the running timer
  // is not extended.
  if (m_bRestartRequested) return;
  m_pRestartTimer = StartWindowTimer(m_hWnd, kRestartHoldOffMs, false);
  m_bRestartRequested = true;
  (new CMessage<CManualRestart>(std::make_shared<const CManualRestart>()))->Publish();
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo,
                     "Cable Encoder Connections dialog - Requesting manual restart procedure.");
}

LRESULT CCableEncoderConnectionsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage) {
    // Only the dialog's own timer lifts the hold-off. Other window timer messages are consumed
    // without effect and do not reach the base class.
    if (MatchesWindowTimer(m_pRestartTimer, wParam)) {
      m_bRestartRequested = false;
      m_pRestartTimer.reset();
    }
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CCableEncoderConnectionsDialog::Finish(bool ok) {
  // Timer and subscription go before the base class closes the dialog, so neither a late answer
  // nor the hold-off acts on a closing window. OnBeforeDestroy repeats this for a window destroyed
  // without passing through here.
  m_pRestartTimer.reset();
  m_responses.Reset();
  if (ok) {
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
  } else {
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
  }
}

void CCableEncoderConnectionsDialog::OnOK() { Finish(true); }
void CCableEncoderConnectionsDialog::OnCancel() { Finish(false); }

void CCableEncoderConnectionsDialog::OnBeforeDestroy() {
  m_pRestartTimer.reset();
  m_responses.Reset();
  if (m_pMessage) m_pMessage->Hide(0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

}  // namespace excavator
