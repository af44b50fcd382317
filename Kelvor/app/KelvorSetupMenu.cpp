/*
 * Connects the set-up menu to the running program. A snapshot of the stored machine settings feeds
 * the operator options list, which is loaded and registered program-wide before the menu's
 * services object is built on it. While the menu is open, it asks that object for facts, sends it
 * actions for the application object and opens dialogs through it by name. A dialog name is looked
 * up in a table of exact names, then offered to a row of dialog families, then left to the base
 * class. The registrations hold for the lifetime of CKelvorSetupMenu, whose destructor withdraws
 * them before the options list is freed.
 */
#include "Kelvor/app/KelvorSetupMenu.h"

#include <sys/utsname.h>

#include <algorithm>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/CheckAvaiableMemory.h"
#include "Kelvor/app/InFieldReportLauncher.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/KelvorBeeper.h"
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

// Builds a new snapshot from the stored settings at each call. The result does not follow later
// changes, which is why OnMachineChanged calls this again and hands the new snapshot to the
// existing list.
SOperatorOptionsMachine ReadOptionsMachine() {
  SOperatorOptionsMachine machine;
  machine.m_nMachineType = ReadStoredMachineType();
  machine.m_nIntelligentCompaction =
      ReadByte(ESection::eMachineApplication, regid::MachineApplication::IntelligentCompactionSetting);
  machine.m_nControlBoxType = static_cast<int>(GetControlBoxType());
  machine.m_bAllowOnePointGPSBenching =
      ReadBool(ESection::eCommonApplication, regid::CommonApplication::AllowOnePointGPSBenching);
  // The lookup goes in as a function, so a brand string is fetched when it is asked for and not
  // while the snapshot is built. It captures nothing, so copies of the snapshot can outlive this
  // call.
  machine.m_brandStringId = [](UINT id) { return GetBrandStringId(id); };
  return machine;
}

// A byte of the controls section as the stability dialog's setting: written at once, as the
// dialog writes only at OK or Cancel.
class CControlsByteSetting : public UI::CSettingObjectBase<int> {
 public:
  // The entry is kept by reference and not copied, so it must outlive the setting. low must not
  // exceed high, as std::clamp requires.
  CControlsByteSetting(const CRegEntryID& entry, int low, int high) : m_entry(entry), m_nLow(low), m_nHigh(high) {}
  void Set(int value, UI::CSettingsChangeSet&) override {
    // The clamp has to come before the cast. With limits 0 and 100, a value of 300 is stored as
    // 100 and -5 as 0; cast first, they would wrap round to 44 and 251.
    WriteByte(ESection::eControls, m_entry, static_cast<BYTE>(std::clamp(value, m_nLow, m_nHigh)));
  }
  // Reads the store at each call and does not clamp, so a byte that was written outside the limits
  // by other means comes back as it stands.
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
  // Holds references to both objects, so neither the application object nor the options list may
  // go away while the menu can still call these services.
  CKelvorConfigMenuServices(CKelvorApp& app, COperatorOptions& options) : m_app(app), m_options(options) {}

