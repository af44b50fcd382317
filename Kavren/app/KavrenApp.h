#pragma once
// The paving program's application object: the one CWinApp of the process, on the UI thread from
// start to end. DoInitInstance takes the program through its start-up steps in a fixed order
// (command line, root folder, clock check, settings file, language resources, clock and timeout
// threads, log header, latest-value store and publish counters, beeper, main window, threaded
// modules, start of all threads, design selection) and records in the init stage how far it got;
// ExitInstance undoes exactly what was reached. A failed step ends start-up with false and the
// program leaves through ExitInstance.
//
// A shutdown may be asked for from any thread (RequestShutdown): the top window of the window
// stack closes and so unwinds to the main window, whose close stops the module set and ends the
// message loop. A module thread that dies of a fatal exception sets the fatal-error flag and asks
// for the shutdown; ExitInstance then shows the internal-error box.
//
// Steps, message boxes, the clock and module construction go through virtual hooks so that the
// sequence can be run inside a test process.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kavren/app/AppCommandLine.h"
#include "Kavren/app/KavrenBeeper.h"
#include "Kavren/app/StartupChecks.h"
#include "Kavren/app/ThreadedModuleTable.h"
#include "Kavren/runscreen/MainFrame.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/platform/UIThreadInterface.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/ThreadCallbacks.h"
#include "SharedLib/threads/ThreadTimes.h"
#include "SharedLib/ui/WindowManager.h"
#include "ShellLib/TerminationRequestWatcher.h"
#include "host/file/InstanceLock.h"
#include "host/mfc/FrameWnd.h"
#include "host/mfc/WinApp.h"

class CVirtualClock;
class CQM_TimeoutThread;
class CThreadedModule;
class CMainFrameRemoteRequests;

namespace store {
class CAppSettings;
}

namespace kavren {

class CKavrenApp;
class CMemoryTestLoader;

// Init stages as DoInitInstance stores them.
enum EInitStage : int {
  eStageEntered = 0,
  eStageClockValid = 2,
  eStageTimeoutThread = 3,
  eStageStores = 4,
  eStageBeeper = 5,
  eStageMainWindow = 6,
  eStageModulesCreated = 7,
  eStageThreadsStarted = 8,
  eStageDesignSelection = 9,
  eStageRunning = 10,
};

// Posted to the UI thread by a shutdown asked for on another thread: only the UI thread reads the
// window stack.
constexpr UINT kPostShutdownMessage = 33056;
// Posted to the UI thread by the fast exit: the thread signals its parked event and parks.
constexpr UINT kParkUIThreadMessage = 33048;
// The toolkit's close-for-shutdown message (0x8111), which the top window answers by closing.
constexpr UINT kShutdownTopWindowMessage = 0x8111;

// The main window until the run screen lands: a plain frame of the toolkit with the run screen's
// client size. Its close stops the module set; its destruction ends the message loop.
// What the run screen's main window asks of the shell.
class CKavrenFrameServices : public CMainFrameServices {
 public:
  explicit CKavrenFrameServices(CKavrenApp& app) : m_app(app) {}
  void PlayBeep(int pattern) override;
  void RunConfigurationMenu(int initialItem) override;
  void RunDesignOffsetsDialog() override;
  void RunTotalStationDialog() override;
  // Both module lists go in one step of the ordered exit.
  void StopNormalModules() override;
  std::string DescribePublishCounters() override;
  CBeeper* GetSnapBeeper() override;
  void EnsurePublishCounters() override;
  bool IsTraining() override;
  void RequestShutdown(HWND) override;

 private:
  CKavrenApp& m_app;
};

// The program's main window: the run screen's, which also hands the shell's shutdown request on
// and tells the application object when it is gone.
class CKavrenMainFrame : public CMainFrame {
 public:
  CKavrenMainFrame(CKavrenApp& app, CKavrenFrameServices* services);
  // False when the window could not be made (logged).
  bool IsCreated() const { return m_hWnd != nullptr; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  CKavrenApp& m_app;
};

// Receives CShutdown and the language change on the publisher's thread.
class CKavrenShutdownTrigger : public CMessageTrigger {
 public:
  explicit CKavrenShutdownTrigger(CKavrenApp& app) : m_app(app) {}
  ~CKavrenShutdownTrigger() override { Unsubscribe(); }
  CKavrenShutdownTrigger(const CKavrenShutdownTrigger&) = delete;
  CKavrenShutdownTrigger& operator=(const CKavrenShutdownTrigger&) = delete;
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CShutdown> payload) override;
  void ProcessMessage(std::shared_ptr<const CTypeTaggedMessage<CLanguageChangeTagClass, CString>> payload) override;
  void Subscribe();
  void Unsubscribe();
  bool IsSubscribed() const { return m_bSubscribed; }

