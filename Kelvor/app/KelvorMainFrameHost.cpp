#include "Kelvor/app/KelvorMainFrameHost.h"

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/DesignRelatedMessagesPending.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/KelvorBeeper.h"
#include "Kelvor/app/KelvorSetupMenu.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/PreferenceDialogs.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/app/VerticalGuidanceServices.h"
#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/coverage/CoverageOptionsDialog.h"
#include "Kelvor/coverage/KZQProofingSummaryDialog.h"
#include "Kelvor/dialogs/bench/BenchRotationDialog.h"
#include "Kelvor/dialogs/bench/OneDBenchDialog.h"
#include "Kelvor/dialogs/bench/OneDBenchProcessor.h"
#include "Kelvor/dialogs/bench/SelectBenchSensorDialog.h"
#include "Kelvor/dialogs/design/SelectDesignFileDialog.h"
#include "Kelvor/dialogs/diagnostics/ExcavatorPositionsDiagnosticsDialog.h"
#include "Kelvor/dialogs/guidance/HorizontalOffsetDialog.h"
#include "Kelvor/dialogs/guidance/MemoriesDialogs.h"
#include "Kelvor/dialogs/guidance/MemorySteps.h"
#include "Kelvor/dialogs/guidance/VerticalGuidanceSetup.h"
#include "Kelvor/dialogs/guidance/VerticalOffsetDialog.h"
#include "Kelvor/dialogs/lite/LevelAndSlopingPlanesDialog.h"
#include "Kelvor/dialogs/lite/PlaneDirectionDialog.h"
#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"
#include "Kelvor/dialogs/sensors/LaserDialog.h"
#include "Kelvor/dialogs/sensors/QYJDialog.h"
#include "Kelvor/dialogs/sensors/SensorTools.h"
#include "Kelvor/dialogs/sensors/TamsoDialog.h"
#include "Kelvor/machine/DeviceResponseMonitor.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/navigation/LastDesignReload.h"
#include "Kelvor/reporting/RecordPointDialog.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/wizard/ConfigMenuDialog.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/BigRedMessageBox.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/StorageCardMessageBox.h"
#include "SharedLib/ui/dialogs/ProfileDialogs.h"
#include "ShellLib/MessagePublishCounter.h"
#include "ShellLib/ScreenSnapSaver.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "host/file/FileSystem.h"
#include "host/resources/ResourceModule.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr int kCardDoorBoxMinimumMs = 2000;

// The main window's device response monitor: the machine's monitor over the program's services.
class CResponseMonitor final : public CMainFrameDeviceMonitor {
 public:
  void OnConnectionInfo(const std::shared_ptr<const CDeviceHandlerConnectionInfo>& info) override {
    if (info) m_monitor.OnConnectionInfo(*info);
  }
  void OnConfigurationChange(unsigned int change, unsigned int parameter) override {
    m_monitor.OnConfigurationChange(change, parameter);
  }
  void OnSimpleUIEvent(unsigned int event, unsigned int parameter) override {
    m_monitor.OnSimpleUIEvent(event, parameter);
  }
  void CheckPending() override { m_monitor.CheckPending(); }
  void StepSuppressCount(bool on) override { m_monitor.StepSuppressCount(on); }

 private:
  CDeviceResponseMonitor m_monitor;
};

// Describes the screen as the main window shows it: the window on top of the stack (the main
// window itself, or a box or dialog over it), the run screen's own lines and the machine type.
class CScreenDescriber final : public CMainFrameSnapshotSaver, private CScreenDescriptionOwner {
 public:
  static constexpr int kNoStorageCard = 1;
  CScreenDescriber(CKelvorApp& app, CMainFrame* frame, const std::string& branch, const std::string& revision,
                   const std::string& manufacturer)
      : m_app(app), m_pFrame(frame), m_saver(frame ? frame->m_hWnd : nullptr, branch, revision, manufacturer) {}

