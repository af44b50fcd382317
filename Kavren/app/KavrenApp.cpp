// The application object: construction, shutdown, the UI thread's message filter and ExitInstance.

#include "Kavren/app/KavrenApp.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kavren/app/DesignLoaderTestLink.h"
#include "Kavren/app/KavrenLog.h"
#include "Kavren/app/PublishCounters.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/runscreen/KavrenCANViewerDialog.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "Kavren/setup/ConfigMenu.h"
#include "Kavren/setup/ConfigMenuDialogs.h"
#include "Kavren/setup/ControllerOutputCalibration.h"
#include "Kavren/setup/DesignSelectionDialogs.h"
#include "Kavren/setup/GuidanceLineViewDialog.h"
#include "Kavren/setup/MachineDimensions.h"
#include "Kavren/setup/MachineWizard.h"
#include "Kavren/setup/MouldMeasureup.h"
#include "Kavren/setup/OffsetDialogs.h"
#include "Kavren/setup/PaverBenching.h"
#include "Kavren/setup/PaverDimensions.h"
#include "Kavren/setup/PavingDiagnostics.h"
#include "Kavren/setup/TotalStationDialog.h"
#include "Kavren/setup/VirtualElevationControlDialog.h"
#include "Kavren/simulation/SimulatedPaverKeys.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/ExceptionReport.h"
#include "SharedLib/time/VirtualClock.h"
#include "SharedLib/toolkit/TimeoutThread.h"
#include "SharedLib/ui/MessageBox.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "ShellLib/dialogs/BeeperDialog.h"
#include "ShellLib/dialogs/OperatingHoursDialog.h"
#include "ShellLib/dialogs/SelectLanguageDialog.h"
#include "ShellLib/runscreen/InfoScreenFontManager.h"
#include "devices/firmwaredialogs/SelectDeviceUpgradeFileDialog.h"
#include "host/kernel/Event.h"
#include "host/kernel/ExceptionFilter.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Process.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"
#include "host/mfc/String.h"
#include "host/presenter/Presenter.h"
#include "host/resources/ResourceModule.h"
#include "host/user/WinUser.h"
#include "settings/AppSettings.h"

