#pragma once
// "Sensor Calibration": the turn-around calibration of a blade machine's mainfall, blade slope
// and blade rotation sensors. The operator parks and marks the blade and machine; the wizard
// zeroes the sensors, averages their raw readings as parked, with the blade turned around and
// with the machine turned around, and sends each sensor the midpoint of two opposite means as its
// calibration (the rotation sensor its mean as parked). Nothing is stored in the settings: the
// calibrations live in the sensors.
//
// The pages are nested modal dialogs (each page stays open under the next). A sensor that was
// zeroed is given its old calibration back (restore) on every way out that did not store a new
// one, so a cancelled or failed run leaves each sensor as it was, and a restart zeroes again
// before it measures. Only averages that pass the variance limit are ever sent. UI thread only.

#include <array>
#include <memory>
#include <string>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "SharedLib/bus/MessageTrigger.h"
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

// Wizard indexes of the sensors (the device ids come from GetSensorDeviceId).
enum EWizardSensor { eWizardMainfall = 0, eWizardBladeSlope = 1, eWizardBladePitch = 2, eWizardRotation = 3 };
constexpr int kWizardSensors = 4;
constexpr int kWizardPositions = 3;
// Page results beyond OK and Cancel.
constexpr INT_PTR kResultBack = 4;
constexpr INT_PTR kResultRestart = 5;

// The bitmaps of the three measuring pages for a machine type (0: none).
std::array<UINT, 3> GetSensorCalibrationBitmaps(int machineType);

class CSensorCalibrationWizard : public CMessageTrigger {
 public:
  static constexpr UINT kPageDialogs[4] = {1086, 1087, 1088, 1089};

  // The enabled sensors come from the machine's capabilities.
  explicit CSensorCalibrationWizard(int machineType);
  // Tests set the enabled sensors themselves.
  CSensorCalibrationWizard(int machineType, const std::array<bool, kWizardSensors>& enabled);
  ~CSensorCalibrationWizard() override;

  // Runs the pages from the welcome page, again while it asks for a restart: 1 finished,
  // 2 cancelled, 3 the program shuts down.
  INT_PTR Run(CWnd* parent);

  // The I/O manager publishes the sensor diagnostics while someone listens: the wizard listens
  // for its whole run, and ignores what it hears.
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics>) override {}

  // --- what the pages share ---
  bool IsEnabled(int index) const { return index >= 0 && index < kWizardSensors && m_abEnabled[index]; }
  bool AreAllEnabledZeroed() const;
  void MarkZeroSent(int index) { m_abZeroSent[index] = true; }
  void MarkZeroed(int index) { m_abZeroed[index] = true; }
  bool IsZeroed(int index) const { return m_abZeroed[index]; }
  // The sensor holds a new calibration: nothing to give back.
  void MarkCalibrated(int index) { m_abZeroSent[index] = m_abZeroed[index] = false; }
  // Gives every sensor that was sent a zero its previous calibration back (restore, kind 45)
  // and forgets the zeroes, so that the next measurement zeroes again.
  void RestoreZeroedSensors();
  double GetMeasured(int index, int position) const { return m_adMeasured[index][position]; }
  void SetMeasured(int index, int position, double value) { m_adMeasured[index][position] = value; }
  bool IsAbandonConfirmed() const { return m_bAbandonConfirmed; }
  void SetAbandonConfirmed(bool confirmed) { m_bAbandonConfirmed = confirmed; }
  int GetMachineType() const { return m_nMachineType; }
  UINT GetBitmap(int page) const { return page >= 0 && page < 3 ? m_anBitmaps[page] : 0; }

  // Checks that every enabled sensor is connected (not-connected message and 2 otherwise), then
  // runs the page modally (pages 0 to 3).
  INT_PTR RunPage(int page, CWnd* parent);
  // The page after a measuring page.
  int NextPage(int page) const;
  // The calibration sent to a sensor on finishing.
  double GetCalibrationValue(int index) const;

 private:
  int m_nMachineType;
  std::array<bool, kWizardSensors> m_abEnabled{};
  std::array<bool, kWizardSensors> m_abZeroSent{};
  std::array<bool, kWizardSensors> m_abZeroed{};
  double m_adMeasured[kWizardSensors][kWizardPositions];
  std::array<UINT, 3> m_anBitmaps{};
  bool m_bAbandonConfirmed = false;
  bool m_bSubscribed = false;
};