  void FillProgramFacts(SConfigMenuFacts* facts) override {
    // A run screen view that does not exist is reported as a plan view that is not available.
    facts->m_bPlanViewAvailable = m_app.GetRunScreenView(ERunScreenView::ePlanView) != nullptr;
    facts->m_bSBASTestOn = m_bSBASTest;
    facts->m_bTiltMessagesOn = m_bTiltMessages;
    // The method is read once, so that the three facts taken from it below agree with one another.
    const int method = ::GetVerticalGuidanceMethod(eGuidanceCurrent);
    facts->m_nVerticalGuidanceMethod = method;
    // Methods 0 to 6 count as 3D. Method 7 does not, and neither does a negative value, which the
    // first test keeps out.
    facts->m_b3DGuidanceMethod = method >= 0 && method < 7;
    // Methods 12 to 19 rule the vertical offset out, both ends included: 11 and 20 allow it, 12
    // and 19 do not. A negative method allows it too.
    facts->m_bAllowsVerticalOffset = method < 12 || method > 19;
    facts->m_bBenchSensorAvailable = bench::IsBenchAvailable();
  }
  std::string GetSoftwareVersion() override { return m_app.GetSoftwareVersionShown(); }
  std::string GetBuildDate() override { return GetBuildDateText(); }
  std::string GetOperatingSystemVersion() override {
    struct utsname name {};
    // A failed call gives an empty text, so the caller must be ready to show none. Otherwise the
    // text is the system name, one space and the release.
    if (::uname(&name) != 0) return std::string();
    return std::string(name.sysname) + " " + name.release;
  }
  bool IsShutdownInProgress() override { return m_app.IsShutdownInProgress(); }
  bool IsManagerMode() override { return m_app.IsManagerMode(); }
  // The leading :: is needed: without it the name would find this member, which would then call
  // itself without end.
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
    // Without an I/O manager there is no port to release here, and the request does nothing.
    if (CIOManager* io = m_app.GetIOManager()) io->ReleaseCANPort();
  }
  bool HasDialUpManager() override {
    // Looks through the persistent and the normal modules for either spelling of the name. Empty
    // entries in the lists are passed over, and the first match ends the search.
    for (int kind : {CModuleLists::kPersistentModules, CModuleLists::kNormalModules})
      for (const std::shared_ptr<CThreadedModule>& module : m_app.GetModuleLists().GetModules(kind))
        if (module && (module->GetName() == "RASManager" || module->GetName() == "CRASManager")) return true;
    return false;
  }
  // The dialog of that name: one of the named ones, else the first family that knows it, else
  // the menu's own.
  INT_PTR RunDialog(const std::string& name, int argument) override;
  // Manager mode is held twice, in the application object and in the options list. Both are set
  // here so that the open menu sees the change at once; CKelvorSetupMenu::Run copies it over only
  // when the menu is next opened.
  void EnableManagerMode() override {
    m_app.EnableManagerMode();
    m_options.SetManagerMode(true);
  }
  // This switch and the tilt message switch below live in this object alone. They are off when it
  // is made, are not written to the settings, and reach the menu through FillProgramFacts.
  void SetSBASTestMode(bool on) override { m_bSBASTest = on; }
  void SetTiltMessages(bool on) override { m_bTiltMessages = on; }
  void StartShutdown() override { m_app.StartShutdown(false); }
  void FitChildControlToClient(bool secondMode) override {
    if (CMainFrame* frame = m_app.GetMainFrame()) frame->FitChildControlToClient(secondMode);
  }
  bool IsChildControlInSecondMode() override {
    // With no main window the answer is false, the same as for a window in its first mode.
    const CMainFrame* frame = m_app.GetMainFrame();
    return frame && frame->IsChildControlInSecondMode();
  }
  // The flags belong to the caller and are handed to the dialog to edit. Anything other than OK
  // answers false, which tells the caller not to take the flags as confirmed.
  bool RunOptionsDialog(std::vector<BYTE>* flags) override {
    std::vector<BYTE> defaults;
    // The defaults go into a vector of their own, so the dialog has them beside the caller's flags
    // and not in place of them.
    m_options.SetDefaults(&defaults);
    setup::COptionsConfigDialog dialog(m_app.GetMainFrame(), flags, defaults, m_options.GetRecords(),
                                       ReadStoredMachineType());
    return dialog.DoModal() == IDOK;
  }
  bool AreMachineMeasurementsMissing() override {
    // The local shared pointer keeps this status alive while it is read, even if a newer one takes
    // its place meanwhile. With no status yet the answer is false: unknown does not count as
    // missing.
    const std::shared_ptr<const CMachinePositionStatus> status =
        KeepLatestMessage::GetLatest<CMachinePositionStatus>::Get(0);
    return status && status->GetSensorStatus(0) == 10;
  }

 private:
  using Self = CKelvorConfigMenuServices;
  // One row of the table of exact names. The runner is a plain function pointer, so its lambda
  // cannot capture anything; what it needs of the services comes in through self.
  struct SNamedDialog {
    const char* m_pszName;
    INT_PTR (*m_run)(Self& self, int argument);
  };
  // A family of dialogs that names its own; nothing when the name is none of them.
  using FamilyRunner = std::optional<INT_PTR> (*)(Self& self, const std::string& name, int argument);
  // The two tables are static members and not arrays at file level, because the lambdas in their
  // initialisers use private members such as Frame() and m_app.
  static const SNamedDialog kNamedDialogs[];
  static const FamilyRunner kFamilies[];

  // For dialogs that take a parent window. The dialog is a local object, so it is gone when this
  // returns and only its result code is left.
  template <class Dialog>
  static INT_PTR Modal(CWnd* parent) {
    Dialog dialog(parent);
    return dialog.DoModal();
  }
  // The same for dialog classes that are constructed without arguments.
  template <class Dialog>
  static INT_PTR ModalWithoutParent() {
    Dialog dialog;
    return dialog.DoModal();
  }
  // Asked anew for each dialog and not stored, as the main window can be absent; the parent handed
  // on is then null.
  CWnd* Frame() const { return m_app.GetMainFrame(); }
  std::optional<INT_PTR> RunVerticalGuidanceSetup(const std::string& name);

  CKelvorApp& m_app;
  COperatorOptions& m_options;
  bool m_bSBASTest = false;
  bool m_bTiltMessages = false;
};