namespace kavren {

namespace {

// Carries the program's application object from construction to exit on the UI thread. Shutdown
// requests from the message bus, other threads, the keyboard or a termination request meet in
// RequestShutdown, which records them in atomic flags and has the top window of the stack asked to
// close. The main window's close stops the modules, and its destruction posts the quit message
// that ends the message loop. ExitInstance then undoes what start-up built, using m_nInitStage to
// decide which steps apply. The application pointer and the keypad-surround flag are shared by the
// whole process.
CKavrenApp* g_pApp = nullptr;
std::atomic<bool> g_bKeypadSurround{false};

// Bit 29 of a key message's lParam is the context code, which Windows sets while Alt is down.
constexpr LPARAM kAltHeldBit = 1 << 29;

// Accepts either sign of Alt: the context bit stored in the message, or the high bit of
// GetKeyState, which is set while the key is down.
bool IsAltHeld(const MSG& msg) { return (msg.lParam & kAltHeldBit) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0; }

}  // namespace

CKavrenApp* GetKavrenApp() { return g_pApp; }
bool IsKeypadSurroundMode() { return g_bKeypadSurround.load(); }
void SetKeypadSurroundMode(bool on) { g_bKeypadSurround = on; }

// ---- Bus receivers and callbacks ----

void CKavrenShutdownTrigger::ProcessMessage(std::shared_ptr<const CShutdown>) {
  KavrenLog(eTraceInfo, "CShutdown received()... Starting shutdown procedure");
  // The handler runs on the publisher's thread, so it must not touch windows itself;
  // RequestShutdown tells the threads apart and posts to the UI thread when needed.
  m_app.RequestShutdown();
}

void CKavrenShutdownTrigger::ProcessMessage(
    std::shared_ptr<const CTypeTaggedMessage<CLanguageChangeTagClass, CString>> payload) {
  if (payload) m_app.OnLanguageChange(payload->GetValue().str());
}

void CKavrenShutdownTrigger::Subscribe() {
  // The flag makes Subscribe and Unsubscribe safe to repeat: a second call returns at once, so
  // neither message type is registered or removed twice. The destructor and ExitInstance can
  // therefore both unsubscribe.
  if (m_bSubscribed) return;
  SubscribeToMessage<CShutdown>(this);
  SubscribeToMessage<CTypeTaggedMessage<CLanguageChangeTagClass, CString>>(this);
  m_bSubscribed = true;
}

void CKavrenShutdownTrigger::Unsubscribe() {
  if (!m_bSubscribed) return;
  UnsubscribeFromMessage<CShutdown>(this);
  UnsubscribeFromMessage<CTypeTaggedMessage<CLanguageChangeTagClass, CString>>(this);
  m_bSubscribed = false;
}

CKavrenThreadCallbacks::~CKavrenThreadCallbacks() {
  // Clears the process-wide callbacks only while they are still this object, so callbacks
  // installed later by someone else survive. Without it the global pointer would dangle.
  if (GetThreadCallbacks() == this) SetThreadCallbacks(nullptr);
}

void CKavrenThreadCallbacks::NotifyFatalException() {
  // The base class's handling runs first, then the flag is set. ExitInstance reads the flag to
  // decide on the internal-error box; the shutdown itself comes through RequestShutdown below.
  CThreadCallbacks::NotifyFatalException();
  m_app.MarkFatalError();
}

// The argument is ignored because the application compares the calling thread's id with the UI
// thread's itself.
void CKavrenThreadCallbacks::RequestShutdown(bool) { m_app.RequestShutdown(); }

// The callback keeps a reference to the application, so the application must outlive the watcher.
CTerminationWatcher::CTerminationWatcher(CKavrenApp& app)
    : CTerminationRequestWatcher([&app] {
        KavrenLog(eTraceInfo, "Termination request received()... Starting shutdown procedure");
        app.RequestShutdown();
      }) {}

// ---- The main window ----

void CKavrenFrameServices::PlayBeep(int pattern) { m_app.GetBeeper().PlayBeep(pattern); }

void CKavrenFrameServices::RequestShutdown(HWND) { m_app.RequestShutdown(); }

// Installs the menu's services and item actions anew on each opening, then runs the menu. The
// lambdas that capture this read the application when they are called, so they see its state at
// that moment, and this object must outlive their last call.
void CKavrenFrameServices::RunConfigurationMenu(int initialItem) {
  ::setup::SConfigMenuServices services;
  services.isManagerMode = [this] { return m_app.IsManagerMode(); };
  services.isShuttingDown = [this] { return m_app.IsShutdownPending(); };
  services.playBeep = [this](int pattern) { m_app.GetBeeper().PlayBeep(pattern); };
  // This and the next service form a pair: the modules are stopped before settings change under
  // them and are built again afterwards with the new values.
  services.stopForSettingsChange = [this] { m_app.StopAllModules(); };
  services.restartAfterSettingsChange = [this] { m_app.RecreateThreadedModules(); };
  services.restoreSettingsFile = [this](const std::string& path) { m_app.RestoreSettingsFromFile(path); };
  ::setup::SetConfigMenuServices(std::move(services));
  // The menu's items whose dialogs are the machine set-up's.
  ::setup::SetConfigMenuItemAction(20226, [] { kavren::setup::ShowMachineSettingsSummary(); });
  ::setup::SetConfigMenuItemAction(20306, [] {
    // The machine type is read when the item is picked, not when the menu opens, so a type changed
    // meanwhile leads to the right dialog.
    if (GetPavingKeys().MachineType.GetValue() == ePaver)
      kavren::setup::RunPaverDimensions();
    else
      kavren::setup::ShowMachineDimensions();
  });
  // The design with its guidance line, and the travel along the line.
  ::setup::SetConfigMenuItemAction(20050, [] { RunSelectDesignFileDialog(1); });
  ::setup::SetConfigMenuItemAction(289, [] { GuidanceLineView::ShowGuidanceLineView(); });
  // Controller output calibration (kerb-and-gutter) and virtual elevation control (paver).
  ::setup::SetConfigMenuItemAction(61, [] { ::setup::CCalibrateControllerOutputs::Run(); });
  ::setup::SetConfigMenuItemAction(210,
                                   [] { ::setup::VirtualElevationControlDialog::ShowVirtualElevationControlDialog(); });
  // The daily mould calibration and the paver's 3D bench.
  ::setup::SetConfigMenuItemAction(70, [] { kavren::setup::ShowCalibrationMeasureup(); });
  ::setup::SetConfigMenuItemAction(20515, [] { kavren::setup::ShowPaver3DBenching(); });
  // The menu's test, calibration and diagnostics dialogs.
  ::setup::ConfigMenuDialogs::SetAboutInformation(
      {[] { return CKavrenApp::BuildVersionString(true) + " " + __DATE__; }, nullptr, nullptr});
  ::setup::ConfigMenuDialogs::SetGrunoCalibrationFactory([](const ::setup::ConfigMenuDialogs::SGrunoCalibration& mast) {
    return kavren::setup::MakeMastSlopeCalibrationEntry(mast.m_nDevice, mast.m_nSide, mast.referencePitch,
                                                        mast.referenceCrossSlope);
  });
  ::setup::SetConfigMenuItemAction(393, [] { ::setup::ConfigMenuDialogs::ShowControllerOutputsTest(); });
  ::setup::SetConfigMenuItemAction(410, [] { ::setup::ConfigMenuDialogs::ShowMachineStopTest(); });
  ::setup::SetConfigMenuItemAction(20522, [] { ::setup::ConfigMenuDialogs::ShowCalibrateSensors(); });
  ::setup::SetConfigMenuItemAction(4094, [] { ::setup::ConfigMenuDialogs::ShowMastExtensions(); });
  ::setup::SetConfigMenuItemAction(192, [] { ::setup::ConfigMenuDialogs::ShowSteeringGuidance(); });
  ::setup::SetConfigMenuItemAction(164, [] { ::setup::ConfigMenuDialogs::ShowMachineRadioConfiguration(); });
  ::setup::SetConfigMenuItemAction(20184, [] { ::setup::ConfigMenuDialogs::ShowUnitsSheet(); });
  ::setup::SetConfigMenuItemAction(394, [] { ::setup::ConfigMenuDialogs::ShowAboutPage(); });
  ::setup::SetConfigMenuItemAction(391, [] { ::setup::ShowDiagnosticsDialog(); });
  ::setup::SetConfigMenuItemAction(28, [] { ::setup::ShowDirectSteeringControl(); });
  ::setup::SetConfigMenuItemAction(20333, [] { firmware::RunSelectDeviceUpgradeFileDialog(20333); });
  // The beeper options edit the program's beeper, which keeps only the warning sounds and the key
  // click: the other events are not offered.
  ::setup::SetConfigMenuItemAction(20569, [this] {
    preferences::SBeeperFacts facts;
    facts.m_keepsEvent = &CKavrenBeeper::IsConfigurablePattern;
    preferences::CConfigureBuzzerDialog(m_app.GetBeeper(), std::move(facts)).DoModal();
  });
  // The language packages of the program's resource folder, where the loader reads them. A pick
  // is stored by the language change's handler; the settings file is written before the restart
  // so that the new start finds it.
  units::SetLanguageRestartAction([this] {
    // The name picked in the dialog is at first only in the settings in memory; without this save
    // the restarted program would read the old language from the file.
    m_app.SaveSettings();
    KavrenLog(eTraceInfo, "Restarting the program");
    FastSystemShutdown(true);
  });
  // The guidance hours: the paving program counts its running time in one counter, with no
  // controls state to split it by, so only the total is shown.
  ::setup::SetConfigMenuItemAction(20211,
                                   [] { tools::COperatingHoursDialog(false, tools::ReadOperatingMinutes).DoModal(); });
  ::setup::SetConfigMenuItemAction(20198, [this] {
    // The folder is passed with a trailing backslash, which GetResourceFolder does not add.
    units::RunSelectLanguageDialog(GetPavingKeys().LanguageDLLName.GetValue(), nullptr,
                                   m_app.GetResourceFolder() + "\\");
  });
  ::setup::RunConfigMenu(initialItem);
}

void CKavrenFrameServices::RunTotalStationDialog() {
  // The check is installed before the dialog opens, so the dialog can find it from its first
  // moment.
  kavren::setup::SetDailyMeasureupCheck(&kavren::setup::RunDailyMeasureupCheck);
  kavren::setup::ShowTotalStationDialog();
}

void CKavrenFrameServices::RunDesignOffsetsDialog() { ::setup::DisplayOffsetSelectionDialog(); }

// Despite its name this stops both lists, the normal and the persistent modules, through
// OnMainWindowClose.
void CKavrenFrameServices::StopNormalModules() { m_app.OnMainWindowClose(); }

std::string CKavrenFrameServices::DescribePublishCounters() { return DescribeAllPublishCounters(); }

CBeeper* CKavrenFrameServices::GetSnapBeeper() { return &m_app.GetBeeper(); }

bool CKavrenFrameServices::IsTraining() { return m_app.IsThreeDTraining(); }

// Called for its effect alone; the returned counters are dropped.
void CKavrenFrameServices::EnsurePublishCounters() { GetPublishCounters(); }

CKavrenMainFrame::CKavrenMainFrame(CKavrenApp& app, CKavrenFrameServices* services)
    : CMainFrame(services, CKavrenApp::kScreenWidth, CKavrenApp::kScreenHeight), m_app(app) {
  // A failed creation is logged and not thrown, so whoever constructs the frame has to test
  // IsCreated.
  if (!IsCreated()) KavrenLog(eTraceError, "CKavrenApp::CreateMainWindow: the main window could not be created");
}

LRESULT CKavrenMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kShutdownTopWindowMessage) {
    // The close is posted, not carried out here, so this handler returns before the window starts
    // to go.
    PostMessage(WM_CLOSE, 0, 0);
    return 0;
  }
  // On a "-3dtraining" start the simulated paver's keys drive it (first press only).
  if (message == WM_KEYDOWN && (lParam & (1L << 30)) == 0 && m_app.IsThreeDTraining() &&
      simulation::TakeSimulatedPaverKey(static_cast<UINT>(wParam)))
    return 0;
  return CMainFrame::WindowProc(message, wParam, lParam);
}

