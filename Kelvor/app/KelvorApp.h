#pragma once
// The grade program's application object: the one CWinApp of the process, on the UI thread from
// start to end. DoInitInstance runs the start-up table (KelvorStartup.cpp), one named step a row
// in a fixed order (clock and timeout thread, command line, data folder and program log, folders,
// language, identity, settings, modules), and ends the process with the step's own exit code when
// a step fails. It also creates the threaded modules and replaces the normal ones after a
// configuration change.
//
// Steps, exits, message boxes and module construction go through virtual hooks so that the
// sequence can be run inside a test process.

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/app/CommandLineInfo.h"
#include "Kelvor/app/Shutdown.h"
#include "Kelvor/app/ThreadedModuleTable.h"
#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "Kelvor/training/CANGeneratorWorker.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/platform/UIThreadInterface.h"
#include "SharedLib/threads/ModuleLists.h"
#include "SharedLib/threads/ThreadTimes.h"
#include "SharedLib/ui/SplashscreenDisplayer.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/file/InstanceLock.h"
#include "host/mfc/WinApp.h"

class CLWKReaderThread;
class CRegistry;
class CVirtualClock;
class CQM_TimeoutThread;
class CAppMessageHandlers;
class CAppMessageHandlerHost;
class CMessageTrigger;
class CRunScreenComposition;
class CRunScreenDisplay;
class CMainFrame;
class CMainFrameHost;
class CMainFrameRemoteRequests;
class CKelvorBeeper;
class CIOManager;
class CDisplayWindow;
class CThreadedModule;
class CSectionView;
class CActionMessageWindow;

// Exit codes of a failed start-up.
enum EKelvorExitCode : UINT {
  eExitFirmware = 1,
  eExitShutdownRequested = 4,
  eExitSettings = 5,
  eExitPersistentModules = 8,
  eExitNormalModules = 9,
  eExitAlreadyRunning = 10,  // another copy runs on the same system root
};

// What the settings initialisation did, for the operator.
enum ESettingsState : int {
  eSettingsNothingToReport = 0,
  eSettingsUpdated = 1,
  eSettingsSomeReset = 2,
  eSettingsAllReverted = 3,
};

class CKelvorApp : public CWinApp, public CShutdownManagerUIThread, public CShutdownStarter, public CQM_WindowManager {
  // The start-up steps set the members that the start-up owns.
  friend class CKelvorStartup;
  friend struct SKelvorModuleMakers;

 public:
  CKelvorApp();
  ~CKelvorApp() override;
  CKelvorApp(const CKelvorApp&) = delete;
  CKelvorApp& operator=(const CKelvorApp&) = delete;

  // The program's arguments (without the program name), parsed by start-up.
  void SetArguments(std::vector<std::string> arguments);

  BOOL InitInstance() override;
  // Stops what start-up started, in reverse order; safe after a start-up that ended part way.
  int ExitInstance() override;
  // The start-up sequence: TRUE to enter the message loop.
  virtual BOOL DoInitInstance();

  // Start-up operations (KelvorStartup.cpp; the modules in ThreadedModules.cpp).
  void StartProgramLog();
  // Virtual so that a test can put a window of its own in the main window's place.
  virtual void CreateMainWindow();
  bool CreatePersistentThreadedModules();
  bool CreateThreadedModules();
  void CreateInformationWindows();
  void ShowStartScreen();
  void ReportSettingsState();
  void CheckMachineName();
  // Machine\Application\MachineName; empty before the settings are initialised.
  std::string GetMachineName() const;
  // Program log settings and the design named on the command line.
  void ApplyLogSettingsAndAutoLoadDesign();

  // Settings initialisation (SettingsInitialisation.cpp).
  bool InitialiseRegistry();
  void ValidateRegistry(int mode);
  void MakeMachineConfigurationConsistent(int mode);
  void PrepareSimulatedMachine(BYTE machineType);
  void ApplySimulationMachine();
  bool ImportRegistryFile(const std::string& path);

