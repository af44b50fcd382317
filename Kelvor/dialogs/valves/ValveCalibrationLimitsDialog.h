#pragma once
// "Valve Calibration Limits": the page of the valve calibration wizard on which the operator
// moves the blade to the extents of one valve's travel while the page measures the blade angle
// (see ValveCalibrationLimits.h for the steps). The page shows what the state machine tells it,
// feeds it the measuring sensor's readings, the blade tip of the machine positions and a 100 ms tick, and publishes the
// developer drive while a drive key is held and the page has the focus. Result 1 after the finish, 2 after an abandon,
// 3 while the program shuts down. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/valves/ValveCalibrationLimits.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

class CActionMessageWindow;

namespace valves {

// The machine and thresholds of the program's settings for the valve.
CLimitsSetup ReadLimitsSetup(int valveCode);

class CValveCalibrationDefineLimitsDialog
    : public UI::CSubscribingDialog<MaxRate<CCANSensorDiagnostics, MaxRate<CMachinePosition>>,
                                    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>>,
      private ILimitsPage {
 public:
  static constexpr UINT kDialogId = 73;
  static constexpr int kInstruction = 194;
  static constexpr int kAngleLabel = 378;
  static constexpr int kAngle = 381;
  static constexpr int kAngleUnit = 383;
  static constexpr int kElevationLabel = 379;
  static constexpr int kElevation = 849;
  static constexpr int kElevationUnit = 385;
  static constexpr UINT kNextBitmap = 20215;
  static constexpr DWORD kTimerMs = 100;
  static constexpr DWORD kMeasuringMinimumMs = 1000;
  static constexpr int kNextKey = 5;

  // sensorId: 30 blade slope, 31 blade pitch.
  CValveCalibrationDefineLimitsDialog(int valveCode, int sensorId, CWnd* parent);
  // Tests give the machine and thresholds.
  CValveCalibrationDefineLimitsDialog(const CLimitsSetup& setup, int sensorId, CWnd* parent);
  ~CValveCalibrationDefineLimitsDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyPressed(int index) override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;

  CValveCalibrationLimits& GetLimits() { return m_limits; }
  double GetRange() const { return m_limits.GetRange(); }
  double GetPivotDistance() const { return m_limits.GetPivotDistance(); }
  bool IsMeasuringShown() const;

 private:
  void SetTexts(const std::string& caption, const std::string& label, const std::string& instruction) override;
  void ShowElevationRow(bool show) override;
  void ShowAngle(const std::string& text) override;
  void ShowMeasuring(bool show) override;
  void PublishSaveEvent(int which) override;
  int ShowBox(const calibration::MessageTexts& texts) override;
  void ShowSensorError(bool slope) override;
  std::optional<double> ReadElevation() override;
  void PublishDrive(const CValveDriveEntry& entry, DWORD validityMs) override;
  void StorePivotDistance(double metres) override;
  void EndPage(int result) override;
  bool HasFocus() const;

  int m_nSensorId;
  CValveCalibrationLimits m_limits;
  CQM_Edit m_elevation;
  std::unique_ptr<CActionMessageWindow> m_pMeasuring;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  bool m_bClosing = false;
};

}  // namespace valves
