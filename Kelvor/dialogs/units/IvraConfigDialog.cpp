#include "Kelvor/dialogs/units/IvraConfigDialog.h"

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "settings/schema/SensorSections.h"

namespace units {

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};

constexpr UINT kWarningTitle = 4386;
constexpr UINT kPressOk = 20509;
constexpr UINT kGettingInformation = 4389;
constexpr UINT kSettingBand = 4390;
constexpr UINT kCurrentlySet = 4381;
constexpr UINT kUseTheSoftkey = 4382;
constexpr UINT kSetBand = 20285;
constexpr int kRadioKinds[] = {53, 54};

std::string Replace1(std::string text, const std::string& value) {
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

const char* BandText(BYTE band) {
  switch (band) {
    case 0: return "450 MHz";
    case 1: return "900 MHz";
    case 2: return "2400 MHz";
    default: return "an unknown band";
  }
}

}  // namespace

CIvraConfigDialog::CIvraConfigDialog(CWnd* parent, int mode)
    : CSubscribingDialog<CIvraMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>>(kDialogId, parent) {
  static_cast<void>(mode);
}

CIvraConfigDialog::~CIvraConfigDialog() {
  m_pTimer.reset();
  m_pPending.reset();
  m_pMessage.reset();
}

void CIvraConfigDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    for (int key = 0; key < 6; ++key)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(key)) button->SetCaption(std::string(), 0);
  ::SetDlgItemText(m_hWnd, kCurrentText, "");
  ::SetDlgItemText(m_hWnd, kInstruction, "");
  m_pMessage = std::make_unique<CActionMessageWindow>(this);
  m_pMessage->ShowText(kGettingInformation);
  EnableControls(false);
  m_pTimer = StartWindowTimer(m_hWnd, kFirstAnswerMs, false);
  PublishSharedRequest(std::make_shared<const CRequest>(kGetModule, 0, kRequestTimeoutMs));
}

// Only the band key: the page window itself stays enabled, so that its timer and Esc still reach
// it while the dialog waits for the radio.
void CIvraConfigDialog::EnableControls(bool enable) {
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(0)) key->EnableWindow(enable);
}

void CIvraConfigDialog::HideMessage() {
  if (m_pMessage) m_pMessage->Hide(kMessageMinimumMs);
}

bool CIvraConfigDialog::ShowWarning(UINT text) {
  if (m_bWarningShown) return false;
  m_bWarningShown = true;
  m_strLastWarning = LoadResourceString(text);
  ShowMessageBoxStrings(LoadResourceString(kWarningTitle), m_strLastWarning, LoadResourceString(kPressOk));
  m_bWarningShown = false;
  return true;
}

BYTE CIvraConfigDialog::FirstSelectable() const {
  if (m_bMay450) return 0;
  if (m_bMay900) return 1;
  if (m_bMay2400) return 2;
  return kNoBand;
}

void CIvraConfigDialog::ProcessMessage(std::shared_ptr<const CIvraInfo> info) {
  if (!info || !m_hWnd) return;
  WriteTraceIfEnabled(kDebug, "CIvraConfigDialog::ProcessMessage(CIvraInfo)");
  WriteTraceIfEnabled(kDebug, "  IsIvra = %d, Current = %d, Available = %d ", info->m_bValid, info->m_bModule,
                      info->m_bAvailable);
  m_bInformationReceived = true;
  HideMessage();
  if (!info->m_bValid) {
    if (ShowWarning(kNoRadioText)) OnOK();
  } else if (!m_pPending) {
    ShowBands(*info);
  } else if (info->m_bModule == m_bTargetBand) {
    WriteTraceIfEnabled(kInfo, "Ivra Radio Module successfully changed");
    OnOK();
  } else {
    WriteTraceIfEnabled(kInfo, "Ivra Radio Module change failed");
    if (ShowWarning(kFailedText)) EnableControls(true);
  }
}

