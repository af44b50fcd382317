#pragma once
// "Bench": the operator enters the reference elevation of a laser receiver or sonic tracer and
// presses OK to bench it, watching the blade's cross slope, its pitch and the laser strike
// meanwhile. The dialog owns its bench processor for its whole life and puts the controls into
// benching mode when it opens; closing it, however that happens, stops a bench that runs and
// gives the controls back. Enter does nothing until a key has gone down inside the dialog, so
// that an Enter held from the run screen cannot start a bench. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/bench/OneDBenchProcessor.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "host/mfc/Ctrls.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace bench {

using C1DBenchDialogMessages =
    MaxRate<CMachinePosition, MaxRate<CMachinePositionStatus, MaxRate<CCANSensorDiagnostics>>>;

class C1DBenchDialog
    : public UI::CSubscribingDialog<C1DBenchDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>>,
      public CBenchingOwner {
 public:
  static constexpr UINT kDialogId = 1097;
  static constexpr int kInstructions = 538;
  static constexpr int kEdit = 310;
  static constexpr int kUnit = 853;
  static constexpr int kRowLabel[3] = {845, 852, 848};
  static constexpr int kRowValue[3] = {846, 855, 822};
  static constexpr int kRowUnit[3] = {847, 850, 823};
  static constexpr double kOffsetLimit = 300.0;
  static constexpr int kBladePitchSensor = 31;
  static constexpr DWORD kPitchMaximumAgeMs = 1000;

  C1DBenchDialog(bool left, int sensorType, CWnd* parent);
  ~C1DBenchDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* message) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> status) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  // --- CBenchingOwner ---
  void OnBenchingFinished(int result) override;
  void EndBenching() override;
  void UpdateBenchSoftkeys(bool reevaluate) override;
  void OnLaserStrike(double value, int source) override;

  C1DBenchProcessor& GetProcessor() { return *m_pProcessor; }
  std::string GetCaption() const { return m_strCaption; }
  std::string GetRowText(int row) const;
  std::string GetRowLabel(int row) const;
  bool IsRowShown(int row) const;
  int GetStrikeRow() const { return m_nStrikeRow; }
  CEdit& GetEdit() { return m_edit; }

 private:
  void SetRow(int row, const std::string& label, bool shown);
  void SetRowValue(int row, const std::string& text);
  void ShowTargetSlope();
  std::string FormatDistance(double metres) const;
  std::string FormatSlope(double ratio) const;
  bool ReadEdit(double* metres);

  bool m_bLeft;
  int m_nSensorType;
  std::unique_ptr<C1DBenchProcessor> m_pProcessor;
  bool m_bAutomaticsAllowed;
  bool m_bKeyDownSeen = false;
  bool m_bStrikeSeen = false;
  bool m_bReverseKey = false;
  bool m_bPositionGood = true;
  int m_nStrikeRow = -1;  // the row that shows the laser strike; -1: none
  std::string m_strCaption;
  std::string m_strInitialEdit;
  CEdit m_edit;
  CStatic m_labels[3];
  CStatic m_values[3];
  CStatic m_units[3];
  CDialogDistanceValueScalerFormatter m_distance;
};

}  // namespace bench
