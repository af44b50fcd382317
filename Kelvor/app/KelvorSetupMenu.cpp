#include "Kelvor/app/KelvorSetupMenu.h"

#include <sys/utsname.h>

#include <algorithm>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/CheckAvaiableMemory.h"
#include "Kelvor/app/InFieldReportLauncher.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/PreferenceDialogs.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/ToolDialogs.h"
#include "Kelvor/app/VerticalGuidanceServices.h"
#include "Kelvor/dialogs/bench/SelectBenchSensorDialog.h"
#include "Kelvor/dialogs/calibration/CalibrationMenus.h"
#include "Kelvor/dialogs/design/SelectDesignFileDialog.h"
#include "Kelvor/dialogs/developer/LoadScratchPadDialog.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/excavator/ExcavatorCalibrationMenu.h"
#include "Kelvor/dialogs/excavator/MachineDimensionsDialog.h"
#include "Kelvor/dialogs/guidance/HorizontalOffsetDialog.h"
#include "Kelvor/dialogs/guidance/IncrementSwitchDialog.h"
#include "Kelvor/dialogs/guidance/MemoryIncrementsDialog.h"
#include "Kelvor/dialogs/guidance/VerticalGuidanceSetup.h"
#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"
#include "Kelvor/dialogs/kwobl/KWOBLScreens.h"
#include "Kelvor/dialogs/lite/LevelAndSlopingPlanesDialog.h"
#include "Kelvor/dialogs/radio/MachineRadioSettingsDialog.h"
#include "Kelvor/dialogs/radio/RadioPortDialogs.h"
#include "Kelvor/dialogs/sensors/SensorTools.h"
#include "Kelvor/dialogs/service/ParamEditDialogs.h"
#include "Kelvor/dialogs/service/TindrellSettingsDialog.h"
#include "Kelvor/dialogs/setup/BladeWearDialog.h"
#include "Kelvor/dialogs/setup/FeatureSwitchDialogs.h"
#include "Kelvor/dialogs/setup/LightbarConnectionsDialog.h"
#include "Kelvor/dialogs/setup/OptionsConfigDialog.h"
#include "Kelvor/dialogs/setup/ZB655ConnectionsDialog.h"
#include "Kelvor/dialogs/tuning/ControlsSetupDialogs.h"
#include "Kelvor/dialogs/tuning/PIDTuningDialogs.h"
#include "Kelvor/dialogs/units/UnitsDialogs.h"
#include "Kelvor/dialogs/valves/DevValveCalDialog.h"
#include "Kelvor/dialogs/valves/ValveSpeedDialog.h"
#include "Kelvor/extras/ThreadPriorityDialog.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/reporting/RecordPointDialog.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/sync/ModemWizard.h"
#include "Kelvor/sync/SyncDialogs.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/ui/dialogs/DerivativeGainDialog.h"
#include "SharedLib/ui/dialogs/ValveLaunchers.h"
#include "ShellLib/dialogs/SelectLanguageDialog.h"
#include "devices/firmwaredialogs/SelectDeviceUpgradeFileDialog.h"
#include "devices/iomanager/IOManager.h"
#include "devices/valvetune/AutoTuneDialog.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/ControlsSection.h"

namespace {

SOperatorOptionsMachine ReadOptionsMachine() {
  SOperatorOptionsMachine machine;
  machine.m_nMachineType = ReadStoredMachineType();
  machine.m_nIntelligentCompaction =
      ReadByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting);
  machine.m_nControlBoxType = static_cast<int>(GetControlBoxType());
  machine.m_bAllowOnePointGPSBenching =
      ReadBool(ESection::eCommonApplication, regid::CommonApplication::AllowOnePointGPSBenching);
  machine.m_brandStringId = [](UINT id) { return GetBrandStringId(id); };
  return machine;
}

// A byte of the controls section as the stability dialog's setting: written at once, as the
// dialog writes only at OK or Cancel.
class CControlsByteSetting : public UI::CSettingObjectBase<int> {
 public:
  CControlsByteSetting(const CRegEntryID& entry, int low, int high) : m_entry(entry), m_nLow(low), m_nHigh(high) {}
  void Set(int value, UI::CSettingsChangeSet&) override {
    WriteByte(ESection::eControls, m_entry, static_cast<BYTE>(std::clamp(value, m_nLow, m_nHigh)));
  }
  int Get() override { return ReadByte(ESection::eControls, m_entry); }
  CLimits GetLimits() override { return {m_nLow, m_nHigh}; }