// Wraps a runner that answers through an out parameter as a family.
template <bool (*Run)(const std::string&, CWnd*, INT_PTR*)>
std::optional<INT_PTR> RunFamily(const std::string& name, CWnd* parent) {
  INT_PTR result = 0;
  // Whether the name was known and what the dialog answered are kept apart. A known dialog that
  // answers 0 gives an optional that holds 0, which still ends the search in RunDialog; an unknown
  // name gives an empty one.
  if (Run(name, parent, &result)) return result;
  return std::nullopt;
}

// Names are compared whole and from the top, so of two rows with the same name the second would
// not be reached, and a name listed here hides the same name in a family.
const CKelvorConfigMenuServices::SNamedDialog CKelvorConfigMenuServices::kNamedDialogs[] = {
    {"CRecordPointDialog",
     [](Self&, int) -> INT_PTR {
       // The command hands no result to the menu, so the row answers IDOK whatever came of it. The
       // valve tune and valve calibration rows do the same.
       reporting::RecordPointCommand(true);
       return IDOK;
     }},
    {"CInFieldReportSettingsDialog",
     [](Self& s, int) -> INT_PTR { return RunInFieldReport(s.m_app.GetLanguageResource()); }},
    {"CCheckAvaiableMemory", [](Self& s, int) -> INT_PTR { return Modal<CCheckAvaiableMemory>(s.Frame()); }},
    {"CSelectDesignFileDialog",
     [](Self& s, int argument) -> INT_PTR {
       design::CSelectDesignFileDialog dialog(s.Frame(), argument);
       return dialog.DoModal();
     }},
    // One diagnostics dialog at a time, whichever way it was opened.
    {"CDiagnosticsDialog",
     [](Self& s, int) -> INT_PTR { return diagnostics::RunDiagnosticsDialog(s.m_app.GetMainFrame()); }},
    {"CMachineDimensionsDialog",
     [](Self& s, int) -> INT_PTR { return excavator::RunMachineDimensionsDialog(s.m_app.GetMainFrame()); }},
    {"CSelectBenchSensorDialog",
     [](Self& s, int) -> INT_PTR { return Modal<bench::CSelectBenchSensorDialog>(s.Frame()); }},
    {"CChange2DHexMemoryIncrementsDialog",
     [](Self& s, int) -> INT_PTR { return Modal<guidance::CChange2DHexMemoryIncrementsDialog>(s.Frame()); }},
    {"CChangeVerticalOffsetAdjustmentDialog",
     [](Self&, int) -> INT_PTR { return ModalWithoutParent<guidance::CChangeVerticalOffsetAdjustmentDialog>(); }},
    {"CVerticalOffsetDialog",
     [](Self&, int) -> INT_PTR { return ModalWithoutParent<guidance::CVerticalOffsetDialog>(); }},
    {"CHorizontalSetupDialog",
     [](Self& s, int) -> INT_PTR { return Modal<guidance::CHorizontalSetupDialog>(s.Frame()); }},
    {"CLevelAndSlopingPlanesDialog",
     [](Self& s, int) -> INT_PTR { return Modal<lite::CLevelAndSlopingPlanesDialog>(s.Frame()); }},
    {"CControlBoxRadioSettingsDialog",
     [](Self& s, int) -> INT_PTR { return Modal<CControlBoxRadioSettingsDialog>(s.Frame()); }},
    {"CMachineRadioSettingsDialog",
     [](Self& s, int) -> INT_PTR { return Modal<CMachineRadioSettingsDialog>(s.Frame()); }},
    {"CRadioSettingsDialog", [](Self& s, int) -> INT_PTR { return Modal<CRadioSettingsDialog>(s.Frame()); }},
    {"CThreadPriorityDialog", [](Self& s, int) -> INT_PTR { return Modal<extras::CThreadPriorityDialog>(s.Frame()); }},
    {"CLoadScratchPadDialog",
     [](Self& s, int) -> INT_PTR { return Modal<developer::CLoadScratchPadDialog>(s.Frame()); }},
    {"CFTPSyncProgressDialog", [](Self& s, int) -> INT_PTR { return Modal<CFTPSyncProgressDialog>(s.Frame()); }},
    {"CFTPSyncConfigDialog", [](Self&, int) -> INT_PTR { return ModalWithoutParent<CFTPSyncConfigDialog>(); }},
    {"CWirelessConnectionWizard", [](Self&, int) -> INT_PTR { return modem::RunModemSettingsWizard(); }},
    {"CValveSpeedSelectValveDialog",
     [](Self& s, int) -> INT_PTR { return Modal<valves::CValveSpeedSelectValveDialog>(s.Frame()); }},
    // The menu's argument 1 is the tilt valve; otherwise the lift valve.
    {"CValveSpeedDialog",
     [](Self& s, int argument) -> INT_PTR {
       valves::CValveSpeedDialog dialog(argument == 1 ? valves::eSpeedTilt : valves::eSpeedLift, s.Frame());
       return dialog.DoModal();
     }},
    {"CTindrellSettingsEditor", [](Self&, int) -> INT_PTR { return service::RunTindrellSettingsDialog(); }},
    {"CParamEditSelectDeviceDlg", [](Self&, int) -> INT_PTR { return service::RunParamEditSelectDeviceDialog(); }},
    {"CDevValveCalDialog", [](Self& s, int) -> INT_PTR { return Modal<valves::CDevValveCalDialog>(s.Frame()); }},
    {"CSelectLanguageDialog",
     [](Self& s, int) -> INT_PTR {
       // The selected language is looked up at each opening, under the registry key name this run
       // of the program uses.
       return units::RunSelectLanguageDialog(GetSelectedLanguage(s.m_app.GetRegistryKeyName()), s.m_app.GetMainFrame());
     }},
    {"Valve Tune - Select Valve",
     [](Self&, int) -> INT_PTR {
       CAutoTuneDialog::Run();
       return IDOK;
     }},
    {"CDerivativeGainDialog",
     [](Self& s, int) -> INT_PTR {
       // The dialog takes ownership of the setting object, which keeps a reference to the registry
       // entry. The limits 0 and 100 are the ones that Set clamps to.
       CDerivativeGainDialog dialog(
           s.Frame(), std::make_unique<CControlsByteSetting>(regid::Controls::DerivativeGainScaler_05Nov2007, 0, 100));
       return dialog.DoModal();
     }},
    {"CValveCalibrationEntry",
     [](Self&, int) -> INT_PTR {
       RunValveCalibration();
       return IDOK;
     }},
    {"CSelectDeviceUpgradeFileDialog",
     [](Self&, int) -> INT_PTR { return firmware::RunSelectDeviceUpgradeFileDialog(20333); }},
    {"CBladeWearDialog", [](Self& s, int) -> INT_PTR { return Modal<setup::CBladeWearDialog>(s.Frame()); }},
    {"CZB655ConnectionsDialog",
     [](Self& s, int) -> INT_PTR { return Modal<setup::CZB655ConnectionsDialog>(s.Frame()); }},
    {"CLightbarConnectionsDialog",
     [](Self& s, int) -> INT_PTR { return Modal<setup::CLightbarConnectionsDialog>(s.Frame()); }},
    {"CProductionReportingDialog",
     [](Self& s, int) -> INT_PTR { return Modal<setup::CProductionReportingDialog>(s.Frame()); }},
    {"CLaserCatcherSupportDialog",
     [](Self&,
        int) -> INT_PTR { return ModalWithoutParent<setup::LaserCatcherSupportDialog::CLaserCatcherSupportDialog>(); }},
    {"CCabRotationSupportDialog",
     [](Self&,
        int) -> INT_PTR { return ModalWithoutParent<setup::CabRotationSupportDialog::CCabRotationSupportDialog>(); }},
};