  std::string DescribeRunScreen() override { return m_saver.BuildScreenDescription(*this, GetMachineSubClassName()); }
  int SaveOfficeSnapshot(const std::string& folder, std::string* path) override {
    if (m_saver.CheckSpace(folder) != CScreenSnapSaver::kSaved) return CScreenSnapSaver::kNotEnoughSpace;
    if (m_saver.Save(*this, "", "screensnap", GetMachineSubClassName(), folder, false, CScreenSnapSaver::kImageOnly) !=
        CScreenSnapSaver::kSaved)
      return CScreenSnapSaver::kWriteFailed;
    *path = folder + "\\screensnap.gif";
    return CScreenSnapSaver::kSaved;
  }
  int CheckSnapshotFolder(std::string* folder) override {
    *folder = GetStorageCardFolder();
    const DWORD attributes = GetFileAttributes(folder->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kNoStorageCard;
    return m_saver.CheckSpace(*folder);
  }
  int TakeSnapshot(const std::string& folder, int mode) override {
    return m_saver.Save(*this, folder, "", GetMachineSubClassName(), folder, true, mode);
  }

 private:
  HWND GetTopManagedWindow(int* kind) override {
    const ManagedWindow top = CQM_WindowManager::GetTopManagedWindow();
    *kind = top.m_eKind;
    return m_app.GetTopManagedWindow();
  }
  bool GetFlashingMessage(CFlashingMessageDescription* message) override {
    return DescribeCurrentFlashingMessage(message);
  }
  bool GetNewestTransientMessage(std::string* primary, std::string* secondary) override {
    return CActionMessageWindow::GetTopmostShownTexts(primary, secondary);
  }
  void AppendScreenDescription(std::string* text, bool mainWindowOnTop) override {
    CMainFrameDisplay* display = m_pFrame ? m_pFrame->GetDisplayManager() : nullptr;
    if (display) *text += mainWindowOnTop ? display->DescribeScreen() : display->DescribeDialogOverlays();
  }

  CKelvorApp& m_app;
  CMainFrame* const m_pFrame;
  CScreenSnapSaver m_saver;
};

// The last design handed over to the navigation processor without the list, as at the start
// and after a change of system type: automatic mode deselects it when it is gone.
void OpenLastDesign(CKelvorMainFrameHost& frameHost) {
  using design::CSelectDesignFileDialog;
  const std::shared_ptr<host::CResourceModule> resources = host::GetCurrentResourceModule();
  if (!resources || !resources->FindDialog(CSelectDesignFileDialog::kDialogId)) {
    // Without the dialog's resources (a program run without its resource bundle) the design is
    // published directly (no module holds one yet), so that the machine still guides on it.
    AppLog(eTraceWarning, "The design dialog has no resources: the last design is published directly");
    ReloadLastDesign({[&frameHost](int reason) { frameHost.NotifySettingsChanged(reason); }});
    return;
  }
  CSelectDesignFileDialog dialog(nullptr, CSelectDesignFileDialog::kAutomatic);
  dialog.DoModal();
}

}  // namespace

std::unique_ptr<CMainFrameSnapshotSaver> CKelvorMainFrameHost::CreateScreenSnapshotSaver(
    CWnd* frame, const std::string& branch, const std::string& revision, const std::string& manufacturer) {
  return std::make_unique<CScreenDescriber>(m_app, dynamic_cast<CMainFrame*>(frame), branch, revision, manufacturer);
}

std::unique_ptr<CMainFrameDeviceMonitor> CKelvorMainFrameHost::CreateDeviceResponseMonitor() {
  return std::make_unique<CResponseMonitor>();
}