using CSensorCalibrationMessages = MaxRate<CResponse, MaxRate<CCANSensorDiagnostics>>;

// A page of the wizard: the title, the picture and the wizard's soft keys.
class CSensorCalibrationBase
    : public UI::CSubscribingDialog<CSensorCalibrationMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr int kTitle = 20587;
  static constexpr int kPicture = 20555;
  static constexpr int kInstructions = 20588;
  static constexpr int kPressForward = 20554;
  static constexpr int kBackKey = 4;
  static constexpr int kForwardKey = 5;
  static constexpr UINT kForwardBitmap = 20215;
  static constexpr UINT kBackBitmap = 20216;

  CSensorCalibrationBase(CSensorCalibrationWizard& wizard, int page, CWnd* parent);
  ~CSensorCalibrationBase() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  int GetPage() const { return m_nPage; }
  std::string GetTitle() const;
  std::string GetInstructions() const;
  bool IsBusy() const { return m_message && m_message->IsShown(); }

 protected:
  void ShowBusy(const char* text);
  void HideBusy();
  void EndPage(INT_PTR result);

  CSensorCalibrationWizard& m_wizard;
  const int m_nPage;
  std::unique_ptr<CActionMessageWindow> m_message;
  CBitmapFloatingPage m_picture;
  CIconStatic m_pressForward;
  bool m_bHasPicture = false;
};

// Pages 0 to 2: OK zeroes the sensors once, then averages their readings at this position.
class CSensorCalibrationMeasuringPage : public CSensorCalibrationBase {
 public:
  // The longest wait for an averaged buffer after the data request.
  static constexpr DWORD kDataWaitMs = 3000;

  CSensorCalibrationMeasuringPage(CSensorCalibrationWizard& wizard, int page, CWnd* parent);
  ~CSensorCalibrationMeasuringPage() override;

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  bool IsMeasuring() const { return m_pDataRequest != nullptr; }
  const std::shared_ptr<const CRequest>& GetDataRequest() const { return m_pDataRequest; }

 private:
  void StartAveraging();
  void Evaluate(bool deadline);
  void Stop();
  void Fail(ECalibrationMessage message, int index);
  void Advance();

  std::array<CAveragingDoubleBuffer, kWizardSensors> m_buffers{};
  std::array<bool, kWizardSensors> m_abHaveData{};
  std::shared_ptr<const CRequest> m_pDataRequest;
  std::array<std::shared_ptr<const CRequest>, kWizardSensors> m_zeroRequests;
  std::shared_ptr<const CRequest> m_pValidateRequest;
  std::shared_ptr<CThreadedTimer> m_pDeadline;
  DWORD m_dwStart = 0;
  bool m_bAdvancing = false;
};

class CSensorCalibWelcomeDialog : public CSensorCalibrationMeasuringPage {
 public:
  CSensorCalibWelcomeDialog(CSensorCalibrationWizard& wizard, CWnd* parent)
      : CSensorCalibrationMeasuringPage(wizard, 0, parent) {}
};
class CAlignBladeDialog : public CSensorCalibrationMeasuringPage {
 public:
  CAlignBladeDialog(CSensorCalibrationWizard& wizard, CWnd* parent)
      : CSensorCalibrationMeasuringPage(wizard, 1, parent) {}
};
class CAlignWheelsDialog : public CSensorCalibrationMeasuringPage {
 public:
  CAlignWheelsDialog(CSensorCalibrationWizard& wizard, CWnd* parent)
      : CSensorCalibrationMeasuringPage(wizard, 2, parent) {}
};

// The finished page: Finish sends each enabled sensor its calibration.
class CSensorCalibFinishedDialog : public CSensorCalibrationBase {
 public:
  CSensorCalibFinishedDialog(CSensorCalibrationWizard& wizard, CWnd* parent);
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

 private:
  std::array<std::shared_ptr<const CRequest>, kWizardSensors> m_requests;
  std::array<LONG, kWizardSensors> m_alResults{};
  std::array<bool, kWizardSensors> m_abAnswered{};
  bool m_bSent = false;
};

class CSensorCalibFinishedDialogStandard : public CSensorCalibFinishedDialog {
 public:
  using CSensorCalibFinishedDialog::CSensorCalibFinishedDialog;
};

}  // namespace calibration