void CKavrenMainFrame::PostNcDestroy() {
  // The application is told first, while the frame object still exists; it drops its pointer and
  // posts the quit message before the base class finishes the destruction.
  m_app.OnMainWindowDestroyed();
  CMainFrame::PostNcDestroy();
}

// ---- The application object ----

CKavrenApp::CKavrenApp() : CWinApp("Kavren"), CQM_WindowManager(eWindowKindApplication) {
  // A manual-reset event, not signalled at first: once the UI thread has parked it stays
  // signalled, so a thread that starts waiting later still sees it.
  m_hUIParkedEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_dwUIThreadId = GetCurrentThreadId();
  // Every program that registers this same text gets the same message number, which is how another
  // program can address this one without a shared constant.
  m_nShutdownEmulatorMessage = RegisterWindowMessage("FernCrest Shutdown Emulator Message");
  // The pseudo-handle names whichever thread uses it: the system monitor needs a real one.
  DuplicateHandle(nullptr, GetCurrentThread(), nullptr, &m_hUIThread, 0, FALSE, 0);
  // The first object made becomes the process's application; a second one leaves the pointer and
  // the main thread id alone. The destructor makes the matching test.
  if (!g_pApp) {
    g_pApp = this;
    SetMainThreadId(m_dwUIThreadId);
  }
}