void CIvraConfigDialog::ShowBands(const CIvraInfo& info) {
  const BYTE current = info.m_bModule;
  m_bMay450 = current != 0 && (info.m_bAvailable & 1) != 0;
  m_bMay900 = current != 1 && (info.m_bAvailable & 2) != 0;
  m_bMay2400 = current != 2 && (info.m_bAvailable & 4) != 0;
  const BYTE first = FirstSelectable();
  if (first != kNoBand) {
    ::SetDlgItemText(m_hWnd, kCurrentText, Replace1(LoadResourceString(kCurrentlySet), BandText(current)).c_str());
    ::SetDlgItemText(m_hWnd, kInstruction, LoadResourceString(kUseTheSoftkey).c_str());
    EnableControls(true);
  } else if (ShowWarning(kNoRadioText)) {
    OnOK();
    return;
  }
  const std::string offered = first == kNoBand ? std::string() : std::string("\n") + BandText(first);
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(0))
      key->SetCaption(Replace1(LoadResourceString(kSetBand), offered), 0);
}

void CIvraConfigDialog::SoftkeyReleased(int index) {
  if (index != 0) return;
  WriteTraceIfEnabled(kInfo, "CIvraConfigDialog::SoftkeyReleased calling PublishSetRadioType");
  PublishSetRadioType();
}

void CIvraConfigDialog::PublishSetRadioType() {
  EnableControls(false);
  if (m_pMessage) m_pMessage->ShowText(kSettingBand);
  m_bTargetBand = FirstSelectable();
  if (m_bTargetBand == kNoBand) {
    WriteTraceIfEnabled(kInfo, "No Band Selected");
    return;
  }
  WriteTraceIfEnabled(kInfo, "CIvraConfigDialog::PublishSetRadioType Publishing CRequest eIvraSetRadioModule");
  m_pPending = std::make_shared<const CRequest>(kSetModule, m_bTargetBand, kRequestTimeoutMs);
  PublishSharedRequest(m_pPending);
}

void CIvraConfigDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  if (!response || !m_hWnd) return;
  WriteTraceIfEnabled(kDebug, "CIvraConfigDialog::ProcessMessage(CResponse)");
  if (!m_pPending || response->m_dwRequestId != m_pPending->GetId()) return;
  HideMessage();
  if (response->m_lStatus != 0) {
    WriteTraceIfEnabled(kInfo, "Ivra Radio Module change failed");
    if (ShowWarning(kFailedText)) EnableControls(true);
    return;
  }
  WriteTraceIfEnabled(kInfo, "Ivra Radio Module successfully changed");
  OnOK();
}

void CIvraConfigDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> record) {
  if (!record || !m_hWnd) return;
  if (record->m_nSystemDevice != kRadioKinds[0] && record->m_nSystemDevice != kRadioKinds[1]) return;
  WriteTraceIfEnabled(kInfo, "CIvraConfigDialog::ProcessMessage(CDeviceHandlerConnectionInfo)");
  WriteTraceIfEnabled(kInfo, "   Name: %s  Status: %s", record->m_strSystemDeviceName.c_str(),
                      record->m_strStatusText.c_str());
  const bool notConnected = record->m_nConnectionState == 0;
  const bool failed = record->m_nConnectionState == 2 && ReadByte(ESection::eQYJ, regid::QYJ::QYJType) == 0;
  if (notConnected) WriteTraceIfEnabled(kInfo, "No Radio is not connected.");
  if (failed) WriteTraceIfEnabled(kInfo, "Radio failed to configure.");
  if (!notConnected && !failed) return;
  HideMessage();
  EnableControls(false);
  if (ShowWarning(kNoRadioText)) OnOK();
}

LRESULT CIvraConfigDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    m_pTimer.reset();
    if (m_bInformationReceived) return 0;
    WriteTraceIfEnabled(kInfo, "CIvraConfigDialog::OnThreadedTimer Called");
    if (ShowWarning(kNoRadioText)) OnOK();
    return 0;
  }
  return CSubscribingDialog::WindowProc(message, wParam, lParam);
}

void CIvraConfigDialog::OnOK() {
  HideMessage();
  EnableControls(false);
  CSubscribingDialog::OnOK();
}

}  // namespace units
