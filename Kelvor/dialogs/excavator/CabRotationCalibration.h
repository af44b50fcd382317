#pragma once
// The cab rotation sensor's calibration: the program measures the body's pitch and roll offsets in
// two positions 180 degrees apart and hands them to the sensor, then guides the operator through
// the sensor's own calibration states (rotate the cab a full turn, align the tracks to a heading,
// pitch the machine with the boom) while the sensor reports its state, progress and value.
// Requests: 76 can the sensor start, 74 and 75 the two positions (target 91), 77 the sensor's run;
// updates 7 (the offsets), 8 and 9 (the operator's steps), 0 (cancel).
//
// Every way out that is not the finished calibration (Esc, an error, the program closing the
// dialog) cancels the outstanding request and ends the calibration mode of the calculators
// (event 151); once the sensor's own run has started, its old calibration is gone, and the
// operator is told to calibrate again. The offsets are stored only on the finished run. UI thread
// only.

#include <memory>
#include <string>

#include "SharedLib/stats/AveragingBuffers.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CCANSensorDiagnostics;
class CRequest;
class CResponse;

namespace excavator {

class CCabRotationCalibrationDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 6012;
  static constexpr int kHeading = 5535, kInstruction = 5537, kValueLabel = 789, kValue = 5538, kUnits = 5539;
  static constexpr int kProgressBar = 5540;
  static constexpr int kCalibrateKey = 0, kFinishedKey = 5;
  static constexpr int kRotationSensor = 91, kPitchRollRecord = 92;
  static constexpr int kStartedEvent = 150, kEndedEvent = 151;
  static constexpr int kBenchOffsetChange = 63, kAbortedChange = 64;
  static constexpr int kNotStarted = 8;  // the dialog's result when it never started
  static constexpr UINT kStartMessage = WM_APP + 0x61;

  // The dialog's steps. From eSensorIdle on, each but eCabTurned and eRealignCab shows one of the
  // sensor's calibration states 0..12 (named eSensor...N after the state N they show where all the
  // dialog does is wait on the sensor).
  enum EUIState : int {
    eNotStarted = 0,
    eCheckingSensor = 1,  // request 76: can the sensor start
    eFirstPosition = 2,   // request 74: pitch and roll with the cab aligned with the tracks
    eSecondPosition = 3,  // request 75: pitch and roll with the body turned by 180 degrees
    eSensorIdle0 = 4,     // requests 77 from here: the sensor's own run
    eSensorIdle1 = 5,
    eSensorInitialising2 = 6,  // 6..8: "Sensor initializing..."
    eSensorInitialising3 = 7,
    eSensorInitialising4 = 8,
    eRotateCab = 9,     // sensor state 5
    eCabTurned = 10,    // the cab has turned: F1 goes on to eRealignCab
    eRealignCab = 11,   // align the cab with the tracks again before the sensor goes on
    eAlignTracks = 13,  // sensor state 6
    eSensorCalibrating7 = 14,
    ePitchMachine = 15,  // sensor state 8
    eSensorCalibrating9 = 16,
    eSensorCalibrating10 = 17,
    eSensorCalibrating11 = 18,
    eCompleted = 19,  // sensor state 12
  };

  explicit CCabRotationCalibrationDialog(CWnd* parent);
  ~CCabRotationCalibrationDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  int GetUIState() const { return m_nUIState; }
  bool IsF1Enabled() const { return m_bF1Enabled; }
  bool HasRequest() const { return m_pRequest != nullptr; }
  std::string GetItemText(int id) const;

 private:
  void Start();
  void SetUIState(int state);
  // A status response's state: ignored for 0, above eCompleted, the present state and while in
  // eCabTurned or eRealignCab.
  void ChangeUIState(int state);
  void SendStateRequest();
  void RefreshProgress();
  void SetF1(bool enabled);
  void ShowValueRow(bool show);
  void OnPositionResponse(const CResponse& response);
  void OnStartResponse(const CResponse& response);
  void OnRunResponse(const CResponse& response);
  // The box of an error code; true when the dialog is to be aborted.
  bool HandleCalibrationError(LONG kind, LONG code);
  void CancelRequest();
  void SendOffsets();
  void ErrorBox(const std::string& text, const std::string& whatToDo);
  // Esc and every abort; `ask` puts the question unless the state or an error makes it moot.
  void Abort(bool ask);
  // What every way out but the finished run does: the request cancelled, the calibration mode
  // ended, the aborted change.
  void ReleaseRun();

  int m_nUIState = eNotStarted;
  LONG m_lLastCode = 47;
  DWORD m_dwCalState = 255, m_dwErrorCode = 255;
  int m_nProgress = 0;
  double m_dFirstPitch = 0, m_dFirstRoll = 0, m_dSecondPitch = 0, m_dSecondRoll = 0;
  int m_nRecordState = -1;
  CAveragingDoubleBuffer m_pitchBuffer, m_rollBuffer;
  double m_dCurrentPitch = 1e308;
  std::shared_ptr<const CRequest> m_pRequest;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  bool m_bClosing = false, m_bErrorReported = false, m_bStarted = false, m_bBodySensor = false;
  bool m_bF1Enabled = false, m_bF6Enabled = false;
  bool m_bRunStarted = false;  // request 77 went out: the sensor's old calibration is gone
  bool m_bReleased = false;
  CScopedSubscription<CResponse> m_responses;
  CScopedSubscription<CCANSensorDiagnostics> m_diagnostics;
};

}  // namespace excavator