CKavrenApp::~CKavrenApp() {
  if (g_pApp == this) {
    g_pApp = nullptr;
    SetMainThreadId(0);
  }
  // The window stack and the UI thread interface hold pointers to this object, so both are cleared
  // before its handles are closed.
  if (IsOnStack()) RemoveWindow(&GetStackEntry());
  if (GetUIThreadInterface() == this) RegisterUIThreadInterface(nullptr);
  if (m_hUIThread) CloseHandle(m_hUIThread);
  if (m_hUIParkedEvent) CloseHandle(m_hUIParkedEvent);
}

void CKavrenApp::SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

store::CAppSettings& CKavrenApp::GetSettingsStore() { return store::GetAppSettings(); }

namespace {
LONG StartupExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void*) {
  return ReportException(exceptionInfo, "CKavrenApp::DoInitInstance()", nullptr);
}
LONG RunExceptionFilter(EXCEPTION_POINTERS* exceptionInfo, void*) {
  return ReportException(exceptionInfo, "UI thread - CKavrenApp::Run()", nullptr);
}
}  // namespace

BOOL CKavrenApp::InitInstance() {
  host::PrepareThreadForExceptions();
  // The guard covers the whole of DoInitInstance; a structured exception during start-up is
  // reported under that name. Run sets its own guard with a different label.
  host::CExceptionGuard guard(&StartupExceptionFilter, nullptr);
  return DoInitInstance();
}

int CKavrenApp::Run() {
  host::CExceptionGuard guard(&RunExceptionFilter, nullptr);
  // The flag goes up before the pending request is tested. From then on PostShutdownToTopWindow
  // posts WM_QUIT itself when there is no window to close; an earlier request is caught by the
  // test below.
  m_bMessageLoopRunning = true;
  // A request that found no window to post to before the loop ran is honoured now.
  if (m_bShutdownRequested && !m_pMainFrame) PostThreadMessage(WM_QUIT, 0, 0);
  return CWinApp::Run();
}

// By default every start-up step may proceed and shutdown steps go unremarked; both are hooks for
// a derived class.
bool CKavrenApp::OnStartupStep(const char*) { return true; }
void CKavrenApp::OnShutdownStep(const char*) {}

bool CKavrenApp::HasOperatorDisplay() const { return host::GetRunningPresenter() == host::EPresenter::Sdl; }

int CKavrenApp::ShowMessageBox(const std::string& title, const std::string& text, const std::string& prompt) {
  return ShowMessageBoxStrings(title, text, prompt);
}

void CKavrenApp::ShowInternalErrorBox() {
  ::MessageBox(nullptr, LoadResourceString(20001).c_str(), LoadResourceString(20000).c_str(),
               MB_OK | MB_ICONEXCLAMATION);
}

CSystemClock& CKavrenApp::GetSystemClock() { return GetHostSystemClock(); }