// Each entry fits a function with its own parameters to the one FamilyRunner form. The order
// counts when two families know the same name: the earlier one runs it.
const CKelvorConfigMenuServices::FamilyRunner CKelvorConfigMenuServices::kFamilies[] = {
    [](Self& s, const std::string& name, int argument) {
      // Manager mode is read as the dialog opens, so a mode switched on earlier in the same menu
      // session already applies.
      return RunPreferenceDialog(name, argument, {s.m_app.IsManagerMode(), s.m_app.GetBeeper()});
    },
    [](Self&, const std::string& name, int argument) { return RunToolDialog(name, argument); },
    [](Self& s, const std::string& name, int) { return s.RunVerticalGuidanceSetup(name); },
    [](Self& s, const std::string& name, int) { return RunFamily<tuning::RunTuningDialog>(name, s.Frame()); },
    [](Self& s, const std::string& name, int) { return RunFamily<tuning::RunControlsSetupDialog>(name, s.Frame()); },
    [](Self& s, const std::string& name, int) {
      return RunFamily<excavator::RunExcavatorCalibrationDialog>(name, s.Frame());
    },
    [](Self& s, const std::string& name, int) { return RunFamily<calibration::RunCalibrationDialog>(name, s.Frame()); },
    [](Self& s, const std::string& name, int) { return RunFamily<kwobl::RunKWOBLDialog>(name, s.Frame()); },
    [](Self& s, const std::string& name, int) { return RunFamily<units::RunUnitsDialog>(name, s.Frame()); },
    [](Self& s, const std::string& name, int) -> std::optional<INT_PTR> {
      INT_PTR result = 0;
      // This runner also takes a callback, so RunFamily does not fit it. The callback looks the
      // main window up each time it is called and does nothing when there is none.
      if (sensors::RunSensorToolDialog(name, &result, [&s](bool lost) {
            if (CMainFrame* frame = s.m_app.GetMainFrame()) frame->FitChildControlToClient(lost);
          }))
        return result;
      return std::nullopt;
    },
};