  // Re-creation of the normal modules after a configuration change.
  void BeginReconfiguration(UINT textId, UINT parameter);
  void ReloadMachineConfiguration(bool full, int validateMode);
  // Ends the program at once with the fast exit and starts it again with its own command line
  // (a restored settings file changed the language); does not return in the program.
  virtual void RestartProgram();
  void RecreateThreadedModules();
  // A dialog that must keep its modules while open would set this; none of the program's dialogs
  // needs to, so the flag stays clear outside tests.
  void SetDialogBusy(bool busy);
  // The application's handling of configuration change 47: the whole re-creation, or deferred
  // while a reconfiguration runs or a dialog is busy.
  void OnRecreateModulesRequest();

  // ---- Shutdown and exit (KelvorAppShutdown.cpp) ----
  // Asks the program to shut down, from any thread: posts the close-for-shutdown message to the
  // top window (WM_CLOSE to the main window when the stack is empty). Before the main window
  // exists only the request is recorded, for start-up to honour. exitAfterShutdown: the process
  // ends with exit(0) at the end of ExitInstance. The result of the post; 0 when nothing was
  // posted.
  BOOL StartShutdown(bool exitAfterShutdown) override;
  // The second half of StartShutdown, on the UI thread: the close request to the top window.
  BOOL PostShutdownToTopWindow();
  bool IsShutdownInProgress() { return IsShutdownStarted(); }
  // A fatal exception on the UI thread: ExitInstance skips the design bookkeeping and tells the
  // operator.
  void MarkFatalError() { m_bFatalError = true; }
  bool HasFatalError() const { return m_bFatalError; }
  // The main window, once it exists (null when it is gone); see CShutdownMainWindow.
  void SetMainWindow(CShutdownMainWindow* window) { m_pMainWindow = window; }
  CShutdownMainWindow* GetShutdownMainWindow() const { return m_pMainWindow; }
  // Called by the main window as it is destroyed: the message loop ends.
  void OnMainWindowDestroyed();
  // Deletes the splash screen displayer once it reports that it has finished.
  void DeleteSplashScreenWhenFinished();
  CSplashscreenDisplayer* GetSplashScreen() const { return m_pSplash.get(); }
  // The main window as the program window it is, from CreateMainWindow until it is destroyed;
  // null otherwise (and while a stand-in window takes its place).
  CMainFrame* GetMainFrame() const;
  // The window of the window stack's top entry; null when the stack is empty or the top has no
  // window. UI thread only.
  virtual HWND GetTopManagedWindow();
  // The window stack's bottom entry: the main window; the run screen's soft-key panel shows only
  // while nothing covers it.
  CWnd* GetWindow() override;
  void OnTopOfStackChanged(bool bOnTop) override;
  // The last step of the fast exit, on the exiting thread: remembers the loaded design and backs
  // up the settings.
  void OnFastExit();

  // CShutdownManagerUIThread
  DWORD GetUIThreadId() const override { return m_dwUIThreadId; }
  void RequestSuspend() override;
  HANDLE GetSuspendedEvent() const override { return m_hUISuspendedEvent; }
  void FinalFastExitStep() override { OnFastExit(); }

  // ---- The UI thread's message filter (UIThreadMessageFilter.cpp) ----
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The remote keypad tool's link, when the command line names the tool: its commands reach this
  // (the UI) thread.
  void StartRemoteKeypadLink();
  // The operator's hardware shutdown request (Alt+F11).
  void OnGPIOShutdownRequest();

