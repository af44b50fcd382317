/*
 * Edits one integer setting through a slider that is polled by a window timer. Each tick goes from
 * WindowProc through ReadSlider to the value text, and touches only the dialog's own copy. OnOK
 * and OnCancel both read the slider once more, stop the timer and end in WriteAndPublish, which is
 * the one place that writes the setting.
 */
#include "SharedLib/ui/dialogs/DerivativeGainDialog.h"

#include <string>
#include <utility>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/ui/MessageBox.h"

namespace {

void PublishConfigurationChange(int change) {
  using Payload = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<Payload>(
       std::shared_ptr<const Payload>(MakePooled<Payload>(Payload{static_cast<EConfigurationChange>(change), 0u}))))
      ->Publish();
}

}  // namespace

CDerivativeGainDialog::CDerivativeGainDialog(CWnd* parent, std::unique_ptr<UI::CSettingObjectBase<int>> setting)
    : CQM_SoftkeyDialog(kTemplate, parent), m_pSetting(std::move(setting)) {
  m_nStart = m_nCurrent = m_pSetting ? m_pSetting->Get() : 0;
}

CDerivativeGainDialog::~CDerivativeGainDialog() = default;

void CDerivativeGainDialog::DoDataExchange(CDataExchange* exchange) {
  CQM_SoftkeyDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kValueText, m_valueText);
  DDX_Control(exchange, kSlider, m_slider);
}

void CDerivativeGainDialog::OnAfterInit() {
  // The range comes before the position, because a trackbar limits its position to the range it
  // has.
  m_slider.SetRange(0, 100, TRUE);
  m_pTimer = StartWindowTimer(m_hWnd, kSampleMs, true);
  m_slider.SetPos(m_nCurrent);
  ShowValue();
}

LRESULT CDerivativeGainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    ReadSlider();
    return 0;
  }
  return CQM_SoftkeyDialog::WindowProc(message, wParam, lParam);
}

void CDerivativeGainDialog::ReadSlider() {
  if (!m_slider.m_hWnd) return;
  m_nCurrent = m_slider.GetPos();
  ShowValue();
}

void CDerivativeGainDialog::ShowValue() {
  if (m_valueText.m_hWnd) m_valueText.SetWindowText(std::to_string(m_nCurrent).c_str());
}

void CDerivativeGainDialog::WriteAndPublish(int value) {
  // Without a setting nothing is written, but the change is still published. The change set is
  // destroyed at the end of this block, before the publish.
  if (m_pSetting) {
    std::unique_ptr<UI::CSettingsChangeSet> changeSet = UI::CreateSettingsChangeSet();
    m_pSetting->Set(value, *changeSet);
  }
  PublishConfigurationChange(kConfigurationChange);
}

void CDerivativeGainDialog::OnOK() {
  // The slider may have moved since the last sample: what is accepted is what it shows now.
  ReadSlider();
  m_pTimer.reset();
  WriteAndPublish(m_nCurrent);
  CQM_SoftkeyDialog::OnOK();
}

void CDerivativeGainDialog::OnCancel() {
  ReadSlider();
  // Started at 50 and now at 20, the question is asked; any answer but OK returns with the timer
  // still running.
  if (m_nCurrent != m_nStart &&
      ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                            "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
    return;
  m_pTimer.reset();
  // GetCurrentValue then reports the starting value to the caller after a cancel.
  m_nCurrent = m_nStart;
  WriteAndPublish(m_nStart);
  CQM_SoftkeyDialog::OnCancel();
}