CKelvorMainFrameHost::CKelvorMainFrameHost(CKelvorApp& app)
    : m_app(app), m_pSetupMenu(std::make_unique<CKelvorSetupMenu>(app)) {
  // What the design dialogs ask of the application.
  design::SetDesignDialogServices(
      {&AreDesignRelatedMessagesPending, [this](int reason) { NotifySettingsChanged(reason); }});
  // A change of system type (the run screen's sensor key, the guidance set-up, the set-up menu's
  // system type key) stops the normal modules, reloads the machine configuration and makes the
  // modules again, so that every module works on the new configuration; the design in use is
  // handed over to the new navigation processor, so that guidance carries on with it.
  CSystemTypeChangeHooks hooks = GetSystemTypeChangeHooks();
  hooks.m_beginReconfiguration = [this](unsigned int text, unsigned int parameter) {
    m_app.BeginReconfiguration(text, parameter);
  };
  hooks.m_reloadMachineConfiguration = [this] { m_app.ReloadMachineConfiguration(true, 0); };
  hooks.m_recreateThreadedModules = [this] { m_app.RecreateThreadedModules(); };
  hooks.m_isShutdownStarted = [this] { return m_app.IsShutdownInProgress(); };
  hooks.m_clearLinkedCalibrationOffsets = [] { ClearLinkedCalibrationOffsets(); };
  hooks.m_openDesignSelection = [this] { OpenLastDesign(*this); };
  SetSystemTypeChangeHooks(std::move(hooks));
  // The run screen's quick bench.
  SetQuickBenchFactory([](CBenchingOwner* owner, int sensorType, bool left) -> std::shared_ptr<CQuickBench> {
    return std::make_shared<bench::C1DBenchProcessor>(owner, nullptr, sensorType, left, true);
  });
  // The arm positions screen moves the main window's flashing message over itself (mode 2) and
  // back (mode 0).
  diagnostics::SetMainFlashingWindowModeSwitch([this](int mode) {
    if (CMainFrame* frame = m_app.GetMainFrame()) frame->PlaceMessageWindow(mode == 2);
  });
}
CKelvorMainFrameHost::~CKelvorMainFrameHost() {
  SetQuickBenchFactory(nullptr);
  diagnostics::SetMainFlashingWindowModeSwitch(nullptr);
  design::SetDesignDialogServices({});
  CSystemTypeChangeHooks hooks = GetSystemTypeChangeHooks();
  hooks.m_beginReconfiguration = nullptr;
  hooks.m_reloadMachineConfiguration = nullptr;
  hooks.m_recreateThreadedModules = nullptr;
  hooks.m_isShutdownStarted = nullptr;
  hooks.m_clearLinkedCalibrationOffsets = nullptr;
  hooks.m_openDesignSelection = nullptr;
  SetSystemTypeChangeHooks(std::move(hooks));
}

std::string CKelvorMainFrameHost::GetProductName() { return m_app.GetProductName(); }
std::string CKelvorMainFrameHost::GetManufacturer() { return m_app.GetManufacturer(); }
bool CKelvorMainFrameHost::IsJxoMode() { return m_app.GetCommandLineInfo().m_bJxoMode; }
bool CKelvorMainFrameHost::IsDemonstrationMode() { return m_app.IsDemonstrationMode(); }
bool CKelvorMainFrameHost::IsOperatorOptionEnabled(int option) { return ::IsOperatorOptionEnabled(option); }

CMainFrameMachineFacts CKelvorMainFrameHost::GetMachineFacts() {
  CMainFrameMachineFacts facts;
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    facts.m_bIsSingleGNSS = machine->m_bIsSingleGNSS;
    facts.m_bIsTotalStationSystem = machine->m_bIsTotalStationSystem;
    facts.m_bIsDozerOrGrader = machine->m_bIsDozerOrGrader;
    facts.m_bIsExcavatorFamily2 = machine->m_bIsExcavatorFamily2;
    facts.m_bIsDualGNSS = machine->m_bIsDualGNSS;
    facts.m_bIsGraderWithMasts = machine->m_bIsGraderWithMasts;
  }
  return facts;
}

bool CKelvorMainFrameHost::IsBenchingAvailable() { return bench::IsBenchAvailable(); }

int CKelvorMainFrameHost::GetVerticalGuidanceMethod() { return ::GetVerticalGuidanceMethod(eGuidanceCurrent); }

bool CKelvorMainFrameHost::IsShutdownInProgress() { return m_app.IsShutdownInProgress(); }
bool CKelvorMainFrameHost::IsApplicationWindowOnTop() {
  return CQM_WindowManager::GetTopManagedWindow().m_eKind == eWindowKindApplication;
}
void CKelvorMainFrameHost::StartShutdown(bool exitAfterShutdown) { m_app.StartShutdown(exitAfterShutdown); }
void CKelvorMainFrameHost::MarkFatalError() { m_app.MarkFatalError(); }
void CKelvorMainFrameHost::OnMainWindowClose() { m_app.OnMainWindowClose(); }
void CKelvorMainFrameHost::OnMainWindowCreated(CShutdownMainWindow* window) { m_app.SetMainWindow(window); }
void CKelvorMainFrameHost::OnMainWindowDestroyed() {
  m_app.SetDisplayManager(nullptr);
  m_app.OnMainWindowDestroyed();
}
void CKelvorMainFrameHost::DeleteSplashScreenWhenFinished() { m_app.DeleteSplashScreenWhenFinished(); }