 private:
  CKavrenApp& m_app;
  bool m_bSubscribed = false;
};

// A module thread that died of a fatal exception: the fatal-error flag, then the shutdown.
class CKavrenThreadCallbacks : public CThreadCallbacks {
 public:
  explicit CKavrenThreadCallbacks(CKavrenApp& app) : m_app(app) {}
  ~CKavrenThreadCallbacks() override;
  CKavrenThreadCallbacks(const CKavrenThreadCallbacks&) = delete;
  CKavrenThreadCallbacks& operator=(const CKavrenThreadCallbacks&) = delete;
  void NotifyFatalException() override;
  void RequestShutdown(bool fromUIThread) override;

 private:
  CKavrenApp& m_app;
};

class CKavrenApp : public CWinApp, public CQM_WindowManager, public CShutdownManagerUIThread {
  friend class CKavrenStartup;

 public:
  static constexpr int kScreenWidth = 480;
  static constexpr int kScreenHeight = 234;
  static constexpr int kMajorVersion = 1;
  static constexpr int kMinorVersion = 10;
  static constexpr int kBuildNumber = 42121;
  static constexpr int kDefaultDeveloperAccessCode = 2718081;

  CKavrenApp();
  ~CKavrenApp() override;
  CKavrenApp(const CKavrenApp&) = delete;
  CKavrenApp& operator=(const CKavrenApp&) = delete;

  // The program's arguments (without the program name), parsed by start-up.
  void SetArguments(std::vector<std::string> arguments);

  BOOL InitInstance() override;
  virtual BOOL DoInitInstance();
  int ExitInstance() override;
  int Run() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  int GetInitStage() const { return m_nInitStage; }

  // Alt+G: a screen snap, and the failure box when nothing was saved.
  void SaveScreenSnapForOperator();

  // ---- Shutdown ----
  // Any thread: starts the orderly shutdown (see the file comment).
  void RequestShutdown();
  // The UI thread's half of RequestShutdown: the close request to the top window.
  void PostShutdownToTopWindow();
  bool IsShutdownRequested() const { return m_bShutdownRequested; }
  bool IsShutdownPending() const { return m_bShutdownPending; }
  void MarkFatalError() { m_bFatalError = true; }
  bool HasFatalError() const { return m_bFatalError; }
  // Saves the settings file (Settings.persist).
  bool SaveSettings();
  // Called by the main window: its close (modules stopped) and its destruction (the loop ends).
  void OnMainWindowClose();
  void OnMainWindowDestroyed();
  // Logs the threads of the process that are still running.
  static void LogRemainingThreads();

  // CShutdownManagerUIThread
  DWORD GetUIThreadId() const override { return m_dwUIThreadId; }
  void RequestSuspend() override;
  HANDLE GetSuspendedEvent() const override { return m_hUIParkedEvent; }
  void FinalFastExitStep() override {}
  // Signals the UI-thread-parked event, then parks the UI thread until the process ends.
  virtual void ParkUIThread();

  // CQM_WindowManager: the stack's bottom entry is the main window.
  CWnd* GetWindow() override;
  // The run screen's soft-key panel is hidden while another window covers the run screen and
  // shown, redrawn, once the run screen is on top again, so that a closed dialog's keys never
  // stand in for the run screen's.
  void OnTopOfStackChanged(bool bOnTop) override;

  // ---- The threaded-module set ----
  bool CreateThreadedModules();
  void CreateInformationDisplayWindows();
  // Puts the module set's views on their run-screen screens (once per view).
  void RegisterViews();
  void StopAllModules();
  void RecreateThreadedModules();
  void RestartAfterConfigurationChange();
  // Stops the modules, saves the settings, restores the chosen file (the settings stay as they
  // were when it does not load), re-creates the modules and tells the operator. True when the
  // file was taken.
  bool RestoreSettingsFromFile(const std::string& path);
  CModuleLists& GetModules() { return m_modules; }
  std::vector<std::string> GetModuleNames() const;

  // ---- Queries ----
  bool IsManagerMode() const { return m_pCommandLine && m_pCommandLine->IsManager(); }
  bool IsThreeDTraining() const { return m_pCommandLine && m_pCommandLine->IsThreeDTraining(); }
  static void GetSoftwareVersion(int* major, int* minor) { *major = kMajorVersion, *minor = kMinorVersion; }
  static int GetSoftwareMinorVersion() { return kMinorVersion; }
  // Publishes a configuration change (a pooled CSimpleMessage<EConfigurationChange>) on the bus.
  static void PublishConfigurationChange(int code, unsigned int parameter);
  static int GetScreenWidth() { return kScreenWidth; }
  static int GetScreenHeight() { return kScreenHeight; }
  // Display.Application.EnableDeveloperMenu holds the developer access code.
  bool IsDeveloperMenuEnabled() const;
  // The developer access code: the setting Display.Application.DeveloperAccessCode (once the keys
  // are declared; its default is kDefaultDeveloperAccessCode).
  static int GetDeveloperAccessCode();
  // The language packs' folder (the loader's and the language dialog's).
  virtual std::string GetResourceFolder() const;
  // The -resources name, else Display.Application.LanguageDLLName.
  std::string GetLanguageResourceName() const;
  // Loads the named language pack from the program's resource folder (a plain file name only);
  // an empty or refused name leaves the built-in resources. The fonts are then made from the
  // resources in use. False when a named pack was refused.
  bool LoadLanguageResources(const std::string& name);
  void OnLanguageChange(const std::string& name);
  static std::string BuildVersionString(bool withBuild);
  static std::string BuildSystemInformationText();
  const CAppCommandLine* GetCommandLine() const { return m_pCommandLine.get(); }
  CKavrenBeeper& GetBeeper() { return m_beeper; }
  CKavrenMainFrame* GetMainFrame() const { return m_pMainFrame; }
  // The program's settings store (the process-wide one).
  virtual store::CAppSettings& GetSettingsStore();