INT_PTR CKelvorConfigMenuServices::RunDialog(const std::string& name, int argument) {
  for (const SNamedDialog& dialog : kNamedDialogs)
    if (name == dialog.m_pszName) return dialog.m_run(*this, argument);
  // The condition tests whether the optional holds a value, not whether that value is other than
  // 0, so a dialog that was run and answered 0 is not offered to the next family.
  for (const FamilyRunner run : kFamilies)
    if (const std::optional<INT_PTR> result = run(*this, name, argument)) return *result;
  // The call names the base class on purpose: a plain RunDialog would come back to this override
  // and recurse without end.
  return CConfigMenuServices::RunDialog(name, argument);
}

// The vertical guidance set-up, entered at the step its name gives after "CVerticalGuidanceSetup ".
std::optional<INT_PTR> CKelvorConfigMenuServices::RunVerticalGuidanceSetup(const std::string& name) {
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test. The space belongs to the prefix, so the bare name "CVerticalGuidanceSetup" is turned
  // down and goes on to the next family.
  if (name.rfind("CVerticalGuidanceSetup ", 0) != 0) return std::nullopt;
  using guidance::EVerticalSetupEntry;
  // The whole name is compared. A suffix other than these two, an empty one included, enters at
  // the general set-up step.
  const EVerticalSetupEntry entry = name == "CVerticalGuidanceSetup sensor selection"
                                        ? EVerticalSetupEntry::eChangeMethod
                                    : name == "CVerticalGuidanceSetup target slope" ? EVerticalSetupEntry::eTargetSlope
                                                                                    : EVerticalSetupEntry::eSetup;
  guidance::CProgramVGSServices services;
  services.m_notifySettingsChanged = [](int reason) { AppLog(eTraceDebug, "Settings changed (reason %d)", reason); };
  // Leads back into the full lookup, so the set-up can open the dialogs of the table and the
  // families while it is still running itself. The argument is 0 and the result is dropped.
  services.m_runDialog = [this](const std::string& dialog) { RunDialog(dialog, 0); };
  services.m_methodImageSet = [this] { return GetMainWindowMethodImageSet(m_app.GetDisplayManager()); };
  return guidance::RunVerticalGuidanceSetup(entry, services);
}