  // ---- UI-thread services (UIThreadServices.cpp) ----
  int Run() override;
  // Timer messages never start idle processing.
  BOOL IsIdleMessage(MSG* pMsg) override;
  // The teardown the main window's close asks for: modules, information windows, filter cache.
  void OnMainWindowClose();
  // Stops and deletes the normal modules, then the persistent ones.
  void DeleteModules();
  void DeleteInformationWindows();
  // Fixed at start-up, so any thread may read them.
  std::string GetProductName() { return m_strProduct; }
  std::string GetManufacturer() { return m_strManufacturer; }
  std::string GetLegalNotice() { return m_strLegalNotice; }
  bool AllowsPopupMessages() const { return m_pCommandLine->m_bAllowPopups; }
  // The control box type is not 1 and the system type is a 2D one.
  bool Is2DSystemOnLargeDisplay() const;
  HANDLE GetPlaybackEvent() const { return m_hPlaybackEvent; }
  // The UI thread's kernel and user times and their changes since the last call, in ms; false
  // (nothing changed) when the times cannot be read. Only the system monitor calls it.
  bool GetThreadTimes(DWORD* kernelTotal, DWORD* kernelDelta, DWORD* userTotal, DWORD* userDelta);

  CKelvorCommandLineInfo& GetCommandLineInfo() { return *m_pCommandLine; }
  CModuleLists& GetModuleLists() { return m_threadedModules; }
  // Null until the persistent modules are made.
  CIOManager* GetIOManager() const { return m_pIOManager.get(); }
  // The linework reader of the current normal modules (the plan view takes its output); null
  // before they are made.
  const std::shared_ptr<CLWKReaderThread>& GetLWKReaderThread() const { return m_pLWKReaderThread; }
  // The graphical view module of the current normal modules that draws the view; null while it
  // is not made (its row left out, or before the modules are made and after they went).
  CDisplayWindow* GetRunScreenView(ERunScreenView view) const;
  CRegistry* GetRegistryObject() const { return m_pRegistry.get(); }
  int GetSettingsState() const { return m_settingsState; }
  bool IsReconfiguring() const { return m_bReconfiguring; }
  bool IsReconfigurationPending() const { return m_bReconfigurationPending; }
  bool IsShutdownRequested() const { return m_bShutdownRequested; }
  const std::string& GetRegistryKeyName() const { return m_strRegistryKey; }
  // The language package in use; empty for the built-in resources.
  const std::string& GetLanguageResource() const { return m_strLanguageResource; }

  // The build's branch stamp; the untested-build warning is shown when it names another branch.
  static bool IsUntestedBuild(const std::string& buildBranch);

  // ---- Bus messages, run-screen composition and small queries (KelvorAppMessages.cpp) ----
  // The application's handlers of the messages the main window passes on (UI thread).
  void OnConfigurationChange(const std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>>& message);
  void OnSimpleUIEvent(unsigned int event, unsigned int parameter);
  void OnOptionsChange(unsigned int change);
  // Stores the selected language and reloads the language resources; false when not stored.
  bool OnLanguageChange(const std::string& language);
  void ReloadLanguageResources();
  // The information windows and the run screen's seven screens.
  void UpdateInformationWindows();
  CRunScreenComposition& GetRunScreen();
  // The main window's display manager, or null while there is no main window; the main window
  // registers it when it has made it and null when it deletes it.
  CRunScreenDisplay* GetDisplayManager() const { return m_pDisplayManager; }
  void SetDisplayManager(CRunScreenDisplay* display) { m_pDisplayManager = display; }
  void EnableManagerMode();
  bool IsManagerMode() const { return m_bManagerMode; }
  bool IsDemonstrationMode() const { return m_bDemonstrationMode != 0; }
  // Training mode: a simulation machine with no CAN server; the CAN port is the training-mode
  // frame queue and the CAN generator worker plays the machine's GNSS receivers on it.
  bool IsTrainingMode() const;
  // Training mode: hands a training key (TrainingKeys.h) to the simulated machine; false for any
  // other key and outside training mode.
  bool TakeTrainingKey(UINT key);
  // Training mode: the simulated machine's worker; null outside training mode.
  training::CCANGeneratorWorker* GetTrainingCANGenerator() const { return m_pTrainingCANGenerator.get(); }
  // The program's beeper, for the whole life of the application object.
  CKelvorBeeper* GetBeeper() const { return m_pBeeper.get(); }
  std::string GetSoftwareVersion() const { return m_strSoftwareVersion; }
  std::string GetSoftwareVersionShown() const { return m_strSoftwareVersionShown; }