CWnd* CKavrenApp::GetWindow() {
  // Yields null unless the frame exists, has a handle and that handle still names a live window,
  // so callers never get a half-destroyed frame.
  return m_pMainFrame && m_pMainFrame->m_hWnd && ::IsWindow(m_pMainFrame->m_hWnd) ? m_pMainFrame : nullptr;
}

void CKavrenApp::OnTopOfStackChanged(bool bOnTop) {
  // The stack may change before the main window exists or after it has gone; there is then no
  // display and nothing to hide.
  const std::shared_ptr<CDisplayManager> display = m_pMainFrame ? m_pMainFrame->GetDisplayManager() : nullptr;
  if (display) display->GetPanel().SetHidden(!bOnTop);
}

bool CKavrenApp::GetUIThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta) {
  // Without a real thread handle the answer is false and the caller's four values are left
  // untouched.
  return m_hUIThread && m_uiThreadTimes.Read(m_hUIThread, kernelTotal, kernelDelta, userTotal, userDelta);
}

// ---- Shutdown ----

void CKavrenApp::RequestShutdown() {
  KavrenLog(eTraceInfo, "Starting shutdown procedure");
  // Both marks are set before the threads part ways, so they hold even if the posted message is
  // not handled until later. Repeated requests set them again without harm.
  SetShutdownStarted(true);
  m_bShutdownRequested = true;
  if (GetCurrentThreadId() != m_dwUIThreadId) {
    // The window stack is the UI thread's: it posts the close request itself. A request before
    // the main window exists is recorded here for start-up to honour.
    if (!m_pMainFrame) {
      KavrenLog(eTraceWarning, "Cannot shutdown immediately - will wait until main window is created.");
      m_bShutdownPending = true;
    }
    // A thread message has no window; PreTranslateMessage recognises it by its null hwnd and calls
    // PostShutdownToTopWindow on the UI thread.
    PostThreadMessage(kPostShutdownMessage, 0, 0);
    return;
  }
  PostShutdownToTopWindow();
}

void CKavrenApp::PostShutdownToTopWindow() {
  // Must run on the UI thread, which owns the window stack. The handle is checked with IsWindow
  // because an entry may outlast its window.
  CWnd* topWindow = CQM_WindowManager::GetTopManagedCWnd();
  HWND top = topWindow && topWindow->m_hWnd && ::IsWindow(topWindow->m_hWnd) ? topWindow->m_hWnd : nullptr;
  if (m_pMainFrame && m_pMainFrame->m_hWnd) {
    if (top) {
      // The top window may be a dialog over the main window. Closing the main window directly
      // would pull it away from under that dialog, so the request starts at the top and unwinds
      // downwards.
      PostMessage(top, kShutdownTopWindowMessage, 0, 0);
    } else {
      KavrenLog(eTraceFatal, "No foreground window! Shutting down via old method");
      // With nothing usable on the stack the main window is closed directly.
      PostMessage(m_pMainFrame->m_hWnd, WM_CLOSE, 0, 0);
    }
    return;
  }
  // The warning appears once: a request from another thread before the main window existed has
  // already logged it and set the flag, so the posted message that arrives here stays quiet.
  if (!m_bShutdownPending)
    KavrenLog(eTraceWarning, "Cannot shutdown immediately - will wait until main window is created.");
  m_bShutdownPending = true;
  // Even without a main window a managed window may be open during start-up; it is asked to close
  // so that start-up can go on and find the pending flag.
  if (top) {
    PostMessage(top, kShutdownTopWindowMessage, 0, 0);
  } else if (m_bMessageLoopRunning) {
    // A loop without a main window would never see the request again.
    PostThreadMessage(WM_QUIT, 0, 0);
  }
}

void CKavrenApp::OnMainWindowClose() {
  // The thread list is logged before the modules are deleted, so it shows what was running as the
  // shutdown began.
  LogRemainingThreads();
  OnShutdownStep("StopModules");
  // The normal modules go before the persistent ones; ExitInstance keeps the same order.
  m_modules.DeleteModules(CModuleLists::kNormalModules);
  m_modules.DeleteModules(CModuleLists::kPersistentModules);
}

void CKavrenApp::OnMainWindowDestroyed() {
  // Clearing the pointer first makes GetWindow answer null and keeps ExitInstance from destroying
  // the window a second time.
  m_pMainFrame = nullptr;
  m_pRemoteRequests.reset();
  ::PostQuitMessage(0);
}

void CKavrenApp::LogRemainingThreads() {
  KavrenLog(eTraceInfo, "Dumping remaining threads for PID: 0x%04x", static_cast<unsigned>(GetCurrentProcessId()));
  std::error_code error;
  // Each running thread has a folder here named after its decimal id. With the error argument a
  // folder that cannot be opened gives an empty range instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    // The decimal name is turned into a number so the log can show it in hexadecimal like the
    // process id: folder 4660 is logged as 0x1234.
    const unsigned long id = std::strtoul(entry.path().filename().c_str(), nullptr, 10);
    KavrenLog(eTraceInfo, "  Thread 0x%04lx", id);
  }
}

