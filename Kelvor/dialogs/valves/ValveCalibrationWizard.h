#pragma once
// The valve calibration wizard: the operator picks a valve, mounts the blade angle sensor where
// the valve's motion can be measured, moves the blade to its extents on the limits page, and then
// the valve module calibrates the valve by itself while the run page shows its progress. Every
// page is a modal soft-key page on the UI thread (result 1 OK, 2 cancel, 3 while the program shuts
// down).
//
// The controls are in valve calibration mode from simple UI event 70 (with the valve code) until
// event 71 at the end of the same OK action; event 66 puts them back in setup mode when the valve
// page goes. A calibration that the operator cancels is stopped at the module and its answer (or
// the request's time-out) is awaited before the wizard says it is cancelled, so that the blade
// never goes on moving behind the wizard's back.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/dialogs/valves/ValveWizardServices.h"
#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/Request.h"
#include "host/mfc/Ctrls.h"

namespace valves {

inline constexpr int kSlopeSensor = 30;
inline constexpr int kPitchSensor = 31;
inline constexpr int kNoSensor = 95;
inline constexpr int kSideshiftValve = 2;

// Which sensor measures a valve's motion and how the operator mounts it before and after.
struct CSensorPlan {
  int m_nDevice = kNoSensor;
  bool m_bTurned = false;  // the sensor is turned to measure the other axis
  int m_nBefore = 0;       // mounting mode shown before the calibration, 0 none
  int m_nAfter = 0;        // mounting mode shown afterwards, 0 none
  bool operator==(const CSensorPlan&) const = default;
};

struct CSensorFacts {
  bool m_bSlopePresent = false;  // device 30
  bool m_bPitchPresent = false;  // device 31
  bool m_bCrossSlopeConfigured = false;
  bool m_bPitchConfigured = false;
};

struct CSensorPlans {
  std::optional<CSensorPlan> m_slope;  // blade slope: the tilt valve, both lift valves of two-lift machines
  std::optional<CSensorPlan> m_pitch;  // blade pitch: the lift valve of lift/tilt machines
};

CSensorPlans ComputeSensorPlans(const CSensorFacts& facts);

// The stage text of the run page for a percentage (above 100: the last stage).
const char* GetStageText(unsigned percent);

// The mount page's heading, instruction and picture for mounting modes 1 to 6.
struct CMountTexts {
  std::string m_strHeading;
  std::string m_strInstruction;
  UINT m_nPicture = 0;
};
CMountTexts GetMountTexts(int mode);

struct CWizardMachine {
  bool m_bTwoLift = false;  // left and right lift valves instead of lift and tilt
  bool m_bDozerKind = false;
  bool m_bGrader = false;
  bool m_bMilling = false;
};
CWizardMachine ReadWizardMachine();

// The valve names of the run page: "Lift", "Tilt", "Left" or "Right".
std::string GetValveName(const CWizardMachine& machine, int valveCode);

// Lets the status windows follow a page through the installed services (null: the run screen).
void AttachWizardStatusWindows(int which, CWnd* page);

// The wizard's entry after the launcher's machine measurement check: the type page on a grader or
// milling machine with a controlled sideshift (horizontal) valve, the valve page otherwise.
void StartValveCalibration(CWnd* parent = nullptr);

class CValveCalibrationSelectTypeDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 77;
  static constexpr int kList = 543;
  static constexpr DWORD kLiftValves = 2112;
  static constexpr DWORD kSideshiftValve = 2113;
  static constexpr DWORD kHorizontalValve = 5159;

  explicit CValveCalibrationSelectTypeDialog(CWnd* parent);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
};

class CValveCalibrationSelectValveDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 66;
  static constexpr int kList = 361;
  static constexpr int kInstruction = 5213;
  static constexpr int kOilText = 897;
  static constexpr int kMuteBeepPattern = 18;

  explicit CValveCalibrationSelectValveDialog(CWnd* parent);
  ~CValveCalibrationSelectValveDialog() override;
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CListBox& GetList() { return m_list; }
  int GetChosenSensor() const { return m_nChosenSensor; }

 private:
  void Initialise();
  void RunValve(int valveCode);
  void RestoreMounting();
  void ClearModes() { m_nBefore = m_nAfter = 0; }
  CSensorPlans Plans() const;
  void CloseWithCancel();
  void Leave();

  CWizardMachine m_machine;
  CListBox m_list;
  std::vector<int> m_valves;
  int m_nChosenSensor = kNoSensor;
  int m_nBefore = 0;
  int m_nAfter = 0;
  bool m_bBeepWasOn = false;
  bool m_bLeft = false;
  bool m_bInOK = false;
};

class CValveCalibrationMountKV83Dialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 68;
  static constexpr int kHeading = 20587;
  static constexpr int kPicture = 20555;
  static constexpr int kInstruction = 194;

  CValveCalibrationMountKV83Dialog(int mode, CWnd* parent);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  int GetMode() const { return m_nMode; }

 private:
  int m_nMode;
  CBitmapFloatingPage m_picture;
};

class CValveCalibrationTippingWarningDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 5192;
  static constexpr UINT kNextBitmap = 20215;
  static constexpr int kNextKey = 5;

  explicit CValveCalibrationTippingWarningDialog(CWnd* parent);
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
};

// The run page: asks for Auto, starts the valve module's calibration and shows its progress.
class CValveCalibrationDialog
    : public UI::CSubscribingDialog<MaxRate<CResponse>, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 57;
  static constexpr int kStatus = 321;
  static constexpr int kProgress = 322;
  static constexpr int kPercent = 323;
  static constexpr int kStage = 324;
  static constexpr int kHint = 386;
  static constexpr LONG kProgressResult = 13;
  static constexpr DWORD kTimerMs = 100;
  // A cancelled calibration whose module never answers is given up after the request's own
  // time-out and this margin.
  static constexpr DWORD kCancelWaitMs = 11000;

  CValveCalibrationDialog(const CWizardMachine& machine, int valveCode, int sensor, double range, double pivot,
                          CWnd* parent);
  ~CValveCalibrationDialog() override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnCancel() override;
  void OnOK() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  const std::shared_ptr<const CRequest>& GetRequest() const { return m_pRequest; }
  bool IsCancelling() const { return m_bCancelling; }
  unsigned GetPercent() const { return m_nPercent; }
  std::string GetCaption() const { return m_strCaption; }

 private:
  void Initialise();
  void Start();
  void ShowPercent(unsigned percent);
  void Finish(LONG result);
  void CancelRequest();
  void EndPage(int result);

  CWizardMachine m_machine;
  int m_nValve;
  int m_nSensor;
  double m_dRange;
  double m_dPivot;
  std::string m_strCaption;
  std::shared_ptr<const CRequest> m_pRequest;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  DWORD m_dwCancelStart = 0;
  unsigned m_nPercent = 0;
  bool m_bCancelling = false;
  bool m_bEnded = false;
  bool m_bAttached = false;
  bool m_bStatusSet = false;
};

}  // namespace valves
