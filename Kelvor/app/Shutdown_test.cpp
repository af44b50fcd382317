#include "Kelvor/app/Shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include "Kelvor/app/AppDependencies.h"
#include "Kelvor/app/CheckAvaiableMemory.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/ProductIdentity.h"
#include "Kelvor/app/RunScreenComposition.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/dialogs/service/KelvorCANViewerDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/extras/ThreadPriorityDialog.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "host/file/FileSystem.h"
#include "host/file/testing/TempRoot.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"
#include "host/mfc/Wnd.h"
#include "host/testing/Eventually.h"
#include "host/testing/InChildProcess.h"
#include "host/user/WinUser.h"
#include "settings/RegistryHelpers.h"
#include "settings/access/SettingsExport.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/testing/SettingsTestSupport.h"
#include "settings/upgrade/RegistryUpgrader.h"

namespace {

// Everything the shutdown does, in the order it happened, from every thread.
class CShutdownRecord {
 public:
  // Module threads, the fast exit's thread and the UI thread all add steps, so the lock is what
  // gives them one order.
  void Add(const std::string& step) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_steps.push_back(step);
  }
  // Returns a copy, so a caller can walk the list without the lock while other threads go on
  // adding.
  std::vector<std::string> Steps() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_steps;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_steps;
};

// A module that records when its thread ends.
class CRecordingModule : public CThreadedModule {
 public:
  CRecordingModule(HANDLE startEvent, std::string name, CShutdownRecord& record)
      : CThreadedModule(startEvent), m_strName(std::move(name)), m_record(record) {}
  // The thread runs this class's ThreadBody and uses its name and record, so it has to end here,
  // while those members still exist; the base destructor would be too late.
  ~CRecordingModule() override { EndThreadBeforeDestruction(); }
  std::string GetThreadName() const override { return m_strName; }
  DWORD GetThreadNumber() const override { return 99; }
  void ThreadBody() override {
    while (!IsStopRequested()) WaitAndProcessMessages(20);
    // Reached only after a stop request and written on the module's own thread. It therefore lands
    // between two shutdown steps only if the application waits for the thread before it goes on.
    m_record.Add("ended " + m_strName);
  }

 private:
  std::string m_strName;
  CShutdownRecord& m_record;
};

// The real application with its outward effects replaced: boxes, process end, modules and storage
// events are counted or recorded, and the test process goes on. The order of steps is still
// decided by CKelvorApp, which is what the tests look at.
class CShutdownTestApp : public CKelvorApp {
 public:
  CShutdownRecord m_record;
  std::vector<std::string> m_boxTitles;
  int m_exitsAfterShutdown = 0;
  std::atomic<DWORD> m_dwLastStepTick{0};  // the tick as the fast exit's final step began
  int m_internalErrorBoxes = 0;
  std::vector<LONG> m_storageEvents;
  // Manual reset and initially unset: once a test sets it, a wait that begins later returns at
  // once too.
  HANDLE m_hReleasePark = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ~CShutdownTestApp() override { CloseHandle(m_hReleasePark); }

 protected:
  void OnShutdownStep(const char* step) override {
    // The tick is taken at the first step and taken again at RecordLastDesign, so an earlier step
    // such as MainWindowClose does not leave its own time behind. It is atomic because the fast
    // exit reports its steps from another thread than the one that reads the tick.
    if (m_record.Steps().empty() || std::string(step) == "RecordLastDesign") m_dwLastStepTick = GetCurrentTickCount();
    m_record.Add(step);
  }
  // The stand-in window below takes the main window's place.
  void CreateMainWindow() override {}
  void EndProcess(UINT) override {}
  int ShowMessageBox(const std::string& title, const std::string&, const std::string&) override {
    m_boxTitles.push_back(title);
    return IDOK;
  }
  std::optional<std::shared_ptr<CThreadedModule>> CreateModule(const SThreadedModuleRow& row,
                                                               const SModuleArguments&) override {
    // Each row of the module table becomes a recording module named after the row's class, so a
    // test can read the names from the module lists and expect "ended" steps with the same names.
    // All of them get the start event of the application's own lists.
    return std::make_shared<CRecordingModule>(GetModuleLists().GetStartEvent(), row.m_pszClass, m_record);
  }
  void PublishConfigurationChange(int, unsigned int) override {}
  void PublishDeviceConfigurationChange(int, unsigned int) override {}
  std::string GetBuildBranch() const override { return kReleaseBranch; }
  // The step is recorded before the event is set: the exiting thread goes on as soon as it sees
  // the event, and its next step must come after "UIThreadParked". The wait then holds the UI
  // thread as parking does, but for 5 seconds at most, so a failing test cannot hang here.
  void ParkUIThread() override {
    m_record.Add("UIThreadParked");
    SetEvent(GetSuspendedEvent());
    WaitForSingleObject(m_hReleasePark, 5000);
  }
  void ExitAfterShutdown() override { ++m_exitsAfterShutdown; }
  void ShowInternalErrorBox() override { ++m_internalErrorBoxes; }
  void PublishRemovableStorageEvent(LONG code) override { m_storageEvents.push_back(code); }
};