void CKavrenApp::RequestSuspend() { PostThreadMessage(kParkUIThreadMessage, 0, 0); }

void CKavrenApp::ParkUIThread() {
  // The event is signalled before the wait, since nothing after the wait is reached. The thread
  // then blocks on a private event that no one else can signal, so it handles no further messages.
  SetEvent(m_hUIParkedEvent);
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, INFINITE);
}

bool CKavrenApp::SaveSettings() {
  // Before the keys are declared there is nothing valid to write, so the file on disk is left as
  // it is.
  if (!m_bSettingsDeclared) return false;
  return SavePersistentSettings(GetSettingsStore(), GetSettingsPersistPath(""));
}

// ---- The UI thread's message filter ----

namespace {

// The card events the developer keys stand in for, with the card's hardware event.
void PublishStorageEvent(int kind) {
  (new CMessage<CRemovableStorageDeviceEvent>(std::make_shared<const CRemovableStorageDeviceEvent>(kind)))->Publish();
  // Presence is announced as true for kCardAvailable and false for any other kind, after the bus
  // message has gone out.
  AnnounceStorageCardPresence(kind == CRemovableStorageDeviceEvent::kCardAvailable);
}

}  // namespace

BOOL CKavrenApp::PreTranslateMessage(MSG* pMsg) {
  // TRUE means the message is used up and not dispatched. The null hwnd test matters because 33056
  // lies in the range applications use for their own messages, so a window could receive the same
  // number with another meaning.
  if (pMsg->hwnd == nullptr && pMsg->message == kPostShutdownMessage) {
    PostShutdownToTopWindow();
    return TRUE;
  }
  // No hwnd test here: a registered number is unique to its text, and the message may arrive
  // addressed to a window.
  if (pMsg->message == m_nShutdownEmulatorMessage) {
    RequestShutdown();
    return TRUE;
  }
  if (pMsg->hwnd == nullptr && pMsg->message == kParkUIThreadMessage) {
    ParkUIThread();
    return TRUE;
  }
  // WM_SYSKEYDOWN also comes without Alt, for F10 or when no window has the keyboard focus, hence
  // the extra test. The shortcuts need a main window.
  if (m_pMainFrame && pMsg->message == WM_SYSKEYDOWN && IsAltHeld(*pMsg)) {
    switch (pMsg->wParam) {
      case VK_F4:
        KavrenLog(eTraceInfo, "Soft shutdown request.");
        RequestShutdown();
        // Using the key up here keeps the default Alt+F4 handling from closing the active window
        // by itself as well.
        return TRUE;
      // Unlike F4 this goes on to the base class after the request, as the 'E' case does.
      case VK_F11: RequestShutdown(); break;
      // Letter keys arrive as upper-case codes whatever the Shift state, so one case covers both.
      case 'E': {
        // The power manager's test: its named event signalled once.
        HANDLE event = CreateEvent(nullptr, FALSE, FALSE, "Kelvor_PwrManagerTestEvent");
        // If the named event already exists, CreateEvent opens that one, so a waiter in another
        // process is released. It is auto-reset: one signal releases one waiter. Closing the
        // handle here does not affect other holders.
        if (event) {
          SetEvent(event);
          CloseHandle(event);
        }
        break;
      }
      case 'G': SaveScreenSnapForOperator(); return TRUE;
      case 'V': PublishStorageEvent(CRemovableStorageDeviceEvent::kCardAvailable); return TRUE;
      case 'X': PublishStorageEvent(CRemovableStorageDeviceEvent::kCardRemoved); return TRUE;
      default: break;
    }
  }
  return CWinApp::PreTranslateMessage(pMsg);
}

void CKavrenApp::SaveScreenSnapForOperator() {
  const std::shared_ptr<CDisplayManager> display = m_pMainFrame ? m_pMainFrame->GetDisplayManager() : nullptr;
  // A missing display is turned into kSnapNoWindow, so it takes the same log and message path as a
  // failed save.
  const int result = display ? display->SaveScreenSnap("", "", false, true) : CDisplayManager::kSnapNoWindow;
  if (result == CDisplayManager::kSnapSaved) return;
  KavrenLog(eTraceWarning, "Screen snap not saved (%d)", result);
  // "Screen Snap Failed", "The screen snap failed - the data card may be full. ...", "Press OK to continue."
  ShowMessageBox(LoadResourceString(20191), LoadResourceString(20190), LoadResourceString(20509));
}

// ---- Queries ----

