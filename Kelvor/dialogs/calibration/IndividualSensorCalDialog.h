#pragma once
// One angle sensor calibrated at one position: the operator parks as told (and, for the blade
// slope and mainfall sensors, types the slope measured by hand) and presses Calibrate; the
// dialog zeroes the sensor, averages its raw readings, and sends the sensor the mean (less the
// typed slope) as its calibration. Each step (zeroing, measuring, calibrating) has its own
// deadline; a deadline cancels the step's request. Every failure, deadline and cancel sends the
// sensor a restore, so it keeps its previous calibration, and only an average that passes the
// variance limit is sent. Four classes give the sensor-specific texts, pictures and read-out.
// UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "Kelvor/runscreen/SlopeControls.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

namespace calibration {

// The sensor-specific part of the dialog.
struct IndividualSensorVariant {
  int m_nDevice = 0;
  std::string m_strCaption;
  std::string m_strInstructions;
  std::string m_strUnit;        // "°" or "%"
  std::string m_strEntryLabel;  // empty: no measured slope entry
  int m_nEntryGlyphMode = 0;    // 0 slope glyph, 1 pitch glyph
  UINT m_nBitmap = 0;
};

class CIndividualSensorCalDialog : public UI::CSubscribingDialog<MaxRate<CResponse, MaxRate<CCANSensorDiagnostics>>,
                                                                 CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1048;
  static constexpr int kInstructions = 194;
  static constexpr int kPicture = 20555;
  static constexpr int kReading = 958;
  static constexpr int kReadingUnit = 961;
  static constexpr int kReadingLabel = 729;
  static constexpr int kEntryLabel = 3424;
  static constexpr int kEntry = 3423;
  static constexpr int kEntryUnit = 959;
  static constexpr int kSignKey = 2;
  static constexpr int kCalibrateKey = 5;
  // The deadline of each step: zeroing, measuring (the averaging time and a margin), and
  // calibrating (beyond the request's own time-out, so the handler's answer comes first).
  static constexpr DWORD kZeroDeadlineMs = 5000;
  static constexpr DWORD kMeasureDeadlineMs = 5000;
  static constexpr DWORD kCalibrateDeadlineMs = kRequestTimeoutMs + 1000;

  enum EState { eStart = 0, eReady = 1, eZeroing = 2, eMeasuring = 3, eCalibrating = 4 };

  CIndividualSensorCalDialog(IndividualSensorVariant variant, CWnd* parent);
  ~CIndividualSensorCalDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  int GetState() const { return m_nState; }
  const IndividualSensorVariant& GetVariant() const { return m_variant; }
  std::string GetReadingText() const;
  std::string GetReadingUnitText() const;
  std::string GetInstructionsText() const;
  CSlope_Edit* GetEntry() { return m_pEntry.get(); }
  const std::shared_ptr<const CRequest>& GetHeldRequest() const { return m_pRequest; }

  // The read-out of a reading (radians; 1e308: none): the edit's text and the unit's text.
  static void FormatReading(int device, double reading, std::string* value, std::string* unit);

 private:
  void SetState(int state);
  void FillScreen();
  void ShowReading();
  void BackToReady(bool withMessage, ECalibrationMessage message);
  void Release();
  void StartDeadline(DWORD ms);
  void OnDeadline();
  void StartMeasuring();
  void Calibrate(double mean);
  double MeasuredSlope();

  IndividualSensorVariant m_variant;
  int m_nState = eStart;
  double m_dReading = 1e308;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<const CRequest> m_pDataRequest;
  std::shared_ptr<CThreadedTimer> m_pDeadline;
  DWORD m_dwStart = 0;
  std::unique_ptr<CActionMessageWindow> m_message;
  std::unique_ptr<CSlope_Edit> m_pEntry;
  CBitmapFloatingPage m_picture;
  CIconStatic m_readingUnit;
};

// The four sensors.
IndividualSensorVariant MakeBladePitchVariant();
IndividualSensorVariant MakeBladeSlopeVariant();
IndividualSensorVariant MakeMainfallVariant();
IndividualSensorVariant MakeRotationVariant();

class CBladePitchSensorCalDialog : public CIndividualSensorCalDialog {
 public:
  explicit CBladePitchSensorCalDialog(CWnd* parent) : CIndividualSensorCalDialog(MakeBladePitchVariant(), parent) {}
};
class CBladeSlopeSensorCalDialog : public CIndividualSensorCalDialog {
 public:
  explicit CBladeSlopeSensorCalDialog(CWnd* parent) : CIndividualSensorCalDialog(MakeBladeSlopeVariant(), parent) {}
};
class CMainfallSensorCalDialog : public CIndividualSensorCalDialog {
 public:
  explicit CMainfallSensorCalDialog(CWnd* parent) : CIndividualSensorCalDialog(MakeMainfallVariant(), parent) {}
};
class CRotationSensorCalDialog : public CIndividualSensorCalDialog {
 public:
  explicit CRotationSensorCalDialog(CWnd* parent) : CIndividualSensorCalDialog(MakeRotationVariant(), parent) {}
};

}  // namespace calibration