void CKelvorMainFrameHost::OnConfigurationChange(const std::shared_ptr<const CConfigurationChangeMessage>& message) {
  // The options' machine defaults follow the machine as it is now.
  if (message && (message->GetEvent() == 1 || message->GetEvent() == 85)) m_pSetupMenu->OnMachineChanged();
  m_app.OnConfigurationChange(message);
}

// ---- The set-up menu ----
bool CKelvorMainFrameHost::ConfigMenuExists() { return CConfigMenuDialog::GetOpenMenu() != nullptr; }
bool CKelvorMainFrameHost::HasRemoteKeypadTool() { return m_app.GetCommandLineInfo().m_pGlindor != nullptr; }
void CKelvorMainFrameHost::SendToRemoteKeypadTool(const std::string& text) {
  if (CGlindorInterface* link = m_app.GetCommandLineInfo().m_pGlindor.get()) link->SendToGlindor(text);
}
void CKelvorMainFrameHost::TellRemoteKeypadConfigMenuOpening() {
  if (CGlindorInterface* link = m_app.GetCommandLineInfo().m_pGlindor.get()) link->OnMenuKey();
}

bool CKelvorMainFrameHost::IsConfigMenuTopWindow() {
  CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
  return menu && menu->GetDialogSheet().m_hWnd && m_app.GetTopManagedWindow() == menu->GetDialogSheet().m_hWnd;
}
bool CKelvorMainFrameHost::IsConfigMenuBusy() {
  CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
  return menu && menu->IsBusy();
}
void CKelvorMainFrameHost::CancelConfigMenu() {
  if (CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu()) menu->OnCancel();
}
void CKelvorMainFrameHost::FocusConfigMenu() {
  CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu();
  if (menu && menu->GetDialogSheet().m_hWnd) ::SetFocus(menu->GetDialogSheet().m_hWnd);
}
void CKelvorMainFrameHost::RefreshConfigMenu() {
  if (CConfigMenuDialog* menu = CConfigMenuDialog::GetOpenMenu()) menu->RefreshPage();
}
void CKelvorMainFrameHost::RunConfigMenu() { m_pSetupMenu->Run(0); }
void CKelvorMainFrameHost::RunConfigMenuWithCommand(int command) { m_pSetupMenu->Run(command); }
void CKelvorMainFrameHost::ReloadOperatorOptions() { m_pSetupMenu->GetOptions().Load(); }
void CKelvorMainFrameHost::OnSimpleUIEvent(unsigned int event, unsigned int parameter) {
  m_app.OnSimpleUIEvent(event, parameter);
}
void CKelvorMainFrameHost::OnOptionsChange(unsigned int change) { m_app.OnOptionsChange(change); }

void CKelvorMainFrameHost::PlayBeep(int pattern) { PlayProgramBeep(pattern); }
void CKelvorMainFrameHost::BeeperTick() {
  if (CKelvorBeeper* beeper = m_app.GetBeeper()) beeper->CheckOneShotFinished();
}

int CKelvorMainFrameHost::ShowStorageCardMessageBox(const std::string& title, const std::string& text,
                                                    const std::string& whatToDo) {
  return ShowStorageCardMessageBoxStrings(title, text, whatToDo, m_app.GetBeeper(), true);
}

void CKelvorMainFrameHost::RunCardDoorBox() {
  if (m_pCardDoorBox) return;  // one door box at a time
  // " ", "Storage Card Door Opened", "Please do not remove the storage card until this message
  // has closed.": up for at least 2000 ms, however soon the modules have closed their files.
  CBigRedMessageBox box(kCardDoorBoxMinimumMs, 20102, 20408, 20407);
  m_pCardDoorBox = &box;
  box.DoModal();
  m_pCardDoorBox = nullptr;
}

void CKelvorMainFrameHost::CloseCardDoorBox() {
  if (m_pCardDoorBox) m_pCardDoorBox->RequestClose();
}