CMemoryTestLoader* CKavrenApp::GetMemoryTestLoader() {
  // Made on first use and then kept; the caller gets a borrowed pointer that lives as long as the
  // application object.
  if (!m_pDesignLoaderLink) m_pDesignLoaderLink = std::make_unique<CDesignLoaderTestLink>();
  return m_pDesignLoaderLink.get();
}

int CKavrenApp::GetDeveloperAccessCode() { return GetPavingKeys().DeveloperAccessCode.GetValue(); }

bool CKavrenApp::IsDeveloperMenuEnabled() const {
  // The setting must equal the access code; it is not an on/off value. The declared flag is tested
  // first because the keys must not be read before they are declared or after ExitInstance has
  // released them.
  return m_bSettingsDeclared && GetPavingKeys().EnableDeveloperMenu.GetValue() == GetDeveloperAccessCode();
}

std::string CKavrenApp::GetLanguageResourceName() const {
  // A name given on the command line wins over the stored setting; before the settings are
  // declared the answer is empty, which selects the built-in resources.
  if (m_pCommandLine && !m_pCommandLine->GetResourceName().empty()) return m_pCommandLine->GetResourceName();
  return m_bSettingsDeclared ? GetPavingKeys().LanguageDLLName.GetValue() : std::string();
}

std::string CKavrenApp::GetResourceFolder() const { return GetRootFolder() + "\\Resources"; }

bool CKavrenApp::LoadLanguageResources(const std::string& name) {
  // The result is kept and returned only after the fonts are made, so a refused pack still leaves
  // a complete set of fonts.
  const bool loaded = SelectLanguageResources(name);
  // Every window draws with the fonts of the table, whose specifications the resources in use
  // give: they are made anew whichever resources that is, the information lines' after them.
  CResourceLookupBase().CreateFonts();
  EnsureInfoScreenFonts();
  return loaded;
}

bool CKavrenApp::SelectLanguageResources(const std::string& name) {
  // An empty name is a valid choice, not a failure: it returns to the built-in resources.
  if (name.empty()) {
    host::SetCurrentResourceModule(nullptr);
    return true;
  }
  // A language pack is resource data read from the program's own resource folder: the name is a
  // plain file name, never a path, and nothing in it is run.
  if (!IsPlainResourceName(name)) {
    KavrenLog(eTraceError, "Language resources \"%s\" refused: not a plain file name", name.c_str());
    // Returns before the current resource module is touched, so a refused name changes nothing.
    return false;
  }
  const std::string path = GetResourceFolder() + "\\" + name;
  if (!host::SelectLanguagePackage(path.c_str())) {
    KavrenLog(eTraceWarning, "Language resources %s not loaded - the built-in resources stay", path.c_str());
    return false;
  }
  KavrenLog(eTraceInfo, "Language resources %s loaded", path.c_str());
  return true;
}

void CKavrenApp::OnLanguageChange(const std::string& name) {
  if (!m_bSettingsDeclared) return;
  GetPavingKeys().LanguageDLLName.SetValue(name, nullptr);
  // The name is looked up again instead of using the argument, so a command-line name still
  // decides what is loaded now; the stored pick then counts for a start without that option.
  LoadLanguageResources(GetLanguageResourceName());
}

void CKavrenApp::PublishConfigurationChange(int code, unsigned int parameter) {
  using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<CChange>(MakePooled<CChange>(CChange{static_cast<EConfigurationChange>(code), parameter})))->Publish();
}

std::string CKavrenApp::BuildVersionString(bool withBuild) {
  // The parts are joined as whole numbers: 1, 10 and 42121 give "1.10-42121" with the build and
  // "1.10" without it.
  std::string text = std::to_string(kMajorVersion) + "." + std::to_string(kMinorVersion);
  if (withBuild) text += "-" + std::to_string(kBuildNumber);
  return text;
}

std::string CKavrenApp::BuildSystemInformationText() {
  std::string text;
  // Lines end in carriage return and line feed, except the last, so the text closes without an
  // empty line.
  text += "Software Version = " + BuildVersionString(true) + "\r\n";
  text += std::string("Software Date = ") + __DATE__ + "\r\n";
  text += "Hardware Revision = " + GetHardwareRevision() + "\r\n";
  text += "Serial Number = " + GetControlBoxSerial().m_strSerial + "\r\n";
  text += "SVN Build Info = main " + std::to_string(kBuildNumber) + "\r\n";
  text += "Control Box Type = Desktop";
  return text;
}

std::vector<std::string> CKavrenApp::GetModuleNames() const {
  std::vector<std::string> names;
  // Only the normal list is read; persistent modules do not appear in the names.
  for (const auto& module : m_modules.GetModules(CModuleLists::kNormalModules))
    names.push_back(module->GetThreadName());
  return names;
}