// A window of the UI thread standing in for the main window: it closes for the shutdown as the
// main window does (the application's teardown, then its own destruction).
class CFakeMainWindow : public CShutdownMainWindow {
 public:
  explicit CFakeMainWindow(CKelvorApp& app) : m_app(app) {
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &CFakeMainWindow::WindowProc;
    windowClass.lpszClassName = "ShutdownTestMainWindow";
    RegisterClass(&windowClass);
    m_hWnd = CreateWindowEx(0, "ShutdownTestMainWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                            nullptr, nullptr, nullptr);
    // Set only after CreateWindowEx has returned, so the messages sent during creation find no
    // object and go to the default handling; WindowProc tests for that.
    SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    app.SetMainWindow(this);
    // As at the end of start-up: the application is the bottom of the window stack.
    if (!app.IsOnStack())
      CQM_WindowManager::AppendWindow(&app.GetStackEntry(), app.GetIdentity().m_pManager, eWindowKindApplication);
  }
  // The window may already be gone through the shutdown. If it is not, destroying it sends
  // WM_DESTROY, which calls into the application, so this object has to go before the application
  // does.
  ~CFakeMainWindow() override {
    if (IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  }

  HWND GetShutdownWindowHandle() const override { return m_hWnd; }
  bool IsAltCombination() const override { return m_bAltCombination; }
  void SetAltCombination(bool combination) override { m_bAltCombination = combination; }
  bool HasDisplayManager() const override { return true; }
  bool TakeScreenSnap(int kind) override {
    m_snaps.push_back(kind);
    return m_bSnapSucceeds;
  }

  HWND m_hWnd = nullptr;
  bool m_bAltCombination = false;
  bool m_bSnapSucceeds = true;
  std::vector<int> m_snaps;
  std::vector<UINT> m_closes;  // close requests that reached the window

 private:
  static LRESULT WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CFakeMainWindow*>(GetWindowLongPtr(hWnd, GWLP_USERDATA));
    // Both close requests take the same path and are told apart only in m_closes. The teardown
    // runs before DestroyWindow, whose WM_DESTROY comes back into this procedure and reports the
    // destruction; that gives the order MainWindowClose first and MainWindowDestroyed later.
    if (self && (message == kCloseForShutdownMessage || message == WM_CLOSE)) {
      self->m_closes.push_back(message);
      self->m_app.OnMainWindowClose();
      DestroyWindow(hWnd);
      return 0;
    }
    if (self && message == WM_DESTROY) self->m_app.OnMainWindowDestroyed();
    return DefWindowProc(hWnd, message, wParam, lParam);
  }

  CKelvorApp& m_app;
};

// Information windows that record their deletion.
class CRecordingWindows : public CInformationWindowSet {
 public:
  explicit CRecordingWindows(CShutdownRecord& record) : m_record(record) {}
  void CreateDisplayLineSet() override {}
  void CreateInformationWindow(int) override {}
  // Deletions are written down by window number, since the order in which the windows go is part
  // of what the test compares.
  void DeleteInformationWindow(int window) override { m_record.Add("delete window " + std::to_string(window)); }
  void DeleteDisplayLineSet() override { m_record.Add("delete line set"); }
  void ReloadLines(int) override {}
  int GetLineCount(int) const override { return 0; }
  bool HasView(ERunScreenView) const override { return false; }
  void RefreshDisplayLines() override {}
  void PassConfigurationChangeToDisplayLines(const std::shared_ptr<const CConfigurationChangeMessage>&) override {}
  void PassConfigurationChange(int, unsigned int) override {}

 private:
  CShutdownRecord& m_record;
};

bool Contains(const std::vector<std::string>& steps, const std::string& step) {
  return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// Dispatches what is queued for this thread now, through the application's filter.
void PumpQueued() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is taken off the queue and not posted again; the rest of the queue stays
    // for the caller.
    if (msg.message == WM_QUIT) break;
    // A message the filter consumes is not dispatched, just as in the application's own loop.
    if (!host::PreTranslateChain(&msg)) DispatchMessage(&msg);
  }
}

// Waits (real time, generously) until a message for this thread is queued.
bool WaitForQueuedMessage() { return MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT) == WAIT_OBJECT_0; }