 private:
  const CRegEntryID& m_entry;
  const int m_nLow;
  const int m_nHigh;
};

}  // namespace

// What the menu asks of the application object.
class CKelvorConfigMenuServices final : public CConfigMenuServices {
 public:
  CKelvorConfigMenuServices(CKelvorApp& app, COperatorOptions& options) : m_app(app), m_options(options) {}

  void FillProgramFacts(SConfigMenuFacts* facts) override {
    facts->m_bPlanViewAvailable = m_app.GetRunScreenView(ERunScreenView::ePlanView) != nullptr;
    facts->m_bSBASTestOn = m_bSBASTest;
    facts->m_bTiltMessagesOn = m_bTiltMessages;
    const int method = ::GetVerticalGuidanceMethod(eGuidanceCurrent);
    facts->m_nVerticalGuidanceMethod = method;
    facts->m_b3DGuidanceMethod = method >= 0 && method < 7;
    facts->m_bAllowsVerticalOffset = method < 12 || method > 19;
    facts->m_bBenchSensorAvailable = bench::IsBenchAvailable();
  }
  std::string GetSoftwareVersion() override { return m_app.GetSoftwareVersionShown(); }
  std::string GetBuildDate() override { return GetBuildDateText(); }
  std::string GetOperatingSystemVersion() override {
    struct utsname name {};
    if (::uname(&name) != 0) return std::string();
    return std::string(name.sysname) + " " + name.release;
  }
  bool IsShutdownInProgress() override { return m_app.IsShutdownInProgress(); }
  bool IsManagerMode() override { return m_app.IsManagerMode(); }
  bool IsDeveloperMenuEnabled() override { return ::IsDeveloperMenuEnabled(); }
  bool IsDemonstrationMode() override { return m_app.IsDemonstrationMode(); }
  void BeginReconfiguration(UINT textId) override { m_app.BeginReconfiguration(textId, 0); }
  void ReloadMachineConfiguration() override { m_app.ReloadMachineConfiguration(true, 0); }
  void RecreateThreadedModules() override { m_app.RecreateThreadedModules(); }
  void RestartProgram() override { m_app.RestartProgram(); }
  // Configuration change 40: the controls drop every request and the valves go manual; the
  // control modules made afterwards start with nothing requested.
  void PutControlsToManual() override { PublishConfigurationChange(40, 0); }
  void ReleaseCANPort() override {
    if (CIOManager* io = m_app.GetIOManager()) io->ReleaseCANPort();
  }
  bool HasDialUpManager() override {
    for (int kind : {CModuleLists::kPersistentModules, CModuleLists::kNormalModules})
      for (const std::shared_ptr<CThreadedModule>& module : m_app.GetModuleLists().GetModules(kind))
        if (module && (module->GetName() == "RASManager" || module->GetName() == "CRASManager")) return true;
    return false;
  }
  INT_PTR RunDialog(const std::string& name, int argument) override {
    if (const std::optional<INT_PTR> result = RunPreferenceDialog(name, argument)) return *result;
    if (const std::optional<INT_PTR> result = RunToolDialog(name, argument)) return *result;
    if (name == "CRecordPointDialog") {
      reporting::RecordPointCommand(true);
      return IDOK;
    }
    if (name == "CInFieldReportSettingsDialog") return RunInFieldReport(m_app);
    if (name == "CCheckAvaiableMemory") {
      CCheckAvaiableMemory dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CSelectDesignFileDialog") {
      design::CSelectDesignFileDialog dialog(m_app.GetMainFrame(), argument);
      return dialog.DoModal();
    }
    // One diagnostics dialog at a time, whichever way it was opened.
    if (name == "CDiagnosticsDialog") return diagnostics::RunDiagnosticsDialog(m_app.GetMainFrame());
    if (name == "CMachineDimensionsDialog") return excavator::RunMachineDimensionsDialog(m_app.GetMainFrame());
    if (name == "CSelectBenchSensorDialog") {
      bench::CSelectBenchSensorDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CChange2DHexMemoryIncrementsDialog") {
      guidance::CChange2DHexMemoryIncrementsDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CChangeVerticalOffsetAdjustmentDialog") {
      guidance::CChangeVerticalOffsetAdjustmentDialog dialog;
      return dialog.DoModal();
    }
    if (name == "CVerticalOffsetDialog") {
      guidance::CVerticalOffsetDialog dialog;
      return dialog.DoModal();
    }
    if (name == "CHorizontalSetupDialog") {
      guidance::CHorizontalSetupDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CLevelAndSlopingPlanesDialog") {
      lite::CLevelAndSlopingPlanesDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name.rfind("CVerticalGuidanceSetup ", 0) == 0) {
      using guidance::EVerticalSetupEntry;
      const EVerticalSetupEntry entry =
          name == "CVerticalGuidanceSetup sensor selection" ? EVerticalSetupEntry::eChangeMethod
          : name == "CVerticalGuidanceSetup target slope"   ? EVerticalSetupEntry::eTargetSlope
                                                            : EVerticalSetupEntry::eSetup;
      guidance::CProgramVGSServices services;
      services.m_notifySettingsChanged = [](int reason) {
        AppLog(eTraceDebug, "Settings changed (reason %d)", reason);
      };
      services.m_runDialog = [this](const std::string& dialog) { RunDialog(dialog, 0); };
      services.m_methodImageSet = [this] { return GetMainWindowMethodImageSet(m_app); };
      return guidance::RunVerticalGuidanceSetup(entry, services);
    }
    if (name == "CControlBoxRadioSettingsDialog") {
      CControlBoxRadioSettingsDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CMachineRadioSettingsDialog") {
      CMachineRadioSettingsDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CRadioSettingsDialog") {
      CRadioSettingsDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CThreadPriorityDialog") {
      extras::CThreadPriorityDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CLoadScratchPadDialog") {
      developer::CLoadScratchPadDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CFTPSyncProgressDialog") {
      CFTPSyncProgressDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CFTPSyncConfigDialog") {
      CFTPSyncConfigDialog dialog;
      return dialog.DoModal();
    }
    if (name == "CWirelessConnectionWizard") return modem::RunModemSettingsWizard();
    if (name == "CValveSpeedSelectValveDialog") {
      valves::CValveSpeedSelectValveDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CValveSpeedDialog") {
      // The menu's argument 1 is the tilt valve; otherwise the lift valve.
      valves::CValveSpeedDialog dialog(argument == 1 ? valves::eSpeedTilt : valves::eSpeedLift, m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (INT_PTR result = 0; tuning::RunTuningDialog(name, m_app.GetMainFrame(), &result)) return result;
    if (INT_PTR result = 0; tuning::RunControlsSetupDialog(name, m_app.GetMainFrame(), &result)) return result;
    if (name == "CTindrellSettingsEditor") return service::RunTindrellSettingsDialog();
    if (name == "CParamEditSelectDeviceDlg") return service::RunParamEditSelectDeviceDialog();
    if (name == "CDevValveCalDialog") {
      valves::CDevValveCalDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (INT_PTR result = 0; excavator::RunExcavatorCalibrationDialog(name, m_app.GetMainFrame(), &result))
      return result;
    if (INT_PTR result = 0; calibration::RunCalibrationDialog(name, m_app.GetMainFrame(), &result)) return result;
    if (INT_PTR result = 0; kwobl::RunKWOBLDialog(name, m_app.GetMainFrame(), &result)) return result;
    if (INT_PTR result = 0; units::RunUnitsDialog(name, m_app.GetMainFrame(), &result)) return result;
    if (name == "CSelectLanguageDialog")
      return units::RunSelectLanguageDialog(GetSelectedLanguage(m_app.GetRegistryKeyName()), m_app.GetMainFrame());
    if (name == "Valve Tune - Select Valve") {
      CAutoTuneDialog::Run();
      return IDOK;
    }
    if (name == "CDerivativeGainDialog") {
      CDerivativeGainDialog dialog(m_app.GetMainFrame(), std::make_unique<CControlsByteSetting>(
                                                             regid::Controls::DerivativeGainScaler_05Nov2007, 0, 100));
      return dialog.DoModal();
    }
    if (name == "CValveCalibrationEntry") {
      RunValveCalibration();
      return IDOK;
    }
    if (name == "CSelectDeviceUpgradeFileDialog") return firmware::RunSelectDeviceUpgradeFileDialog(20333);
    if (name == "CBladeWearDialog") {
      setup::CBladeWearDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (INT_PTR result = 0; sensors::RunSensorToolDialog(name, &result, [this](bool lost) {
          if (CMainFrame* frame = m_app.GetMainFrame()) frame->FitChildControlToClient(lost);
        }))
      return result;
    if (name == "CZB655ConnectionsDialog") {
      setup::CZB655ConnectionsDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CLightbarConnectionsDialog") {
      setup::CLightbarConnectionsDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CProductionReportingDialog") {
      setup::CProductionReportingDialog dialog(m_app.GetMainFrame());
      return dialog.DoModal();
    }
    if (name == "CLaserCatcherSupportDialog") {
      setup::LaserCatcherSupportDialog::CLaserCatcherSupportDialog dialog;
      return dialog.DoModal();
    }
    if (name == "CCabRotationSupportDialog") {
      setup::CabRotationSupportDialog::CCabRotationSupportDialog dialog;
      return dialog.DoModal();
    }
    return CConfigMenuServices::RunDialog(name, argument);
  }
  void EnableManagerMode() override {
    m_app.EnableManagerMode();
    m_options.SetManagerMode(true);
  }
  void SetSBASTestMode(bool on) override { m_bSBASTest = on; }
  void SetTiltMessages(bool on) override { m_bTiltMessages = on; }
  void StartShutdown() override { m_app.StartShutdown(false); }
  void FitChildControlToClient(bool secondMode) override {
    if (CMainFrame* frame = m_app.GetMainFrame()) frame->FitChildControlToClient(secondMode);
  }
  bool IsChildControlInSecondMode() override {
    const CMainFrame* frame = m_app.GetMainFrame();
    return frame && frame->IsChildControlInSecondMode();
  }
  bool RunOptionsDialog(std::vector<BYTE>* flags) override {
    std::vector<BYTE> defaults;
    m_options.SetDefaults(&defaults);
    setup::COptionsConfigDialog dialog(m_app.GetMainFrame(), flags, defaults, m_options.GetRecords(),
                                       ReadStoredMachineType());
    return dialog.DoModal() == IDOK;
  }
  bool AreMachineMeasurementsMissing() override {
    const std::shared_ptr<const CMachinePositionStatus> status =
        KeepLatestMessage::GetLatest<CMachinePositionStatus>::Get(0);
    return status && status->GetSensorStatus(0) == 10;
  }

 private:
  CKelvorApp& m_app;
  COperatorOptions& m_options;
  bool m_bSBASTest = false;
  bool m_bTiltMessages = false;
};

CKelvorSetupMenu::CKelvorSetupMenu(CKelvorApp& app)
    : m_app(app), m_pOptions(std::make_unique<COperatorOptions>(ReadOptionsMachine())) {
  m_pOptions->Load();
  m_pOptions->SetManagerMode(app.IsManagerMode());
  SetProgramOperatorOptions(m_pOptions.get());
  // The run screen's screens and keys, and the program's option tests, answer from the list.
  SetOperatorOptionsQuery(IsOperatorOptionEnabledInList);
  SetOperatorOptionSelectedQuery(IsOperatorOptionSelectedInList);
  m_pServices = std::make_shared<CKelvorConfigMenuServices>(app, *m_pOptions);
  SetConfigMenuServices(m_pServices);
}

CKelvorSetupMenu::~CKelvorSetupMenu() {
  SetOperatorOptionSelectedQuery(nullptr);
  SetOperatorOptionsQuery(nullptr);
  SetConfigMenuServices(nullptr);
  SetProgramOperatorOptions(nullptr);
}

void CKelvorSetupMenu::Run(int initialCommand) {
  m_pOptions->SetManagerMode(m_app.IsManagerMode());
  CConfigMenuDialog menu(m_app.GetMainFrame(), *m_pServices, m_pOptions.get());
  menu.SetInitialCommand(initialCommand);
  menu.DoModal();
}

void CKelvorSetupMenu::OnMachineChanged() { m_pOptions->SetMachine(ReadOptionsMachine()); }
