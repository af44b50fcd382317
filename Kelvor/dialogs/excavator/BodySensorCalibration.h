#pragma once
// The excavator body's pitch and roll sensor calibration by two positions 180 degrees apart: one
// reading on flat ground, one after the body has been slewed round; the sensor's mounting offset
// is half the sum of the two, since the ground's slope changes sign between them and the offset
// does not. Three variants by ExcavatorBodySensor: the KV83 pitch sensor, whose handler measures
// both positions itself; the dual-axis KV635/KV715, whose two averaged readings the dialog takes
// and stores as the pitch and roll calibration angles; the KV83 with the KV755 roll sensor, whose
// pitch the KV83 handler does and whose roll the dialog averages and sends to the KV755.
//
// A run that fails or is cancelled leaves the calibration that was in force: the dual-axis
// variant puts its angles back, the KV755 gets its zero restored. Only averages within the
// (0.0175 rad)^2 variance limit are used. With MastSensorType 1 the body's turn is checked from
// the two GNSS antennas. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/measureup/MeasureUpGeometry.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CAntennaPositionDetails;
class CCANSensorDiagnostics;
class CRequest;
class CResponse;
class CSensorData;

namespace excavator {

// One axis of an angle formatted for the dialog ("%.1f" degrees, -0.1..0 as 0.0, "N/A" none).
std::string FormatBodyAngle(double radians);

class CCalibratePitchRollSensorDialogBase : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 61;
  static constexpr int kInstruction = 518;
  static constexpr int kRow1Label = 351, kRow1Value = 337, kRow1Units = 356;
  static constexpr int kRow2Label = 570, kRow2Value = 343, kRow2Units = 556;
  static constexpr int kRow3Label = 3462, kRow3Value = 344, kRow3Units = 557;
  static constexpr int kCalibrateKey = 0;
  static constexpr DWORD kTickMs = 1000;
  static constexpr DWORD kHeadingTimeoutMs = 10000;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr int kBodySensorChange = 32;
  enum ECloseAction { eCloseNone = 1, eCloseAccept = 2, eCloseCancel = 3 };

  explicit CCalibratePitchRollSensorDialogBase(CWnd* parent);
  ~CCalibratePitchRollSensorDialogBase() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;
  void ProcessMessage(std::shared_ptr<const CAntennaPositionDetails> positions) override;

  bool IsSecondStep() const { return m_bSecondStep; }
  bool IsFinished() const { return m_bFinished; }
  bool IsMeasuring() const { return m_pMessage && m_bMessageShown; }
  bool IsReady() const { return m_nReady > 0; }
  std::string GetItemText(int id) const;
  // The timer tick, as the window timer runs it.
  void OnTick();

 protected:
  virtual std::shared_ptr<const CRequest> CreateCalibrationRequest(LONG target, double largestDeviation) = 0;
  virtual bool AcceptsSensorKind(int deviceId) const = 0;
  virtual void CompleteCalibration() { HideProgress(); }
  virtual void SetUpTexts() {}
  virtual void RestorePreviousCalibration() {}
  virtual void AfterSoftkey() {}
  virtual void ResetToFirstStep();
  virtual void GoToSecondStep();
  virtual void ClearInstruction() { SetItemText(kInstruction, ""); }
  // 2 when the progress message is to be repainted.
  virtual int ShowSensorReading(const CSensorData& record) = 0;
  virtual void ShowRotation(const std::string& /*text*/) {}
  virtual bool ProcessAveragedReading(const CSensorData& /*record*/) { return true; }
  virtual bool HasValidReadings() const = 0;
  virtual int ShowSensorError(bool offerCancel) = 0;
  virtual bool UsesCalibrationResponse() const { return true; }
  // A response to the outstanding calibration request.
  virtual void OnCalibrationResponse(const CResponse& /*response*/) {}
  // A response to another request of the variant; false when it is none of its own.
  virtual bool OnOtherResponse(const CResponse& /*response*/) { return false; }

  void SetItemText(int id, const std::string& text);
  void ShowItem(int id, bool show);
  void SetCalibrateCaption(bool shown);
  void ShowProgress();
  void HideProgress();
  // Queues the close action and, unless a box is open, shows the box and carries out the
  // highest action queued.
  void ShowMessage(ECloseAction action, const std::string& title, const std::string& text, const std::string& whatToDo);
  // Runs a box under the guard; 2 without a box while another is open.
  int GuardedBox(const std::string& title, const std::string& text, const std::string& whatToDo);
  void RestartHeadingTimeout();
  // A new averaging of every sensor; the averaged records completed after it count.
  std::shared_ptr<const CRequest> MakeDataRequest();
  // A record averaged since the last data request (state 2).
  bool IsFreshAverage(const CSensorData& record) const;
  void ClearStepFlags() { m_bAwaitingAveraged = m_bSecondStep = false; }
  // Ends the dialog as its Cancel would, whatever opened the way.
  void CancelDialog() { OnCancel(); }

  std::shared_ptr<const CRequest> m_pRequest;
  bool m_bAwaitingAveraged = false;
  bool m_bSecondStep = false;
  bool m_bFinished = false;
  int m_nBodySensor = 1;
  int m_nMastSensorType = 0;
  bool m_bBoxOpen = false;
  DWORD m_dwDataRequestTick = 0;

 private:
  void ShowGPSError();
  bool EndDialogOnce();