// ---- ExitInstance ----

void CKavrenApp::UnsubscribeAll() {
  m_shutdownTrigger.Unsubscribe();
  // Removes the callbacks only if they are still this object's, the same test their destructor
  // makes.
  if (GetThreadCallbacks() == &m_threadCallbacks) SetThreadCallbacks(nullptr);
}

int CKavrenApp::ExitInstance() {
  // From here a shutdown request with no window left no longer posts WM_QUIT, as no loop would
  // read it.
  m_bMessageLoopRunning = false;
  // Once per run: a second call (a test's, or the framework's after one) finds nothing to undo.
  if (m_bExited) return 0;
  m_bExited = true;
  OnShutdownStep("CancelSubscriptions");
  // Done first, so that no bus message or thread callback starts new work while the parts below
  // are being taken down.
  UnsubscribeAll();
  kavren::setup::SetRebuildForConfigurationHandler({});
  CKavrenCANViewerDialog::SetDiagnosticsRunner({});
  if (m_bFatalError) {
    OnShutdownStep("InternalErrorBox");
    ShowInternalErrorBox();
  }
  // The present backlight level is stored before the save below, so the file written there
  // includes it.
  if (m_bSettingsDeclared) GetPavingKeys().Brightness.SetValue(GetBacklightLevel(), nullptr);
  // Start-up must have reached the beeper stage (5): one that ended at the stores (4) leaves the
  // settings file unchanged.
  if (m_nInitStage >= eStageBeeper && m_bSaveDesign && m_bSettingsDeclared) {
    OnShutdownStep("SaveSettings");
    const CPavingKeys& keys = GetPavingKeys();
    // The current design becomes the last design, the record that start-up's design selection
    // looks for.
    keys.LastDesign.SetValue(keys.CurrentDesign.GetValue(), nullptr);
    SaveSettings();
  }
  // From here IsManagerMode and IsThreeDTraining answer false.
  m_pCommandLine.reset();
  // The modules stop before the stores they publish into go.
  if (m_nInitStage >= eStageModulesCreated || !m_modules.GetModules(CModuleLists::kNormalModules).empty()) {
    OnShutdownStep("StopModules");
    // Destroying the window leads through PostNcDestroy to OnMainWindowDestroyed, which clears
    // m_pMainFrame. The later DestroyWindow therefore acts only when this block was skipped.
    if (m_pMainFrame) m_pMainFrame->DestroyWindow();
    // Modules of a start-up that ended before the start of all threads still wait for their start
    // event: released, they see the stop request at once instead of each running into its time-out.
    if (m_nInitStage < eStageThreadsStarted) SetEvent(m_modules.GetStartEvent());
    m_modules.DeleteModules(CModuleLists::kNormalModules);
    m_modules.DeleteModules(CModuleLists::kPersistentModules);
  }
  if (m_pMainFrame) m_pMainFrame->DestroyWindow();
  m_pRemoteRequests.reset();
  // The stack entry is part of this object and is taken off once the window it stands for is gone.
  if (IsOnStack()) RemoveWindow(&GetStackEntry());
  if (m_nInitStage >= eStageStores) {
    OnShutdownStep("DeleteStores");
    DeleteLatestValueStore();
    DeletePublishCounters();
  }
  if (m_nInitStage >= eStageTimeoutThread) {
    OnShutdownStep("StopTimeoutThread");
    if (m_pTimeoutThread) {
      // The thread is told to die and then ended before the pointer is released; the virtual clock
      // is stopped only after that.
      m_pTimeoutThread->Die(1000);
      m_pTimeoutThread->EndThread();
      m_pTimeoutThread.reset();
    }
    if (m_pVirtualClock) {
      m_pVirtualClock->Stop();
      m_pVirtualClock.reset();
    }
  }
  // The log stops after the modules, stores and threads, so their own shutdown can still be
  // logged.
  if (m_nInitStage >= eStageClockValid && m_bProgramLogStarted) {
    OnShutdownStep("StopProgramLog");
    ::StopProgramLog();
    m_bProgramLogStarted = false;
  }
  if (GetUIThreadInterface() == this) RegisterUIThreadInterface(nullptr);
  if (m_bSettingsDeclared) {
    OnShutdownStep("ReleaseSettings");
    // The keys are released after the steps above that read or store them. Clearing the flag then
    // makes the guarded readers, such as SaveSettings and GetLanguageResourceName, stop using
    // them.
    ReleasePavingKeys(GetSettingsStore());
    m_bSettingsDeclared = false;
  }
  m_nInitStage = eStageEntered;
  // A memory test run reports 0 as its exit code; otherwise the base class supplies it.
  return m_bMemoryTestRun ? 0 : CWinApp::ExitInstance();
}

}  // namespace kavren