void CKelvorMainFrameHost::FitChildControlToClient(bool secondMode) {
  if (CMainFrame* frame = m_app.GetMainFrame()) frame->FitChildControlToClient(secondMode);
}
bool CKelvorMainFrameHost::IsChildControlInSecondMode() {
  const CMainFrame* frame = m_app.GetMainFrame();
  return frame && frame->IsChildControlInSecondMode();
}

const CInformationWindowSet* CKelvorMainFrameHost::GetRunScreenWindows() const {
  return m_app.GetRunScreen().GetWindows();
}

namespace {

// The run screen's view of the application: the operator options and the shutdown flag; the
// dialogs of other subsystems open here as they come into the build.
class CKelvorDisplayManagerServices final : public CDisplayManagerServices {
 public:
  CKelvorDisplayManagerServices(CKelvorMainFrameHost& host, CMainFrameSnapshotSaver* saver)
      : m_host(host), m_pSaver(saver) {}
  int CheckSnapshotFolder(std::string* folder) override {
    return m_pSaver ? m_pSaver->CheckSnapshotFolder(folder) : CDisplayManagerServices::CheckSnapshotFolder(folder);
  }
  int TakeSnapshot(int first, int second, const std::string& designName, const std::string& folder, bool showMessage,
                   int mode) override {
    if (!m_pSaver) return CDisplayManagerServices::TakeSnapshot(first, second, designName, folder, showMessage, mode);
    return m_pSaver->TakeSnapshot(folder, mode);
  }
  SSoftkeyFacts ReadFacts() override {
    SSoftkeyFacts facts = CDisplayManagerServices::ReadFacts();
    const SCoverageState coverage = ReadCoverageState();
    facts.m_bCoverageHasTarget = coverage.m_bGridOpen;
    facts.m_bCoverageLoading = coverage.m_bLoading;
    // Without an operator options list nothing is restricted: the keys keep every option on.
    if (!HasOperatorOptionsList()) return facts;
    for (int option = 0; option < 256; ++option)
      facts.m_options.set(static_cast<size_t>(option), m_host.IsOperatorOptionEnabled(option));
    // In manager mode the keys that operators do not get are shown apart.
    if (const COperatorOptions* options = GetProgramOperatorOptions(); options && options->IsManagerMode()) {
      facts.m_bOptionRestriction = true;
      for (int option = 0; option < 256; ++option)
        facts.m_selectedOptions.set(static_cast<size_t>(option), options->IsSelected(option));
    }
    return facts;
  }
  INT_PTR RunDialogForResult(const std::string& name, int argument) override {
    if (name == "CKZQProofingSummaryDialog") {
      CKZQProofingSummaryDialog dialog;
      return dialog.DoModal();
    }
    // The plane direction dialog's second method: its result 8 switches back to the first.
    if (name == "C2DHexBenchRotationDialog") return bench::RunBenchRotationDialog(static_cast<UINT>(argument));
    return CDisplayManagerServices::RunDialogForResult(name, argument);
  }
  bool IsShutdownRequested() override { return m_host.IsShutdownInProgress(); }
  // Events 153 and 154 step the value of the current memory by its increment.
  void AdjustDepthMemory(int steps) override { guidance::StepDepthMemory(steps); }
  void AdjustSlopeMemory(int steps) override { guidance::StepSlopeMemory(steps); }
  void AdjustDualSlopeMemory(int steps) override { guidance::StepDualSlopeMemory(steps); }
  // The start-up reload of the last design (the display manager asks for it at the end of
  // start-up, once every threaded module has been released to process messages): automatic
  // mode hands the design over without the list and deselects it when it is gone.
  void OpenStartupDesign() { OpenLastDesign(m_host); }
  void FitChildControlToClient(bool secondMode) override { m_host.FitChildControlToClient(secondMode); }
  bool IsChildControlInSecondMode() override { return m_host.IsChildControlInSecondMode(); }
  void PlayBeep(int pattern) override { m_host.PlayBeep(pattern); }
  bool AskForStorageCard(UINT title, UINT text, UINT whatToDo) override {
    return m_host.ShowStorageCardMessageBox(LoadResourceString(title), LoadResourceString(text),
                                            LoadResourceString(whatToDo)) == IDOK;
  }
  CDisplayWindow* GetInformationWindow(int window) override {
    const CInformationWindowSet* windows = m_host.GetRunScreenWindows();
    return windows ? windows->GetInformationWindow(window) : nullptr;
  }
  CDisplayWindow* GetView(ERunScreenView view) override {
    const CInformationWindowSet* windows = m_host.GetRunScreenWindows();
    return windows ? windows->GetView(view) : nullptr;
  }
  void RunDialog(const std::string& name, int argument) override {
    if (name == "CConfigMenuDialog") {
      m_host.RunConfigMenuWithCommand(argument);
    } else if (name == "CDirectionSelectionDialog") {
      // The operator's direction key: the same dialog as the main window's own question.
      m_host.RunDirectionSelectionDialog();
    } else if (name == "CProfileSelectionDialog") {
      CProfileSelectionDialog dialog;
      dialog.DoModal();
    } else if (name == "CCoverageOptionsDialog") {
      CCoverageOptionsDialog dialog;
      dialog.DoModal();
    } else if (name == "CRecordPointDialog") {
      // 1 the soft key held down: the dialog whatever the prompt setting says.
      reporting::RecordPointCommand(argument != 0);
    } else if (name == "CClearMapDialog" || name == "CAdjustBrightnessDialog") {
      RunPreferenceDialog(name, argument);
    } else if (name == "CSelectDesignFileDialog" && argument == design::CSelectDesignFileDialog::kAutomatic) {
      OpenStartupDesign();
    } else if (name == "CSelectDesignFileDialog") {
      // The operator's choice from the design key: the list and the hand-over.
      design::CSelectDesignFileDialog dialog(nullptr, argument);
      dialog.DoModal();
    } else if (name == "C1DBenchDialog") {
      // 1 the left side, 2 the right.
      const bool left = argument == 1;
      const CVerticalGuidanceSettings guidance;
      bench::C1DBenchDialog dialog(left, left ? guidance.GetLeftSensorType() : guidance.GetRightSensorType(), nullptr);
      dialog.DoModal();
    } else if (name == "C2DHexBenchRotationDialog") {
      // The argument is the caption string: 226 the bench rotation, 252 the set direction.
      bench::RunBenchRotationDialog(static_cast<UINT>(argument));
    } else if (name == "CLaserDialog") {
      // 0 no side chosen yet (the laser key), 1 the left bench key, 2 the right.
      sensors::CLaserDialog dialog(nullptr);
      const CVerticalGuidanceSettings guidance;
      if (argument == 1 || argument == 2)
        dialog.SetBenchSensor(argument == 1,
                              argument == 1 ? guidance.GetLeftSensorType() : guidance.GetRightSensorType());
      dialog.DoModal();
    } else if (name == "CElectricMastDialog") {
      sensors::CElectricMastDialog dialog(static_cast<UINT>(argument), nullptr);
      dialog.DoModal();
    } else if (name == "C2DHexDepthMemoriesDialog") {
      guidance::C2DHexDepthMemoriesDialog dialog(nullptr);
      dialog.DoModal();
    } else if (name == "CLevelAndSlopingPlanesDialog" ||
               (name == "EditSlopeMemoriesForMethod" && argument >= 16 && argument <= 19)) {
      // The 3D-Lite memory editors; the plane direction's second method is the bench rotation.
      lite::SetDirectionMethodRunner(
          [this](UINT text) { return RunDialogForResult("C2DHexBenchRotationDialog", static_cast<int>(text)); });
      lite::OpenLiteMemoryEditor(name == "CLevelAndSlopingPlanesDialog" ? 16 : argument);
      lite::SetDirectionMethodRunner(nullptr);
    } else if (name == "C2DHexSlopeMemoriesDialog" || (name == "EditSlopeMemoriesForMethod" && argument != 14)) {
      guidance::C2DHexSlopeMemoriesDialog dialog(nullptr);
      dialog.DoModal();
    } else if (name == "C2DHexDualSlopeMemoriesDialog" || name == "EditSlopeMemoriesForMethod") {
      // Method 14 (depth and dual slope) keeps a grade and a cross slope per memory.
      guidance::C2DHexDualSlopeMemoriesDialog dialog(nullptr);
      dialog.DoModal();
    } else if (name == "CHorizontalSetupDialog") {
      guidance::CHorizontalSetupDialog dialog(nullptr);
      dialog.DoModal();
    } else if (name == "CVerticalOffsetDialog") {
      guidance::CVerticalOffsetDialog dialog;
      dialog.DoModal();
    } else if (INT_PTR result = 0; sensors::RunSensorToolDialog(name, &result)) {
      // The GPS accuracy key, the elevation offset and the lift elevation offset keys.
    } else if (name == "CQYJDialog") {
      sensors::CQYJDialog dialog(nullptr);
      dialog.DoModal();
    } else if (name == "CTamsoDialog") {
      sensors::CTamsoDialog dialog(nullptr);
      dialog.DoModal();
    } else if (name == "RunVerticalSetup") {
      // 0: the set-up ("V. Setup"); 1: the method dialog alone (the sensors key held).
      guidance::CProgramVGSServices services;
      services.m_notifySettingsChanged = [this](int reason) { m_host.NotifySettingsChanged(reason); };
      services.m_deselectDesign = [this](int kind) { m_host.DeselectDesign(kind); };
      services.m_runDialog = [this](const std::string& dialog) { RunDialog(dialog, 0); };
      services.m_methodImageSet = [this] { return GetMainWindowMethodImageSet(m_host.GetApp().GetDisplayManager()); };
      guidance::RunVerticalGuidanceSetup(
          argument == 1 ? guidance::EVerticalSetupEntry::eChangeMethod : guidance::EVerticalSetupEntry::eSetup,
          services);
    } else {
      CDisplayManagerServices::RunDialog(name, argument);
    }
  }