// A post to a thread that has no message queue yet is refused, as on Windows: a test whose thread
// waits for a message posted by another thread makes its queue first.
void MakeMessageQueue() {
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

class ShutdownTest : public CAppTestEnvironment<CShutdownTestApp> {
 protected:
  // The fake window holds a reference to the application and calls it when destroyed, so it goes
  // first.
  void BeforeExit() override { m_window.reset(); }

  // The window is made after the start-up because the test application's CreateMainWindow does
  // nothing. A failed ASSERT leaves only this helper, with m_window still empty.
  void StartUp(std::vector<std::string> arguments = {"-nosplash", "-politeui"}) {
    m_app->SetArguments(std::move(arguments));
    ASSERT_TRUE(m_app->DoInitInstance());
    m_window = std::make_unique<CFakeMainWindow>(*m_app);
  }

  // Has to be asked before the shutdown, which empties the module lists.
  std::vector<std::string> ModuleNamesOf(int kind) const {
    std::vector<std::string> names;
    for (const auto& module : m_app->GetModuleLists().GetModules(kind)) names.push_back(module->GetThreadName());
    return names;
  }

  std::unique_ptr<CFakeMainWindow> m_window;
};

// ---- The orderly shutdown ------------------------------------------------------------------------

TEST_F(ShutdownTest, ACShutdownFromAWorkerThreadShutsDownInOrder) {
  // The factory is needed only while the start-up creates the windows. It is withdrawn right
  // after, as the lambda holds this test's pointer and must not stay installed for later tests.
  SetInformationWindowFactory([this] { return std::make_unique<CRecordingWindows>(m_app->m_record); });
  StartUp({"-nosplash", "-politeui", "-glindor=1f"});
  SetInformationWindowFactory(nullptr);
  ASSERT_NE(GetMachine(), nullptr);
  ASSERT_NE(m_app->GetCommandLineInfo().m_pGlindor, nullptr);
  const std::vector<std::string> normal = ModuleNamesOf(CModuleLists::kNormalModules);
  const std::vector<std::string> persistent = ModuleNamesOf(CModuleLists::kPersistentModules);
  ASSERT_FALSE(normal.empty());
  ASSERT_FALSE(persistent.empty());

  // The trigger receives the message on the publishing thread, so once the worker is joined the
  // trace line is written and the shutdown is in progress. The close itself waits for the message
  // loop.
  std::thread worker([] { (new CMessage<CShutdown>(nullptr))->Publish(); });
  worker.join();
  EXPECT_TRUE(m_trace->Contains("CShutdown received()... Starting shutdown procedure"));
  EXPECT_TRUE(m_app->IsShutdownInProgress());

  // The message loop takes the close request, the window closes, the loop ends in ExitInstance.
  EXPECT_EQ(m_app->Run(), 0);
  EXPECT_EQ(m_window->m_closes, std::vector<UINT>{kCloseForShutdownMessage});

  const std::vector<std::string> steps = m_app->m_record.Steps();
  // The module names come from the lists as they were before the shutdown, so the expectation
  // follows the module table. Each group's threads must have ended before the next step: the
  // normal modules before StopPersistentModules, the persistent ones before any window is deleted.
  std::vector<std::string> expected = {"MainWindowClose", "StopNormalModules"};
  for (const std::string& name : normal) expected.push_back("ended " + name);
  expected.push_back("StopPersistentModules");
  for (const std::string& name : persistent) expected.push_back("ended " + name);
  // Window 3 goes last, after the line set; the other windows go before it.
  for (const char* step : {"DeleteInformationWindows", "delete window 5", "delete window 6", "delete window 0",
                           "delete window 1", "delete window 2", "delete window 4", "delete line set",
                           "delete window 3", "MainWindowDestroyed", "CancelSubscriptions", "RecordLastDesign",
                           "BackupSettings", "DeleteMessageStores", "ReleaseResources", "StopProgramLog",
                           "StopVirtualClock", "StopTimeoutThread"})
    expected.push_back(step);
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(m_trace->Contains("Allocator info:\r\n"));
  EXPECT_EQ(GetMachine(), nullptr);
  EXPECT_EQ(m_app->GetCommandLineInfo().m_pGlindor, nullptr) << "the remote keypad link is released";
  EXPECT_EQ(m_app->m_exitsAfterShutdown, 0);
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kNormalModules).empty());
  EXPECT_TRUE(m_app->GetModuleLists().GetModules(CModuleLists::kPersistentModules).empty());
  // The settings backup was written on the way out.
  EXPECT_NE(GetFileAttributes((GetPersistFolder() + "\\Settings.xml").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A modal window standing on the window stack over the application.
class CStackedDialog : public CQM_WindowManager {
 public:
  // The window is created before it goes on the stack and leaves the stack before it is destroyed,
  // so the stack never names a window that does not exist. For its lifetime it is the top window.
  CStackedDialog() : CQM_WindowManager(eWindowKindPropertySheet) {
    m_window.CreateEx(0, nullptr, "Dialog", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0);
    BeginModal();
  }
  ~CStackedDialog() override {
    EndModal();
    m_window.DestroyWindow();
  }
  CWnd* GetWindow() override { return &m_window; }
  void OnTopOfStackChanged(bool) override {}
  CWnd m_window;
};

TEST_F(ShutdownTest, TheCloseRequestGoesToTheTopWindowAndOnlyThenToTheMainWindow) {
  StartUp();
  MSG msg;
  {
    CStackedDialog dialog;
    // Asked on another thread, the UI thread posts the request itself: it alone reads the stack.
    std::thread([this] { m_app->StartShutdown(false); }).join();
    // The worker's request arrives as a message to the thread and to no window, hence the null
    // window handle below. The test takes it off the queue and passes it to the filter by hand,
    // and only then is the close posted to the dialog.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, kPostShutdownMessage, kPostShutdownMessage, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_TRUE(m_app->PreTranslateMessage(&msg));
    EXPECT_TRUE(
        PeekMessage(&msg, dialog.m_window.m_hWnd, kCloseForShutdownMessage, kCloseForShutdownMessage, PM_REMOVE));
    // Neither form of the close may reach the main window while the dialog stands above it; this
    // dialog never passes the request on, so anything found here would have been posted directly.
    EXPECT_FALSE(PeekMessage(&msg, m_window->m_hWnd, kCloseForShutdownMessage, kCloseForShutdownMessage, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, m_window->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  }

  // With nothing on the stack the main window is sent the plain close.
  CQM_WindowManager::RemoveWindow(&m_app->GetStackEntry());
  EXPECT_TRUE(m_app->StartShutdown(false));
  EXPECT_TRUE(m_trace->Contains("Kelvor has no foreground window! Shutting down via old method"));
  EXPECT_TRUE(PeekMessage(&msg, m_window->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(ShutdownTest, ARequestBeforeTheMainWindowIsRecordedAndHonouredWhenTheLoopRuns) {
  // StartUp is not called, so there is neither a window nor a stack entry. The call returns false,
  // yet the request is remembered.
  EXPECT_FALSE(m_app->StartShutdown(false)) << "nothing to post to";
  EXPECT_TRUE(m_trace->Contains("Cannot shutdown immediately - will wait until main window is created."));
  EXPECT_TRUE(m_app->IsShutdownRequested());
  // Nothing of the shutdown was posted during start-up. (Only its messages: a worker of an earlier
  // test on a busy machine may still have posted to this thread.)
  MSG msg;
  for (const UINT message : {kPostShutdownMessage, kCloseForShutdownMessage, UINT(WM_CLOSE), UINT(WM_QUIT)})
    EXPECT_FALSE(PeekMessage(&msg, nullptr, message, message, PM_NOREMOVE)) << "message " << message;
  // Without a main window the message loop ends at once and ExitInstance runs.
  EXPECT_EQ(m_app->Run(), 0);
  EXPECT_TRUE(Contains(m_app->m_record.Steps(), "CancelSubscriptions"));
}

TEST_F(ShutdownTest, ExitInstanceAfterAFatalErrorOrAnExitRequest) {
  struct SCase {
    bool m_bFatal;
    bool m_bExit;
  };
  for (const SCase c : {SCase{false, true}, SCase{true, false}}) {
    SCOPED_TRACE(c.m_bFatal ? "fatal error" : "exit after shutdown");
    // The flag is kept outside the application object, so the first round's shutdown would still
    // count as started in the second.
    SetShutdownStarted(false);
    // Destroyed on a line of its own: assigning the new application directly would build it while
    // the old one still existed.
    m_app.reset();
    m_app = std::make_unique<CShutdownTestApp>();
    StartUp();
    // Marked before the shutdown begins, so the whole exit runs with the error known.
    if (c.m_bFatal) m_app->MarkFatalError();
    m_app->StartShutdown(c.m_bExit);
    EXPECT_EQ(m_app->Run(), 0);
    const std::vector<std::string> steps = m_app->m_record.Steps();
    // A fatal error leaves the design bookkeeping alone and tells the operator.
    EXPECT_EQ(Contains(steps, "RecordLastDesign"), !c.m_bFatal);
    EXPECT_TRUE(Contains(steps, "BackupSettings"));
    EXPECT_EQ(m_app->m_internalErrorBoxes, c.m_bFatal ? 1 : 0);
    EXPECT_EQ(m_app->m_exitsAfterShutdown, c.m_bExit ? 1 : 0);
    // The next round destroys the application, which this window still refers to.
    m_window.reset();
  }
}

TEST(ShutdownReceivers, AnApplicationGoneWithoutItsExitLeavesNoReceiverBehind) {
  {
    // No start-up and no ExitInstance: leaving the block destroys the callbacks, then the trigger,
    // then the application, and the first two must withdraw themselves while the application they
    // refer to still exists.
    CKelvorApp app;
    CShutdownMessageTrigger trigger(app);
    trigger.Subscribe();
    CKelvorThreadCallbacks callbacks(app);
    SetThreadCallbacks(&callbacks);
    {
      // The subscriber list belongs to the message type and is shared by all threads, so it is
      // read under the type's lock. The inner block releases the lock before the trigger
      // unsubscribes.
      std::lock_guard<CCriticalSection> guard(CMessage<CShutdown>::GetTypeLock());
      ASSERT_TRUE(GetSubscriberList<CShutdown>()->Contains(&trigger));
    }
  }
  EXPECT_EQ(GetThreadCallbacks(), nullptr);
  // A shutdown published now reaches nobody that is gone.
  std::lock_guard<CCriticalSection> guard(CMessage<CShutdown>::GetTypeLock());
  EXPECT_EQ(GetSubscriberList<CShutdown>()->GetSubscriberCount(), 0);
}

TEST_F(ShutdownTest, AFailingModuleThreadStartsTheShutdown) {
  StartUp();
  CThreadCallbacks* callbacks = GetThreadCallbacks();
  ASSERT_NE(callbacks, nullptr);
  // Same order as in a dying module thread: the failure flag first, then the request, so the
  // shutdown finds the flag set. As this is not the UI thread, the request arrives as
  // kPostShutdownMessage.
  std::thread([callbacks] {
    callbacks->NotifyFatalException();
    callbacks->RequestShutdown(false);
  }).join();
  EXPECT_TRUE(CThreadCallbacks::HasFatalExceptionOccurred());
  MSG msg;
  // The UI thread takes the request and posts the close to the top window.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, kPostShutdownMessage, kPostShutdownMessage, PM_REMOVE));
  EXPECT_TRUE(m_app->PreTranslateMessage(&msg));
  EXPECT_TRUE(PeekMessage(&msg, m_window->m_hWnd, kCloseForShutdownMessage, kCloseForShutdownMessage, PM_NOREMOVE));
  // Called directly, without the loop, because the test is about what the exit clears away:
  // afterwards no callbacks object is installed.
  m_app->ExitInstance();
  EXPECT_EQ(GetThreadCallbacks(), nullptr);
}

TEST_F(ShutdownTest, TheMemoryTestsThreadEndsWithTheProgram) {
  StartUp();
  // Fixed figures, so that the started thread touches no real memory figures.
  class CIdlePlatform : public CMemoryCheckThread::CPlatform {
    bool ReadMemory(CMemoryCheckThread::SMemoryFigures* figures) override {
      *figures = {};
      return true;
    }
  };
  CCheckAvaiableMemory::SServices services = CCheckAvaiableMemory::DefaultServices();
  // Replaces only how the thread is made; the other services stay at their defaults. The thread is
  // started here, so it is already running when the dialog's constructor returns.
  services.m_makeThread = [] {
    auto thread = std::make_shared<CMemoryCheckThread>(nullptr, std::make_unique<CIdlePlatform>(), 0);
    thread->Start();
    return thread;
  };
  const CCheckAvaiableMemory::SServices previous = CCheckAvaiableMemory::SetServices(services);
  // The test's own reference keeps the thread object and its handle usable after ExitInstance has
  // dropped the dialog class's reference.
  std::shared_ptr<CMemoryCheckThread> thread;
  {
    CCheckAvaiableMemory dialog(nullptr);  // the first memory test makes the thread
    thread = CCheckAvaiableMemory::GetMemoryCheckThread();
  }
  ASSERT_TRUE(thread);
  // A wait of 0 ms only looks: WAIT_TIMEOUT means the thread still runs. After ExitInstance the
  // same look must give WAIT_OBJECT_0, with no time allowed, so the exit itself has to wait for
  // the thread.
  EXPECT_EQ(WaitForSingleObject(thread->GetThreadHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the thread outlives the dialog";
  m_app->ExitInstance();
  EXPECT_EQ(CCheckAvaiableMemory::GetMemoryCheckThread(), nullptr);
  EXPECT_EQ(WaitForSingleObject(thread->GetThreadHandle(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  // The services are shared by all dialogs of this class, so the earlier ones go back.
  CCheckAvaiableMemory::SetServices(previous);
}

TEST_F(ShutdownTest, TheTerminationSignalStartsTheOrderlyShutdown) {
  // The termination request stays set for the life of the process.
  host::testing::ExpectPassesInChildProcess([this] {
    StartUp();
    {
      // The watcher answers on a thread of its own, so the shutdown state is polled instead of
      // being checked straight after the signal. It logs before it calls StartShutdown, so the
      // trace line is there once the shutdown is in progress.
      CTerminationWatcher watcher(*m_app);
      ASSERT_EQ(std::raise(SIGTERM), 0);
      // The watcher's thread takes the request (real time, generously).
      host::testing::Eventually([&] { return m_app->IsShutdownInProgress(); }, 5000);
    }
    EXPECT_TRUE(m_trace->Contains("Termination request received()... Starting shutdown procedure"));
    // The request came from another thread, so the loop first takes the post request through the
    // filter and then the close for the window.
    EXPECT_EQ(m_app->Run(), 0);
    EXPECT_EQ(m_window->m_closes, std::vector<UINT>{kCloseForShutdownMessage});
    EXPECT_TRUE(Contains(m_app->m_record.Steps(), "StopTimeoutThread"));
  });
}

TEST_F(ShutdownTest, ABoxAskedForDuringTheShutdownGivesNoAnswer) {
  EXPECT_EQ(kNoAnswer, 3);
  // No main window exists in this test; the request alone is enough to keep boxes from being
  // shown.
  m_app->StartShutdown(false);
  // No box is made, and the result is no button the operator could have pressed.
  EXPECT_EQ(ShowMessageBoxStrings("Title", "Text", "Press OK to continue."), kNoAnswer);
  EXPECT_EQ(ShowMessageBox(20191, 20190, 20509), kNoAnswer);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

// ---- The fast exit ---------------------------------------------------------------------------------

struct SFastExitOutcome {
  int m_nExits = 0;
  DWORD m_dwExitTick = 0;
};

// The actions are plain function pointers and cannot capture, so the outcome travels as their
// context pointer and has to outlive the run. The exit action only notes the tick and counts,
// which means that RunFastSystemShutdown returns to its caller here.
FastExitActions RecordingActions(SFastExitOutcome* outcome) {
  return FastExitActions{[](const std::string&, const std::string&, void*) -> BOOL { return FALSE; },
                         [](UINT, void* context) {
                           auto* record = static_cast<SFastExitOutcome*>(context);
                           record->m_dwExitTick = GetCurrentTickCount();
                           ++record->m_nExits;
                         },
                         outcome};
}

TEST_F(ShutdownTest, TheFastExitParksTheUIThreadAndSavesTheSettingsAtOnce) {
  // Program time stands still unless the test advances it, and this test never does. Any limit
  // that had to run out would never end, and a tick difference of 0 shows that none was needed.
  CDrivenTickClock clock;
  RegisterUIThreadInterface(m_app.get());
  const DWORD start = clock.Now();
  SFastExitOutcome outcome;
  MakeMessageQueue();
  // The fast exit runs on a worker because it waits for the UI thread, which is this one.
  std::thread exiting([&outcome, this] {
    RunFastSystemShutdown(false, RecordingActions(&outcome));
    // The exit action came back instead of ending the process, so the test itself gives up the
    // module set's lock, on the thread that ran the exit.
    CThreadedModule::UnlockModuleSet();
    // Lets go of the UI thread, which is still held inside ParkUIThread.
    SetEvent(m_app->m_hReleasePark);
  });
  // The UI thread gets the suspend request through its filter and parks.
  ASSERT_TRUE(WaitForQueuedMessage());
  // Does not return before the worker has finished its exit and set the release event, or the 5
  // seconds of the park have passed, since the filter parks this thread while it handles the
  // request.
  PumpQueued();
  exiting.join();
  RegisterUIThreadInterface(nullptr);

  EXPECT_EQ(outcome.m_nExits, 1);
  EXPECT_EQ(outcome.m_dwExitTick - start, 0u);  // no time limit had to run out
  const std::vector<std::string> steps = m_app->m_record.Steps();
  // None of the orderly steps appears: no module is stopped and no window closed, only the last
  // design and the settings are dealt with.
  EXPECT_EQ(steps, (std::vector<std::string>{"UIThreadParked", "RecordLastDesign", "BackupSettings"}));
}

TEST_F(ShutdownTest, TheFastExitGivesAnUnansweringUIThreadItsLimitAndNoMore) {
  CDrivenTickClock clock;
  RegisterUIThreadInterface(m_app.get());
  const DWORD start = clock.Now();
  SFastExitOutcome outcome;
  MakeMessageQueue();
  // Tells the loop below that the exit has finished, so the clock is advanced no longer than
  // needed.
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread exiting([&outcome, done] {
    RunFastSystemShutdown(false, RecordingActions(&outcome));
    CThreadedModule::UnlockModuleSet();
    SetEvent(done);
  });
  // The suspend request is here (posted as the wait begins), but this thread never takes it; the
  // program tick moves on in 50 ms steps, each given real time for the exit to go on.
  ASSERT_TRUE(WaitForQueuedMessage());
  while (WaitForSingleObject(done, 20) == WAIT_TIMEOUT) clock.Advance(50);
  exiting.join();
  CloseHandle(done);
  RegisterUIThreadInterface(nullptr);

  EXPECT_EQ(outcome.m_nExits, 1);
  // It gave up on the UI thread after its suspend limit (400 ms), not before and not much later.
  const DWORD waited = m_app->m_dwLastStepTick - start;
  // Eight steps of 50 ms make up the 400 ms limit. The room up to 1000 ms is for steps the clock
  // takes before the exiting thread gets its turn.
  EXPECT_GE(waited, 400u);
  EXPECT_LT(waited, 1000u);
  EXPECT_TRUE(m_trace->Contains("UI Thread failed to suspend in time."));
  // The settings are saved all the same.
  EXPECT_TRUE(Contains(m_app->m_record.Steps(), "BackupSettings"));
  // Proves that this thread never took the request, so the exit really went on without it.
  EXPECT_FALSE(Contains(m_app->m_record.Steps(), "UIThreadParked"));
}

// ---- The UI thread's message filter ----------------------------------------------------------------

MSG KeyMessage(UINT message, WPARAM key, bool repeat = false) {
  MSG msg{};
  msg.message = message;
  msg.wParam = key;
  // The low bits hold a repeat count of 1. Bit 30 says that the key was already down before this
  // message, which marks an automatic repeat.
  msg.lParam = 1 | (repeat ? (1 << 30) : 0);
  return msg;
}

void HoldAlt(bool held) {
  BYTE state[256] = {};
  // Reads the whole table first and changes only Alt, so the other keys keep their state. The high
  // bit, 0x80, means held. The state stays with the thread, so a test that holds Alt has to
  // release it again.
  GetKeyboardState(state);
  state[VK_MENU] = held ? 0x80 : 0;
  SetKeyboardState(state);
}

TEST_F(ShutdownTest, KeyRepeatsAreSwallowedExceptForTheArrowsAndEveryKeyCountsAsActivity) {
  CPublishedMessages<CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>> activity;
  struct SCase {
    UINT m_nMessage;
    WPARAM m_nKey;
    bool m_bRepeat;
    BOOL m_bConsumed;
  };
  // F3 passes when first pressed and is consumed when repeated, with and without Alt's message
  // form. The arrow keys pass even when repeated, and a key release passes as well.
  const SCase cases[] = {
      {WM_KEYDOWN, VK_F3, false, FALSE}, {WM_KEYDOWN, VK_F3, true, TRUE},    {WM_SYSKEYDOWN, VK_F3, true, TRUE},
      {WM_KEYDOWN, VK_UP, true, FALSE},  {WM_KEYDOWN, VK_RIGHT, true, FALSE}, {WM_KEYUP, VK_F3, false, FALSE},
  };
  for (const SCase& c : cases) {
    MSG msg = KeyMessage(c.m_nMessage, c.m_nKey, c.m_bRepeat);
    EXPECT_EQ(m_app->PreTranslateMessage(&msg), c.m_bConsumed) << c.m_nKey << " repeat " << c.m_bRepeat;
  }
  // Six cases, six notices: a consumed repeat still counts as operator activity. The mouse move
  // below adds none.
  EXPECT_EQ(activity.Count(), std::size(cases));
  MSG mouse{};
  mouse.message = WM_MOUSEMOVE;
  m_app->PreTranslateMessage(&mouse);
  EXPECT_EQ(activity.Count(), std::size(cases));
}

TEST_F(ShutdownTest, AltHotKeysSnapTheScreenAndStartTheShutdown) {
  CFakeMainWindow window(*m_app);
  HoldAlt(true);
  MSG s = KeyMessage(WM_SYSKEYDOWN, 'S');
  EXPECT_FALSE(m_app->PreTranslateMessage(&s));  // goes on to the main window
  EXPECT_TRUE(window.m_bAltCombination);
  MSG g = KeyMessage(WM_SYSKEYDOWN, 'G');
  // Cleared so that the check after G shows G's own effect and not what S left behind.
  window.m_bAltCombination = false;
  EXPECT_TRUE(m_app->PreTranslateMessage(&g));
  EXPECT_TRUE(window.m_bAltCombination) << "a consumed hot key: releasing Alt opens no menu";
  // S took an automatic snap, kind 1, and G a manual one, kind 0. S went on to the window while G
  // was consumed, so taking a snap does not by itself decide whether a key is consumed.
  EXPECT_EQ(window.m_snaps, (std::vector<int>{1, 0}));
  EXPECT_TRUE(m_app->m_boxTitles.empty());

  // From here on the window reports failure. B asks for a snap of the screen only, kind 3, and the
  // failure must show in exactly one box.
  window.m_bSnapSucceeds = false;
  MSG b = KeyMessage(WM_SYSKEYDOWN, 'B');
  EXPECT_TRUE(m_app->PreTranslateMessage(&b));
  EXPECT_EQ(window.m_snaps.back(), 3);
  EXPECT_EQ(m_app->m_boxTitles, std::vector<std::string>{LoadResourceString(20191)});

  // The storage events of control box type 1.
  MSG x = KeyMessage(WM_SYSKEYDOWN, 'X');
  MSG v = KeyMessage(WM_SYSKEYDOWN, 'V');
  EXPECT_TRUE(m_app->PreTranslateMessage(&x));
  EXPECT_TRUE(m_app->PreTranslateMessage(&v));
  EXPECT_EQ(m_app->m_storageEvents, (std::vector<LONG>{3, 2}));

  // Without Alt held the letters are plain keys.
  HoldAlt(false);
  MSG plain = KeyMessage(WM_SYSKEYDOWN, 'G');
  // The message is still WM_SYSKEYDOWN, so the filter must go by the keyboard state and not by the
  // message. The number of snaps stays at three: S, G and B.
  EXPECT_FALSE(m_app->PreTranslateMessage(&plain));
  EXPECT_EQ(window.m_snaps.size(), 3u);

  HoldAlt(true);
  MSG f11 = KeyMessage(WM_SYSKEYDOWN, VK_F11);
  EXPECT_TRUE(m_app->PreTranslateMessage(&f11));
  HoldAlt(false);
  EXPECT_TRUE(m_trace->Contains("GPIO Shutdown Request received."));
  EXPECT_TRUE(m_app->IsShutdownInProgress());
  MSG msg;
  // The key came in on the UI thread, so the close is posted to the window at once, without the
  // detour through kPostShutdownMessage.
  EXPECT_TRUE(PeekMessage(&msg, window.m_hWnd, kCloseForShutdownMessage, kCloseForShutdownMessage, PM_REMOVE));
}

// Alt with the key opens the dialog modally (Esc closes it again) and the key is consumed.
template <class TDialog>
bool AltKeyOpensModally(CKelvorApp& app, WPARAM key) {
  using ui::testing::CModalScript;
  bool opened = false;
  // The script has to be in place before the key is sent: PreTranslateMessage runs the modal
  // dialog and returns only when it is closed. The script waits until a page of the wanted type is
  // in front, notes it and presses Esc.
  CModalScript script({{"the dialog", [] { return CModalScript::FrontPage<TDialog>() != nullptr; },
                        [&opened] {
                          opened = true;
                          CModalScript::Key(VK_ESCAPE);
                        }}});
  HoldAlt(true);
  MSG msg = KeyMessage(WM_SYSKEYDOWN, key);
  const bool consumed = app.PreTranslateMessage(&msg);
  HoldAlt(false);
  // All three have to hold: a key that is consumed without opening the dialog, or one that opens a
  // different dialog, counts as a failure.
  return consumed && opened && script.IsDone();
}

TEST_F(ShutdownTest, AltHOpensTheThreadPriorityDialog) {
  // Made directly, without StartUp; its constructor gives the application a main window and puts
  // it on the window stack.
  CFakeMainWindow window(*m_app);
  design::testing::CProgramResources resources;
  EXPECT_TRUE(AltKeyOpensModally<extras::CThreadPriorityDialog>(*m_app, 'H'));
}

// Records the controls-inhibit requests; answers nothing else.
class CInhibitRecorder : public CMachineDeviceServices {
 public:
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int) override { return nullptr; }
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>*) override {}
  unsigned int GetControlsState(int) override { return 0; }
  bool IsControlsEngaged() override { return false; }
  // Keeps mask and direction in the order of the calls; the third argument is dropped.
  void SetControlsInhibitFlags(unsigned int mask, bool set, int) override { m_requests.emplace_back(mask, set); }
  void ReportDeviceStatusToControls(int) override {}
  void SelectControlMode(int, unsigned int, const std::vector<BYTE>&) override {}
  void ResumeNormalControl() override {}
  std::vector<std::pair<unsigned int, bool>> m_requests;
};

TEST_F(ShutdownTest, AltHotKeysSetAndClearTheControlsInhibitMasksAndPublishTheirEvents) {
  auto inhibit = std::make_shared<CInhibitRecorder>();
  // The test keeps its own reference, so the requests can still be read after the services have
  // been withdrawn below.
  SetMachineDeviceServices(inhibit);
  CPublishedMessages<CSimpleMessage<ESimpleUIEvent, unsigned int>> events;
  struct SCase {
    char m_key;
    unsigned int m_nMask;
    bool m_bSet;
  };
  // Each mask has one key that sets it and one that clears it. Mask 5 is 4 and 1 together, so A
  // and M do in one request what Q with W, and J with K, do in two; mask 2 is reached only by L
  // and P.
  const SCase cases[] = {{'A', 5, true}, {'M', 5, false}, {'Q', 4, true}, {'J', 4, false},
                         {'W', 1, true}, {'K', 1, false}, {'L', 2, true}, {'P', 2, false}};
  HoldAlt(true);
  for (const SCase& c : cases) {
    MSG key = KeyMessage(WM_SYSKEYDOWN, static_cast<WPARAM>(c.m_key));
    EXPECT_TRUE(m_app->PreTranslateMessage(&key)) << c.m_key;
  }
  MSG i = KeyMessage(WM_SYSKEYDOWN, 'I');
  MSG d = KeyMessage(WM_SYSKEYDOWN, 'D');
  EXPECT_TRUE(m_app->PreTranslateMessage(&i));
  EXPECT_TRUE(m_app->PreTranslateMessage(&d));
  HoldAlt(false);
  SetMachineDeviceServices(nullptr);

  std::vector<std::pair<unsigned int, bool>> expected;
  for (const SCase& c : cases) expected.emplace_back(c.m_nMask, c.m_bSet);
  EXPECT_EQ(inhibit->m_requests, expected);
  EXPECT_EQ(EventsAndParams(events), (std::vector<std::pair<unsigned int, unsigned int>>{{148, 5}, {149, 5}}));
}

TEST_F(ShutdownTest, TheRegisteredShutdownMessagesStartTheShutdown) {
  CFakeMainWindow window(*m_app);
  for (const char* name : {kShutdownEmulatorMessageName, kApplicationManagerShutdownMessageName}) {
    // The first name leaves the shutdown in progress; without the reset the second round's check
    // would pass whatever the filter did.
    SetShutdownStarted(false);
    MSG request{};
    // Windows gives the same number for the same registered name, so this number matches the one
    // the application got for it.
    request.message = RegisterWindowMessage(name);
    EXPECT_TRUE(m_app->PreTranslateMessage(&request));
    EXPECT_TRUE(m_app->IsShutdownInProgress());
    MSG msg;
    // Taken off the queue, so the second round cannot find the first round's close.
    EXPECT_TRUE(PeekMessage(&msg, window.m_hWnd, kCloseForShutdownMessage, kCloseForShutdownMessage, PM_REMOVE));
  }
  EXPECT_TRUE(m_trace->Contains("Shutdowm emulator message received()... Starting shutdown procedure"));
  EXPECT_TRUE(m_trace->Contains(
      "Shutdowm message received from Bevlo Application Manager()... Starting shutdown procedure"));
}

TEST_F(ShutdownTest, TimerMessagesNeverStartIdleProcessing) {
  MSG timer{};
  timer.message = WM_TIMER;
  // Timers keep arriving by themselves; if they counted, idle work would start again with each
  // tick. An ordinary key does count.
  EXPECT_FALSE(m_app->IsIdleMessage(&timer));
  MSG key = KeyMessage(WM_KEYDOWN, VK_F1);
  EXPECT_TRUE(m_app->IsIdleMessage(&key));
}

}  // namespace

namespace {

TEST_F(ShutdownTest, AltEnterOpensTheCANViewerAndTheStorageKeysFollowTheControlBox) {
  CFakeMainWindow window(*m_app);
  design::testing::CProgramResources resources;
  // The dialog is opened and closed again before the storage keys are tried, so they do not arrive
  // while it is modal.
  EXPECT_TRUE(AltKeyOpensModally<service::CKelvorCANViewerDialog>(*m_app, VK_RETURN));

  HoldAlt(true);
  // The door and power-manager events go on to the window.
  for (char key : {'F', 'E'}) {
    MSG msg = KeyMessage(WM_SYSKEYDOWN, static_cast<WPARAM>(key));
    EXPECT_FALSE(m_app->PreTranslateMessage(&msg)) << key;
  }

  SetControlBoxType(3);
  MSG x = KeyMessage(WM_SYSKEYDOWN, 'X');
  MSG v = KeyMessage(WM_SYSKEYDOWN, 'V');
  EXPECT_TRUE(m_app->PreTranslateMessage(&x));
  EXPECT_TRUE(m_app->PreTranslateMessage(&v));
  HoldAlt(false);
  // For this control box type X gives 1 and V gives 0, where the earlier hot-key test gets 3 and 2
  // from the same two keys.
  EXPECT_EQ(m_app->m_storageEvents, (std::vector<LONG>{1, 0}));
}

}  // namespace