 protected:
  // Called as each start-up step begins, with the step's name.
  virtual void OnStartupStep(const char* step);
  // Ends the process (ExitProcess). When it returns (in tests), start-up returns FALSE.
  virtual void EndProcess(UINT exitCode);
  // Shows a message box on the UI thread; 1 OK, 2 Esc.
  virtual int ShowMessageBox(const std::string& title, const std::string& text, const std::string& whatToDo);
  // True when a person sees the screen and can answer a box (a presenter window shows it); a box
  // that ends the program is not shown when nobody could close it.
  virtual bool HasOperatorDisplay() const;
  // Constructs the module of a row: nullopt when its subsystem is not in this build yet (the
  // row is logged and skipped), a null pointer when construction failed.
  virtual std::optional<std::shared_ptr<CThreadedModule>> CreateModule(const SThreadedModuleRow& row,
                                                                       const SModuleArguments& arguments);
  // The I/O manager over the CAN port of the command line, initialised; the machine queries ask
  // it from then on.
  std::shared_ptr<CThreadedModule> CreateIOManager();
  // The I/O manager's port is the training frame queue (in training mode; a test's program that
  // runs without a CAN adapter also asks for it).
  virtual bool UsesTrainingCANPort() const { return IsTrainingMode(); }
  // Training mode: the CAN generator worker on the I/O manager's port.
  void CreateTrainingCANGenerator();
  // Publishes a configuration change to every subscriber.
  virtual void PublishConfigurationChange(int change, unsigned int parameter);
  virtual void PublishDeviceConfigurationChange(int change, unsigned int parameter);
  virtual std::string GetBuildBranch() const;
  // Shutdown seams: each step of the orderly shutdown and of ExitInstance is announced by name.
  virtual void OnShutdownStep(const char* step);
  // The fast exit's request reached the UI thread: signal the suspended event and stay parked
  // until the process ends.
  virtual void ParkUIThread();
  // Ends the process after ExitInstance when the shutdown asked for it.
  virtual void ExitAfterShutdown();
  // The internal-error box shown by ExitInstance after a fatal exception.
  virtual void ShowInternalErrorBox();
  // Hot-key actions whose windows and payloads belong to other subsystems.
  virtual void OpenCANTrafficViewer();
  virtual void PublishRemovableStorageEvent(LONG code);
  // Cancels the configuration menu when it is open and the top window; true when it did.
  virtual bool CancelConfigMenuIfOnTop();

  // Set by StartShutdown, which any thread may call.
  std::atomic<bool> m_bShutdownRequested{false};
  std::atomic<bool> m_bExitAfterShutdown{false};

 private:
  std::shared_ptr<CThreadedModule> CreateSystemMonitorModule();
  bool CreateModulesOfList(const SThreadedModuleRow* rows, size_t count, int kind);
  // Keeps the section view as the run screen's view of that slot.
  std::shared_ptr<CThreadedModule> CreateWebFrontEnd();
  std::shared_ptr<CThreadedModule> AddRunScreenView(ERunScreenView view, const std::shared_ptr<CSectionView>& window);
  SModuleArguments GatherModuleArguments() const;
  // Asks what to do with settings of a newer release: true when the operator chose to reset them
  // (Esc), false to shut down (OK).
  bool ShowNewerSettingsBox();
  void WipeSettings();
  // Takes a screen snap of the kind through the main window; tells the operator when it failed.
  void TakeScreenSnap(int kind);
  // The Alt hot keys; TRUE when the key is consumed.
  bool OnAltHotKey(UINT key);