  std::shared_ptr<CThreadedTimer> m_pTimer;
  int m_nReady = 0;
  bool m_bPressRemembered = false;
  DWORD m_dwHeadingDeadline = 0;
  measureup::CHeadingRotationTracker m_tracker;
  bool m_bTakeReference = false;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  bool m_bMessageShown = false;
  int m_nCloseAction = eCloseNone;
  bool m_bEnded = false;
  std::shared_ptr<const CCANSensorDiagnostics> m_pLatest;
  DWORD m_dwLatestTick = 0;
  CScopedSubscription<CResponse> m_responses;
  CScopedSubscription<CCANSensorDiagnostics> m_diagnostics;
  CScopedSubscription<CAntennaPositionDetails> m_positions;
};

// The KV83 pitch sensor alone: its handler takes both positions.
class CCalibrateKV83PitchSensor : public CCalibratePitchRollSensorDialogBase {
 public:
  static constexpr int kPitchSensor = 26;
  explicit CCalibrateKV83PitchSensor(CWnd* parent);

 protected:
  std::shared_ptr<const CRequest> CreateCalibrationRequest(LONG target, double largestDeviation) override;
  bool AcceptsSensorKind(int deviceId) const override;
  void AfterSoftkey() override;
  void ResetToFirstStep() override;
  int ShowSensorReading(const CSensorData& record) override;
  void ShowRotation(const std::string& text) override { SetItemText(kRow2Value, text); }
  bool HasValidReadings() const override { return m_bPitchValid; }
  int ShowSensorError(bool offerCancel) override;
  void OnCalibrationResponse(const CResponse& response) override;

 private:
  bool m_bPitchValid = false;
};

// The dual-axis body sensor: the dialog averages both axes in both positions.
class CCalibrateKV635PitchSensor : public CCalibratePitchRollSensorDialogBase {
 public:
  static constexpr int kBodySensor = 44;
  static constexpr int kRotationSensorRecord = 92;
  explicit CCalibrateKV635PitchSensor(CWnd* parent);

 protected:
  std::shared_ptr<const CRequest> CreateCalibrationRequest(LONG target, double largestDeviation) override;
  bool AcceptsSensorKind(int deviceId) const override;
  void CompleteCalibration() override;
  void SetUpTexts() override;
  void RestorePreviousCalibration() override;
  void AfterSoftkey() override;
  void ResetToFirstStep() override;
  void GoToSecondStep() override;
  int ShowSensorReading(const CSensorData& record) override;
  void ShowRotation(const std::string& text) override { SetItemText(kRow3Value, text); }
  bool ProcessAveragedReading(const CSensorData& record) override;
  bool HasValidReadings() const override { return m_bPitchValid && m_bRollValid; }
  int ShowSensorError(bool offerCancel) override;
  bool UsesCalibrationResponse() const override { return false; }

 private:
  bool m_bPitchValid = false, m_bRollValid = false;
  bool m_bSecondReading = false;
  double m_dFirstPitch = 1e308, m_dSecondPitch = 1e308, m_dFirstRoll = 1e308, m_dSecondRoll = 1e308;
  double m_dOpeningPitch = 1e308, m_dOpeningRoll = 1e308;
};

// The KV83 for pitch, the KV755 for roll.
class CCalibrateKV83_KV755PitchSensor : public CCalibratePitchRollSensorDialogBase {
 public:
  static constexpr int kPitchSensor = 26;
  static constexpr int kRollSensor = 32;
  explicit CCalibrateKV83_KV755PitchSensor(CWnd* parent);
  int GetState() const { return m_nState; }

 protected:
  std::shared_ptr<const CRequest> CreateCalibrationRequest(LONG target, double largestDeviation) override;
  bool AcceptsSensorKind(int deviceId) const override;
  void CompleteCalibration() override;
  void SetUpTexts() override;
  void RestorePreviousCalibration() override;
  void AfterSoftkey() override;
  void ResetToFirstStep() override;
  void GoToSecondStep() override;
  int ShowSensorReading(const CSensorData& record) override;
  void ShowRotation(const std::string& text) override { SetItemText(kRow3Value, text); }
  bool ProcessAveragedReading(const CSensorData& record) override;
  bool HasValidReadings() const override { return m_bPitchValid && m_bRollValid; }
  int ShowSensorError(bool offerCancel) override;
  void OnCalibrationResponse(const CResponse& response) override;
  bool OnOtherResponse(const CResponse& response) override;

 private:
  void Advance();
  void ClearCombinedState();
  void FailRun();

  bool m_bPitchValid = false, m_bRollValid = false;
  double m_dFirstRoll = 1e308, m_dSecondRoll = 1e308;
  bool m_bSecondRollNext = false;
  int m_nState = 0;
  std::shared_ptr<const CRequest> m_pRollRequest;  // the averaging, then the roll calibration
  std::shared_ptr<const CRequest> m_pZeroRequest;
  bool m_bZeroed = false;
  bool m_bPitchStep = false, m_bRollStep = false;
  int m_nAlternation = 0;
  int m_nLastDevice = 95;
};

// The variant the body sensor setting names (0 or 3 dual-axis, 1 KV83, 2 KV83 with KV755), run
// modally; 0 for another setting.
INT_PTR RunBodySensorCalibration(int bodySensor, CWnd* parent);

}  // namespace excavator
