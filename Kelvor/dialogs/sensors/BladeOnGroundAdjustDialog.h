#pragma once
// "Blade On Ground Adjustment": the threshold between the blade on and off the ground. The
// operator parks on flat ground with the blade just off it and presses "Set Off Ground"; the
// sensor handlers average the mainfall and the blade-on-ground sensors for a short time, and
// "Finish" stores the difference of the two means. Too few readings, too much movement, no data
// or no answer within 5 s go back to the instructions with the sensor named; a missing sensor
// closes the dialog after its message. Nothing is stored before "Finish". UI thread only.

#include <memory>

#include "Kelvor/runscreen/DiagramStatic.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

class CActionMessageWindow;

namespace sensors {

using CBladeOnGroundMessages = MaxRate<CCANSensorDiagnostics, MaxRate<CResponse>>;

class CBladeOnGroundAdjustDialog
    : public UI::CSubscribingDialog<CBladeOnGroundMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 6011;
  static constexpr int kStepText = 6005;
  static constexpr int kExplanation = 6007;
  static constexpr int kPicture = 20555;
  static constexpr int kMainfall = 33;
  static constexpr int kBladeOnGround = 34;
  static constexpr LONG kAveragingRequest = 43;
  static constexpr DWORD kMeasuringMs = 5000;
  static constexpr DWORD kMinimumReadings = 15;

  enum EState { eStart = 0, eWaiting = 1, eMeasuring = 3, eMeasured = 5 };

  explicit CBladeOnGroundAdjustDialog(CWnd* parent);
  ~CBladeOnGroundAdjustDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The measuring time-out.
  void OnThreadedTimer();

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  int GetState() const { return m_nState; }
  double GetAdjustment() const { return m_dAdjustment; }
  bool IsMessageShown() const;

 private:
  enum EError { eNotConnected, eNoData, eTooFew, eTimedOut, eTooMuchMovement };

  void SetState(int state);
  void ShowInstructions();
  void ShowSuccess();
  void StartMeasurement();
  void BackToWaiting(EError error);
  void ShowError(EError error, int sensor);
  void Measured();
  void CloseWith(int result);

  CDiagramStatic m_picture;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  CAveragingDoubleBuffer m_mainfallSamples;
  CAveragingDoubleBuffer m_bladeOnGroundSamples;
  double m_dMainfall = 1e308;
  double m_dBladeOnGround = 1e308;
  int m_nFailedSensor = kBladeOnGround;
  double m_dAdjustment = 1e308;
  bool m_bMeasured = false;
  DWORD m_dwStartTick = 0;
  int m_nState = eStart;
  bool m_bClosing = false;
};

}  // namespace sensors