  HANDLE m_hUISuspendedEvent = nullptr;
  HANDLE m_hPlaybackEvent = nullptr;
  HANDLE m_hUIThread = nullptr;  // a real handle of the UI thread, for its times
  CThreadTimesReader m_uiThreadTimes;
  std::vector<std::string> m_arguments;
  std::unique_ptr<CKelvorCommandLineInfo> m_pCommandLine;
  std::unique_ptr<CRegistry> m_pRegistry;
  std::unique_ptr<CVirtualClock> m_pVirtualClock;
  std::shared_ptr<CQM_TimeoutThread> m_pTimeoutThread;
  CModuleLists m_threadedModules;
  std::shared_ptr<CIOManager> m_pIOManager;              // also in the persistent modules while they run
  std::shared_ptr<CLWKReaderThread> m_pLWKReaderThread;  // also in the normal modules
  // The graphical views among the normal modules, by ERunScreenView; the module list owns them.
  struct SRunScreenViewModule {
    std::weak_ptr<CThreadedModule> m_pModule;
    CDisplayWindow* m_pWindow = nullptr;
  };
  std::array<SRunScreenViewModule, 6> m_runScreenViews;
  // Training mode's simulated GNSS receivers; made with the I/O manager, gone before it.
  std::unique_ptr<training::CCANGeneratorWorker> m_pTrainingCANGenerator;
  // The simulated blade's cross slope, from the worker's steps to the blade sensors' feeder.
  std::shared_ptr<training::CTrainingBladePose> m_pTrainingBladePose;
  DWORD m_dwUIThreadId = 0;
  bool m_bManagerMode = false;
  bool m_bMemTestRun = false;
  bool m_bProgramLogStarted = false;
  bool m_bSocketsStarted = false;
  // Held from the data folder's choice to the end: one copy of the program per system root.
  host::CInstanceLock m_instanceLock;
  std::string m_strSoftwareVersion;
  std::string m_strManufacturer;
  std::string m_strProduct;
  std::string m_strLegalNotice;
  std::string m_strRegistryKey;
  std::string m_strFormatVersion;
  std::string m_strLanguageResource;  // the package in use; empty for the built-in resources
  int m_bDemonstrationMode = 0;
  int m_settingsState = eSettingsNothingToReport;
  bool m_bReconfiguring = false;
  bool m_bReconfigurationPending = false;
  // The status message of a reconfiguration ("Updating"), from BeginReconfiguration until the
  // modules are made again.
  std::unique_ptr<CActionMessageWindow> m_pReconfigurationMessage;
  void ShowReconfigurationMessage(UINT textId, UINT parameter);
  // A settings restore's status: the text replaces the reconfiguration message's while it is up.
  void ShowReconfigurationStatus(const std::string& text);
  bool m_bDialogBusy = false;

  // Bus messages and run-screen composition (KelvorAppMessages.cpp).
  void CreateMessageHandlers();
  void DeleteMessageHandlers();
  std::unique_ptr<CAppMessageHandlerHost> m_pHandlerHost;
  std::unique_ptr<CAppMessageHandlers> m_pHandlers;
  std::shared_ptr<CMessageTrigger> m_pLanguageSubscriber;
  std::unique_ptr<CRunScreenComposition> m_pRunScreen;
  CRunScreenDisplay* m_pDisplayManager = nullptr;
  std::string m_strSoftwareVersionShown;

  // Shutdown and exit.
  std::atomic<bool> m_bFatalError{false};
  std::atomic<bool> m_bMessageLoopRunning{false};
  CShutdownMainWindow* m_pMainWindow = nullptr;
  // The main window's host (CKelvorMainFrameHost), made with the main window by start-up.
  std::unique_ptr<CMainFrameHost> m_pMainFrameHost;
  std::unique_ptr<CMainFrameRemoteRequests> m_pRemoteRequests;
  std::unique_ptr<CKelvorBeeper> m_pBeeper;
  std::unique_ptr<CSplashscreenDisplayer> m_pSplash;  // from start-up until it has finished
  CShutdownMessageTrigger m_shutdownTrigger{*this};
  CKelvorThreadCallbacks m_threadCallbacks{*this};
  UINT m_nShutdownEmulatorMessage = 0;
  UINT m_nApplicationManagerShutdownMessage = 0;
};

CKelvorApp* GetKelvorApp();
