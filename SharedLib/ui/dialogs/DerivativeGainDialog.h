#pragma once
// The stability dialog: a slider from 0 to 100 for the blade control's derivative gain scaler
// (the controls setting "DerivativeGainScaler_05Nov2007", which the PID controllers scale their
// derivative gain by). The value text follows the slider every 100 ms. OK writes the slider's
// position as it stands at OK; Cancel writes the starting value back. Either way configuration
// change 42 is published so that the control modules reload their gains. Nothing is written
// before OK or Cancel. UI thread only.

#include <memory>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"
#include "SharedLib/ui/entries/SettingsChangeSet.h"
#include "host/mfc/Ctrls.h"

class CDerivativeGainDialog : public CQM_SoftkeyDialog {
 public:
  static constexpr UINT kTemplate = 4047;
  static constexpr UINT kSlider = 4045;
  static constexpr UINT kValueText = 4046;
  static constexpr DWORD kSampleMs = 100;
  static constexpr int kConfigurationChange = 42;

  // setting: the gain scaler, read here into the starting and the current value.
  CDerivativeGainDialog(CWnd* parent, std::unique_ptr<UI::CSettingObjectBase<int>> setting);
  ~CDerivativeGainDialog() override;

  void OnOK() override;
  void OnCancel() override;

  int GetStartValue() const { return m_nStart; }
  int GetCurrentValue() const { return m_nCurrent; }

 protected:
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ReadSlider();
  void ShowValue();
  // Writes the value in a change set of its own and publishes configuration change 42.
  void WriteAndPublish(int value);

  std::unique_ptr<UI::CSettingObjectBase<int>> m_pSetting;
  CStatic m_valueText;
  CModifiedSliderCtrl m_slider;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  int m_nStart;
  int m_nCurrent;
};