// The options list is built from stored settings in the initialiser list, so the settings have to
// be readable before this object is made.
CKelvorSetupMenu::CKelvorSetupMenu(CKelvorApp& app)
    : m_app(app), m_pOptions(std::make_unique<COperatorOptions>(ReadOptionsMachine())) {
  // The list is loaded and given its manager mode before it is registered, so that whoever asks
  // through the registrations below does not meet a half-prepared list.
  m_pOptions->Load();
  m_pOptions->SetManagerMode(app.IsManagerMode());
  // A raw pointer is registered while ownership stays with m_pOptions. The list must therefore
  // stay at the same address until the destructor withdraws it.
  SetProgramOperatorOptions(m_pOptions.get());
  // The run screen's screens and keys, and the program's option tests, answer from the list.
  SetOperatorOptionsQuery(IsOperatorOptionEnabledInList);
  SetOperatorOptionSelectedQuery(IsOperatorOptionSelectedInList);
  // Made after the list because it keeps a reference to it. The registration shares ownership of
  // the services object, but not of the application object or the list it refers to.
  m_pServices = std::make_shared<CKelvorConfigMenuServices>(app, *m_pOptions);
  SetConfigMenuServices(m_pServices);
}

// The body runs before the members are destroyed, so the registrations are gone by the time the
// list is freed. The two queries that answer from the list are withdrawn before the list itself.
CKelvorSetupMenu::~CKelvorSetupMenu() {
  SetOperatorOptionSelectedQuery(nullptr);
  SetOperatorOptionsQuery(nullptr);
  SetConfigMenuServices(nullptr);
  SetProgramOperatorOptions(nullptr);
}

// Manager mode is copied again at each opening, since the application object may have changed it
// after the constructor ran. The call returns when the menu closes.
void CKelvorSetupMenu::Run(int initialCommand) {
  m_pOptions->SetManagerMode(m_app.IsManagerMode());
  CConfigMenuDialog menu(m_app.GetMainFrame(), *m_pServices, m_pOptions.get());
  // Has to come before DoModal, which blocks until the menu is closed.
  menu.SetInitialCommand(initialCommand);
  menu.DoModal();
}

// The machine data is replaced inside the existing list. A new list would leave the registered
// pointer and the reference in the services object pointing at freed memory.
void CKelvorSetupMenu::OnMachineChanged() { m_pOptions->SetMachine(ReadOptionsMachine()); }