 protected:
  // Announced as each start-up step begins; a false answer fails the step (tests force failures
  // through it).
  virtual bool OnStartupStep(const char* step);
  // Each step of ExitInstance, by name.
  virtual void OnShutdownStep(const char* step);
  // Constructs the module of a row: nullopt when its subsystem is not in this build yet (the row
  // is logged and skipped), a null pointer when construction failed.
  virtual std::optional<std::shared_ptr<CThreadedModule>> CreateModule(const SPavingModuleRow& row);
  // A toolkit message box on the UI thread; 1 for OK.
  virtual int ShowMessageBox(const std::string& title, const std::string& text, const std::string& prompt);
  // True when a person sees the screen and can answer a box (a presenter window shows it); a box
  // that ends the program is not shown when nobody could close it.
  virtual bool HasOperatorDisplay() const;
  // The internal-error box of ExitInstance after a fatal exception.
  virtual void ShowInternalErrorBox();
  virtual CSystemClock& GetSystemClock();
  virtual void CreateMainWindow();
  virtual void ShowMainWindow();
  // The memory test's output (stdout by default).
  virtual void WriteMemoryTestOutput(const std::string& text);
  // The design loader as the memory tester sees it; null while the design loader is not in this
  // build (every load then gives no answer).
  // The running design loader as the memory test asks it (made on first use).
  virtual CMemoryTestLoader* GetMemoryTestLoader();
  // The machine set-up wizard of a start with no machine set up.
  virtual void RunFirstStartMachineSetup();
  // The design selection of start-up, when a last design is recorded.
  virtual void RunDesignSelection();

 private:
  // Makes the named pack's resources current; false when a named pack was refused.
  bool SelectLanguageResources(const std::string& name);
  std::shared_ptr<CThreadedModule> CreateSystemMonitor();
  void UnsubscribeAll();

  int m_nInitStage = eStageEntered;
  std::vector<std::string> m_arguments;
  std::shared_ptr<CAppCommandLine> m_pCommandLine;
  CKavrenBeeper m_beeper;
  std::unique_ptr<CVirtualClock> m_pVirtualClock;
  std::shared_ptr<CQM_TimeoutThread> m_pTimeoutThread;
  CModuleLists m_modules;
  CKavrenMainFrame* m_pMainFrame = nullptr;
  std::unique_ptr<CKavrenFrameServices> m_pFrameServices;
  std::unique_ptr<CMainFrameRemoteRequests> m_pRemoteRequests;
  int m_nManufacturer = 0;
  bool m_bProgramLogStarted = false;
  // Held from the root folder's choice to the end: one copy of the program per system root.
  host::CInstanceLock m_instanceLock;
  bool m_bSettingsDeclared = false;
  bool m_bSaveDesign = true;
  bool m_bMemoryTestRun = false;
  std::unique_ptr<CMemoryTestLoader> m_pDesignLoaderLink;
  bool m_bExited = false;
  std::atomic<bool> m_bFatalError{false};
  std::atomic<bool> m_bShutdownRequested{false};
  std::atomic<bool> m_bShutdownPending{false};
  std::atomic<bool> m_bMessageLoopRunning{false};
  HANDLE m_hUIParkedEvent = nullptr;
  HANDLE m_hUIThread = nullptr;
  CThreadTimesReader m_uiThreadTimes;
  DWORD m_dwUIThreadId = 0;
  // The registered message another program sends to ask for a shutdown.
  UINT m_nShutdownEmulatorMessage = 0;
  CKavrenShutdownTrigger m_shutdownTrigger{*this};
  CKavrenThreadCallbacks m_threadCallbacks{*this};

 public:
  // The UI thread's kernel and user times (the system monitor asks).
  bool GetUIThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta);
};

// The application object of the process; null before it is made and after it went.
CKavrenApp* GetKavrenApp();

// The process-wide keypad-surround mode, copied from the command line at start-up.
bool IsKeypadSurroundMode();
void SetKeypadSurroundMode(bool on);

// The paving program's answer to the process's termination request (SIGTERM, SIGINT): logged,
// then RequestShutdown, once.
class CTerminationWatcher : public CTerminationRequestWatcher {
 public:
  explicit CTerminationWatcher(CKavrenApp& app);
};

}  // namespace kavren