 private:
  CKelvorMainFrameHost& m_host;
  CMainFrameSnapshotSaver* m_pSaver;  // the main window's, which outlives its display manager
};

}  // namespace

std::unique_ptr<CMainFrameDisplay> CKelvorMainFrameHost::CreateDisplayManager(CMainFrame* frame,
                                                                              CMainFrameSnapshotSaver* saver,
                                                                              int flag) {
  auto display = std::make_unique<CDisplayManager>(frame, std::make_shared<CKelvorDisplayManagerServices>(*this, saver),
                                                   flag != 0);
  display->CreateStatusBarAndWindows();
  display->UpdateWindowSizes();
  m_app.SetDisplayManager(display.get());
  // A display manager made again (after a reconfiguration) gets the information windows placed
  // on its screens anew.
  if (m_app.GetRunScreen().HasWindows()) m_app.GetRunScreen().Create(display.get());
  return display;
}

std::string CKelvorMainFrameHost::LoadBrandedString(UINT id) { return ::LoadBrandedString(id); }
bool CKelvorMainFrameHost::TakeTrainingKey(UINT key) { return m_app.TakeTrainingKey(key); }

void CKelvorMainFrameHost::EnsureMessageCounters() { MessageCounter::GetMessageCounters(); }
void CKelvorMainFrameHost::DeleteMessageCounters() { MessageCounter::DeleteMessageCounters(); }
void CKelvorMainFrameHost::ResizeMessageCounterRings(size_t entries) {
  if (entries >= MessageCounter::kLongHistory)
    MessageCounter::GetMessageCounters().UseLongHistory();
  else
    MessageCounter::GetMessageCounters().UseShortHistory();
}
std::string CKelvorMainFrameHost::GetMessageCounterReport() { return MessageCounter::GetMessageCounters().DumpAll(); }

void CKelvorMainFrameHost::DeselectDesign(int kind) { ::DeselectDesign(kind); }
std::string CKelvorMainFrameHost::GetDesignFolderName() { return ::GetDesignFolderName(false); }

void CKelvorMainFrameHost::RebuildRegistrySections() {
  if (CRegistry* registry = m_app.GetRegistryObject()) {
    registry->BuildSections(40, false);
    registry->ValidateEntries(false);
  }
}

void CKelvorMainFrameHost::NotifySettingsChanged(int reason) {
  // The settings listeners are the design and guidance subsystems'; none registers yet.
  AppLog(eTraceDebug, "Settings changed (reason %d)", reason);
}

void CKelvorMainFrameHost::ChangeSystemType(const std::shared_ptr<const CSetSystemType>& message) {
  if (message) SetSystemType(message->m_nMethod, message->m_nLeft, message->m_nRight);
}
