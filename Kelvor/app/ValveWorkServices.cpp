/*
 * Answers the questions of the valve tune and the valve calibration from the machine
 * configuration, the controls state and the settings store. RegisterValveWorkServices installs a
 * service object for the tune, the launcher's hooks and the wizard's services. From then on the
 * dialogs drive the code: they call a method or lambda, which looks up the machine, the
 * application or the settings key at that moment. No state is kept here, so a missing machine,
 * application or display manager is met at the call, by a false, a null or no action.
 */
#include "Kelvor/app/ValveWorkServices.h"

#include <memory>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/dialogs/valves/ValveCalibrationWizard.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/ui/dialogs/ValveLaunchers.h"
#include "devices/valvetune/AutoTuneServices.h"
#include "gnc/controls/ControlsStateManager.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/schema/DisplayUnits.h"

namespace {

// ValveWorkServices_test.cpp spells these names out again, so a changed name has to be changed
// there too.
constexpr const char* kLeftSourceKey = "Display.VGSettings.General.LeftSensorType2D";
constexpr const char* kRightSourceKey = "Display.VGSettings.General.RightSensorType2D";
constexpr const char* kMethodKey = "Display.VGSettings.General.InsetMethodEntry2D";

// Without a machine the answer is false, whichever flag is asked for. The local shared_ptr keeps
// the machine alive while the member is read.
bool MachineFlag(bool CMachine::*flag) {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && (*machine).*flag;
}

class CProgramAutoTuneServices : public CAutoTuneServices {
 public:
  // The controls state manager's record of the calibrated valves (valve calibration state 14).
  bool AreValvesCalibrated() override { return ::AreValvesCalibrated(); }
  bool IsLeftMastFitted() override { return MachineFlag(&CMachine::m_bLeftMastConfigured); }
  bool IsRightMastFitted() override { return MachineFlag(&CMachine::m_bRightMastConfigured); }
  bool IsLeftMastUW755() override { return MachineFlag(&CMachine::m_bLeftMastIsUW755); }
  bool IsRightMastUW755() override { return MachineFlag(&CMachine::m_bRightMastIsUW755); }
  bool IsAnyMastQJ655() override {
    // With no machine the first flag is already false; the negated second flag alone would then
    // report a QJ655 mast.
    return MachineFlag(&CMachine::m_bIsMast2D) && !MachineFlag(&CMachine::m_bIsMast2DWithoutQJ655);
  }
  unsigned int GetAutoControlsState(int selector) override { return QueryControlsState(selector); }
  bool IsDistanceMetric() override { return GetDistanceUnits() == 1; }
  int GetLeftGuidanceSource() override { return ReadStoreInt(kLeftSourceKey); }
  int GetRightGuidanceSource() override { return ReadStoreInt(kRightSourceKey); }
  void SetGuidanceSources(int left, int right) override {
    store::CAppSettings& settings = store::GetAppSettings();
    store::CKeyID<int> leftKey, rightKey;
    // Both keys are looked up before either is written, so one missing key leaves the pair as it
    // was and not half switched.
    if (!leftKey.Find(settings, kLeftSourceKey) || !rightKey.Find(settings, kRightSourceKey)) {
      AppLog(eTraceWarning, "Valve tune: no vertical guidance source keys - sources not changed");
      return;
    }
    // There is no Commit call: the set takes effect when it goes out of scope, and the revision
    // then rises by one for the two values.
    store::CChangeSet changeSet;  // both sources in one revision
    leftKey.SetValue(left, &changeSet);
    rightKey.SetValue(right, &changeSet);
  }
  int GetVerticalGuidanceMethod() override { return ReadStoreInt(kMethodKey); }
  void AttachStatusWindows(int kind, CWnd* dialog) override {
    CKelvorApp* app = GetKelvorApp();
    if (CRunScreenDisplay* display = app ? app->GetDisplayManager() : nullptr)
      display->AttachStatusWindows(kind, dialog);
  }
};

CWnd* MainFrame() {
  CKelvorApp* app = GetKelvorApp();
  return app ? app->GetMainFrame() : nullptr;
}

}  // namespace

void RegisterValveWorkServices() {
  SetAutoTuneServices(std::make_shared<CProgramAutoTuneServices>());
  CValveCalibrationHooks hooks;
  hooks.m_latestPositionStatus = []() -> std::optional<CPositionStatusReading> {
    // A status past the age limit counts as none, so the caller gets an empty reading and not an
    // outdated one.
    const std::shared_ptr<const CMachinePositionStatus> status =
        SubscribeMessage::GetLatest<CMachinePositionStatus>::Get(kPositionStatusMaxAgeMs);
    if (!status) return std::nullopt;
    // Younger than the limit: its age is below it, so now stands for its arrival.
    return CPositionStatusReading{status->GetSensorStatus(0), GetCurrentTickCount()};
  };
  hooks.m_isAutoControlActive = [] { return IsAutoControlActive(); };
  // The wizard chooses between its type and valve pages by the machine and its controlled valves.
  hooks.m_runSelectTypeDialog = [] { valves::StartValveCalibration(MainFrame()); };
  hooks.m_runSelectValveDialog = [] { valves::StartValveCalibration(MainFrame()); };
  SetValveCalibrationHooks(std::move(hooks));
  // The program's wizard services are the starting point and three members are replaced below; the
  // others stay as MakeProgramWizardServices left them.
  valves::CWizardServices wizard = valves::MakeProgramWizardServices();
  wizard.m_switchBeepPattern = [](int pattern, bool on) { return SwitchProgramBeepPattern(pattern, on); };
  wizard.m_attachStatusWindows = [](int which, CWnd* page) {
    CKelvorApp* app = GetKelvorApp();
    if (CRunScreenDisplay* display = app ? app->GetDisplayManager() : nullptr)
      display->AttachStatusWindows(which, page);
  };
  wizard.m_setValveCalibrationStatus = [](int side) {
    CKelvorApp* app = GetKelvorApp();
    if (CRunScreenDisplay* display = app ? app->GetDisplayManager() : nullptr) {
      // A negative side, such as -1, clears the status; 0 and up set it for that side.
      if (side < 0)
        display->ClearValveCalibrationStatus();
      else
        display->SetValveCalibrationStatus(side);
    }
  };
  valves::SetWizardServices(std::move(wizard));
}
