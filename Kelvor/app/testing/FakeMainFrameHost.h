/*
 * Calls from the main window end up as text in one of the host's two lists, m_calls or m_display,
 * or are answered from public fields that a test sets beforehand. CFakeMainFrameHost builds the
 * smaller doubles when the window asks for them and passes on their ownership. The display,
 * monitor and saver point back into the host, so the host must outlive them, while its own raw
 * pointers to the display and flashing windows hold only as long as the window keeps those
 * objects. Nothing here runs by itself: Fire only posts a timer message, which PumpUI then
 * delivers, and the bus recorders fill their lists when their queues are processed.
 */
#pragma once
// Test doubles for the main window: an application host that records what the window asks of it,
// a run screen, flashing windows and a device monitor that record their calls, window timers that
// the test fires by hand, and a recorder of bus messages published by the window.

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/MainFrame.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/mfc/Wnd.h"
#include "host/user/UserHost.h"

namespace mainframe_testing {

// A call as text, e.g. "TakeKeyDown 112"; the tests compare lists of them.
using CCalls = std::vector<std::string>;

// Matches the whole entry, arguments included: "TakeKeyDown 112" is found, "TakeKeyDown" alone is
// not.
inline bool Has(const CCalls& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}
// Same whole-entry match as Has. The cast turns the signed result of std::count into the unsigned
// type that container sizes have.
inline size_t CountOf(const CCalls& calls, const std::string& call) {
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

// Writes to the list it is given, which the host makes its m_display, apart from the application's
// calls. The order between a display call and an application call can therefore not be read from
// the lists.
class CFakeDisplay : public CMainFrameDisplay {
 public:
  explicit CFakeDisplay(CCalls* log) : m_log(log) {}
  using CMainFrameDisplay::ProcessMessage;

  // Claims F1 to F6 only, key codes 112 to 117. Another key, such as F7 (118), is refused and
  // leaves no entry, so a test recognises a refused key by the false result and the unchanged
  // list.
  bool TakeKeyDown(UINT key) override {
    if (key >= VK_F1 && key <= VK_F6) {
      m_log->push_back("TakeKeyDown " + std::to_string(key));
      return true;
    }
    return false;
  }
  // The range must stay the same as in TakeKeyDown, so that a key claimed when pressed is also
  // claimed when released.
  bool TakeKeyUp(UINT key) override {
    if (key >= VK_F1 && key <= VK_F6) {
      m_log->push_back("TakeKeyUp " + std::to_string(key));
      return true;
    }
    return false;
  }
  bool IsArrowMode() const override { return m_bArrowMode; }
  void NextWindow() override { m_log->push_back("NextWindow"); }
  void CloseOpenPopup() override { m_log->push_back("CloseOpenPopup"); }
  // Pointer presses have no range check and their own wording, so a test can tell "PointerDown
  // 112" from the keyboard's "TakeKeyDown 112".
  void SoftKeyPressedByPointer(UINT key) override { m_log->push_back("PointerDown " + std::to_string(key)); }
  void SoftKeyReleasedByPointer(UINT key) override { m_log->push_back("PointerUp " + std::to_string(key)); }
  bool TakeScreenSnap(int kind) override {
    m_log->push_back("TakeScreenSnap " + std::to_string(kind));
    return true;
  }
  bool SaveScreenImage(const std::string& folder, const std::string& name) override {
    // The hook runs before the entry is written, so it sees the state in the middle of a save: the
    // list does not yet contain this SaveScreenImage.
    if (m_pfnOnSave) m_pfnOnSave();
    m_log->push_back("SaveScreenImage " + folder + " " + name);
    return true;
  }
  void PeriodicUpdate(DWORD ms) override { m_log->push_back("PeriodicUpdate " + std::to_string(ms)); }
  void Refresh() override { m_log->push_back("Refresh"); }
  void Show(bool show) override { m_log->push_back(std::string("Show ") + (show ? "1" : "0")); }
  void ApplyVerticalGuidanceMethod15() override { m_log->push_back("ApplyVerticalGuidanceMethod15"); }
  void OnFrameMoved() override { m_log->push_back("OnFrameMoved"); }
  void LayOutScreens() override { m_log->push_back("LayOutScreens"); }
  RECT GetRect() const override { return RECT{0, 0, 100, 100}; }
  // The interface wants a changeable panel from a const method, hence the cast. The panel is a
  // member of this display, so the pointer ends with it.
  CSoftkeyButtonArray* GetSoftkeyPanel() const override { return const_cast<CSoftkeyButtonArray*>(&m_softkeys); }
  CSoftkeyButtonArray m_softkeys;
  std::string DescribeScreen() const override { return "display"; }

  // The "DM" prefix marks bus messages handed to the display. Only the event number is kept; a
  // test cannot read m_Param from the entry.
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override {
    m_log->push_back("DM UIEvent " + std::to_string(static_cast<int>(payload->m_Event)));
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override {
    m_log->push_back("DM ConfigurationChange " + std::to_string(static_cast<int>(payload->m_Event)));
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EOptionsChange, unsigned int>> payload) override {
    m_log->push_back("DM OptionsChange " + std::to_string(static_cast<int>(payload->m_Event)));
  }

  bool m_bArrowMode = false;
  // A plain function pointer, so a lambda given here must not capture anything. Null means no
  // hook.
  void (*m_pfnOnSave)() = nullptr;

 private:
  CCalls* m_log;
};

// Keeps the latest state instead of a list of calls: a test reads what the window was last told,
// not how often or in what order. Only Tick is counted.
class CFakeFlashingWindow : public CMainFrameFlashingWindow {
 public:
  explicit CFakeFlashingWindow(int style) : m_nStyle(style) {}
  void Show(bool show) override { m_bShown = show; }
  bool IsShown() const override { return m_bShown; }
  void SetStyle(int style) override { m_nStyle = style; }
  int GetStyle() const override { return m_nStyle; }
  void Move(const RECT& rect) override { m_rect = rect; }
  // Counts calls; the elapsed time passed in is dropped.
  void Tick(DWORD) override { ++m_nTicks; }
  // The id is stored and the window counts as switched on whatever the answer is; m_bTakesMessages
  // decides only the return value. The accompanying text is not kept.
  bool SetMessageFromId(UINT id, const std::string&) override {
    m_uMessage = id;
    m_bSwitchedOn = true;
    return m_bTakesMessages;
  }
  // Undoes SetMessageFromId only. Text from SetText stays in m_strText, and the shown state does
  // not change.
  void ClearMessage() override {
    m_uMessage = 0;
    m_bSwitchedOn = false;
  }
  void SetText(const std::string& text) override { m_strText = text; }
  bool IsSwitchedOn() const override { return m_bSwitchedOn; }

  // Starts as shown, so a test that expects the window to be hidden proves that Show(false) was
  // called.
  bool m_bShown = true;
  int m_nStyle;
  RECT m_rect{};
  int m_nTicks = 0;
  UINT m_uMessage = 0;
  bool m_bSwitchedOn = false;
  bool m_bTakesMessages = true;
  std::string m_strText;
};

// Shares m_calls with the application's entries, so the order between the two can be checked. The
// "Monitor" prefix keeps its entries apart from the "App" ones for the same kind of event.
class CFakeMonitor : public CMainFrameDeviceMonitor {
 public:
  explicit CFakeMonitor(CCalls* log) : m_log(log) {}
  void OnConnectionInfo(const std::shared_ptr<const CDeviceHandlerConnectionInfo>&) override {
    m_log->push_back("Monitor ConnectionInfo");
  }
  void OnConfigurationChange(unsigned int change, unsigned int) override {
    m_log->push_back("Monitor ConfigurationChange " + std::to_string(change));
  }
  void OnSimpleUIEvent(unsigned int event, unsigned int) override {
    m_log->push_back("Monitor UIEvent " + std::to_string(event));
  }
  void CheckPending() override { m_log->push_back("Monitor CheckPending"); }
  void StepSuppressCount(bool on) override { m_log->push_back(std::string("Monitor Suppression ") + (on ? "1" : "0")); }

 private:
  CCalls* m_log;
};

// Window timers that only run when the test fires them.
class CManualWindowTimers : public CWindowTimerService {
 public:
  // An entry stays in the map after its timer stops, with m_bRunning false, so the interval and
  // window of a finished timer can still be looked up.
  struct Timer {
    HWND m_hWnd;
    DWORD m_dwInterval;
    bool m_bRepeat;
    bool m_bRunning;
  };
  // Identifiers count up from 1, so 0 is not given to a timer. A restart gets a new identifier: a
  // test that holds the old one must fetch the new one before it calls Fire.
  UINT_PTR StartWindowTimer(HWND window, DWORD intervalMs, bool repeat) override {
    m_timers[++m_nextId] = Timer{window, intervalMs, repeat, true};
    return m_nextId;
  }
  // Stopping an unknown or already stopped timer does nothing. An expiry that Fire has already
  // posted stays in the message queue.
  void StopWindowTimer(UINT_PTR id) override {
    auto it = m_timers.find(id);
    if (it != m_timers.end()) it->second.m_bRunning = false;
  }
  // Posts the expiry of a running timer, as the program's timers do, and stops a one-shot timer.
  bool Fire(UINT_PTR id) {
    auto it = m_timers.find(id);
    // An unknown or stopped timer posts nothing, so a false result also shows that the window has
    // stopped its timer.
    if (it == m_timers.end() || !it->second.m_bRunning) return false;
    // A one-shot timer is stopped before its message is delivered. A second Fire therefore returns
    // false even if PumpUI has not run in between, and the window's handler already finds the
    // timer stopped.
    if (!it->second.m_bRepeat) it->second.m_bRunning = false;
    // The identifier travels in wParam, which is how the receiver tells its timers apart. The
    // window reacts only once the message loop runs.
    return ::PostMessage(it->second.m_hWnd, kWindowTimerMessage, id, 0) != FALSE;
  }
  bool IsRunning(UINT_PTR id) const {
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second.m_bRunning;
  }
  // Null for an identifier that was never given out. Otherwise the pointer stays good as long as
  // this object, because entries are not erased and a std::map does not move them when others are
  // added.
  const Timer* Find(UINT_PTR id) const {
    auto it = m_timers.find(id);
    return it == m_timers.end() ? nullptr : &it->second;
  }

 private:
  std::map<UINT_PTR, Timer> m_timers;
  UINT_PTR m_nextId = 0;
};

// Answers come from the fields below at the moment of each call, so a test can change them while
// the window runs; the arrow mode is the exception. Recorded calls do not change the fields that
// answer related questions.
class CFakeMainFrameHost : public CMainFrameHost {
 public:
  // --- the pieces ---
  class CFakeSaver : public CMainFrameSnapshotSaver {
   public:
    explicit CFakeSaver(CFakeMainFrameHost* host) : m_pHost(host) {}
    // Reads the host's field when asked, so a description changed after the saver was created is
    // still seen.
    std::string DescribeRunScreen() override { return m_pHost->m_strDescription; }
    CFakeMainFrameHost* m_pHost;
  };
  std::unique_ptr<CMainFrameSnapshotSaver> CreateScreenSnapshotSaver(CWnd*, const std::string& branch,
                                                                     const std::string& revision,
                                                                     const std::string& manufacturer) override {
    m_calls.push_back("CreateScreenSnapshotSaver " + branch + " " + revision + " " + manufacturer);
    return std::make_unique<CFakeSaver>(this);
  }
  std::unique_ptr<CMainFrameDisplay> CreateDisplayManager(CMainFrame*, CMainFrameSnapshotSaver* saver,
                                                          int flag) override {
    // This extra entry appears only when the window asks for the display before it has a saver,
    // and so breaks a comparison with the expected list.
    if (!saver) m_calls.push_back("CreateDisplayManager without a saver");
    m_calls.push_back("CreateDisplayManager " + std::to_string(flag));
    auto display = std::make_unique<CFakeDisplay>(&m_display);
    // Copied once. To change the mode after this call a test must set m_pDisplay->m_bArrowMode, as
    // the host's own field is no longer looked at.
    display->m_bArrowMode = m_bArrowMode;
    // Taken before ownership goes to the caller. It is not reset when the window deletes the
    // display.
    m_pDisplay = display.get();
    return display;
  }
  std::unique_ptr<CMainFrameFlashingWindow> CreateFlashingWindow(CWnd*, const RECT&, int style) override {
    auto window = std::make_unique<CFakeFlashingWindow>(style);
    // Creation order gives the index: the first window made is m_windows[0]. The pointers are not
    // owned.
    m_windows.push_back(window.get());
    return window;
  }
  class CFakeSurround : public CMainFrameSurround {
   public:
    CFakeSurround() {
      // A real window, so that its handle works in window calls. It lacks WS_VISIBLE and stays
      // hidden, because Show below only notes the request.
      m_hWnd = ::CreateWindowEx(0, "static", "surround", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    }
    ~CFakeSurround() override {
      // The window may already have been destroyed through its handle, so it is checked first.
      if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    }
    HWND GetHwnd() const override { return m_hWnd; }
    void SetFrameWindow(HWND frame) override { m_hFrame = frame; }
    void Show(bool show) override { m_bShown = show; }
    HWND m_hWnd = nullptr;
    HWND m_hFrame = nullptr;
    bool m_bShown = false;
  };
  // The host keeps a share of its own, so a test can still read the surround after the main window
  // has let go of it. A further call replaces m_pSurround. With the default product name and onTop
  // set, the entry reads "CreateKeypadSurround 1 Product".
  std::shared_ptr<CMainFrameSurround> CreateKeypadSurround(bool onTop, const std::string& product) override {
    m_calls.push_back(std::string("CreateKeypadSurround ") + (onTop ? "1 " : "0 ") + product);
    m_pSurround = std::make_shared<CFakeSurround>();
    return m_pSurround;
  }
  std::unique_ptr<CMainFrameDeviceMonitor> CreateDeviceResponseMonitor() override {
    return std::make_unique<CFakeMonitor>(&m_calls);
  }
  // A reference to a member: timers stay valid only while this host lives.
  CWindowTimerService& GetWindowTimers() override { return m_timers; }

  std::string GetProductName() override { return "Product"; }
  std::string GetManufacturer() override { return "Maker"; }
  bool IsJxoMode() override { return false; }
  bool IsDemonstrationMode() override { return m_bDemonstration; }
  // One option at a time can be on. The default of -1 matches no option numbered from 0 upwards.
  bool IsOperatorOptionEnabled(int option) override { return option == m_nEnabledOption; }
  CMainFrameMachineFacts GetMachineFacts() override { return m_facts; }
  bool IsBenchingAvailable() override { return m_bBenching; }
  int GetVerticalGuidanceMethod() override { return 0; }

  bool IsShutdownInProgress() override { return m_bShutdown; }
  // Only records the request. IsShutdownInProgress goes on answering from m_bShutdown, which the
  // test sets itself to play the next stage.
  void StartShutdown(bool exit) override { m_calls.push_back(std::string("StartShutdown ") + (exit ? "1" : "0")); }
  void MarkFatalError() override { m_calls.push_back("MarkFatalError"); }
  void OnMainWindowClose() override { m_calls.push_back("OnMainWindowClose"); }
  void DeleteSplashScreenWhenFinished() override {}

  void OnConfigurationChange(const std::shared_ptr<const CConfigurationChangeMessage>& message) override {
    m_calls.push_back("App ConfigurationChange " + std::to_string(static_cast<int>(message->m_Event)));
  }
  void OnSimpleUIEvent(unsigned int event, unsigned int) override {
    m_calls.push_back("App UIEvent " + std::to_string(event));
  }
  void OnOptionsChange(unsigned int change) override { m_calls.push_back("App OptionsChange " + std::to_string(change)); }

  void PlayBeep(int pattern) override { m_calls.push_back("PlayBeep " + std::to_string(pattern)); }
  void BeeperTick() override { m_calls.push_back("BeeperTick"); }

  bool IsApplicationWindowOnTop() override { return m_bAppOnTop; }
  // One field answers both this and IsConfigMenuTopWindow, so the menu is either there and in
  // front or not there at all. CancelConfigMenu leaves the field set; a test that needs the menu
  // gone clears it.
  bool ConfigMenuExists() override { return m_bConfigMenu; }
  bool IsConfigMenuTopWindow() override { return m_bConfigMenu; }
  bool IsConfigMenuBusy() override { return false; }
  void CancelConfigMenu() override { m_calls.push_back("CancelConfigMenu"); }
  void FocusConfigMenu() override {}
  void RefreshConfigMenu() override { m_calls.push_back("RefreshConfigMenu"); }
  void RunConfigMenu() override { m_calls.push_back("RunConfigMenu"); }
  void RunSettingsEditor() override { m_calls.push_back("RunSettingsEditor"); }
  void RunDirectionSelectionDialog() override { m_calls.push_back("RunDirectionSelectionDialog"); }
  void RunSonicTracerConnectionsDialog() override { m_calls.push_back("RunSonicTracerConnectionsDialog"); }
  // Returns 1 at once without opening a window, so no modal loop has to be ended. Only the title
  // is recorded.
  int ShowStorageCardMessageBox(const std::string& title, const std::string&, const std::string&) override {
    m_calls.push_back("StorageCardBox " + title);
    return 1;
  }
  void RunCardDoorBox() override { m_calls.push_back("RunCardDoorBox"); }
  void CloseCardDoorBox() override { m_calls.push_back("CloseCardDoorBox"); }
  void UpdateDialogsAfterSnapCompression() override {}
  bool HasRemoteKeypadTool() override { return m_bRemoteKeypad; }
  void SendToRemoteKeypadTool(const std::string& text) override { m_calls.push_back("RemoteKeypad " + text); }
  void TellRemoteKeypadConfigMenuOpening() override { m_calls.push_back("RemoteKeypad ConfigMenu"); }
  void OnStorageCardInserted() override {}

  // The id is part of the text, so a test can tell from the result which string was asked for.
  std::string LoadBrandedString(UINT id) override { return "branded " + std::to_string(id); }
  void RebuildRegistrySections() override { m_calls.push_back("RebuildRegistrySections"); }
  void NotifySettingsChanged(int reason) override { m_calls.push_back("NotifySettingsChanged " + std::to_string(reason)); }
  void DeselectDesign(int reason) override { m_calls.push_back("DeselectDesign " + std::to_string(reason)); }
  int GetNavigationModel() override { return m_nModel; }
  void StoreDisplayIntensity(BYTE level) override { m_calls.push_back("StoreDisplayIntensity " + std::to_string(level)); }
  std::string GetDesignFolderName() override { return "Design"; }
  // Ignores the file name and always succeeds. An empty m_fileRecords plays a file that was read
  // but holds no records.
  bool ReadReceiverConfigFile(const std::string&, std::vector<CReceiverConfigRecord>* records) override {
    *records = m_fileRecords;
    return true;
  }
  std::vector<CReceiverConfigRecord> GetStoredCoordinateSystemRecords() override { return m_storedRecords; }
  // Replaces the whole stored list, so the next GetStoredCoordinateSystemRecords returns exactly
  // what was stored here.
  void StoreCoordinateSystemRecords(const std::vector<CReceiverConfigRecord>& records) override {
    m_storedRecords = records;
    m_calls.push_back("StoreCoordinateSystemRecords");
  }
  void PublishReceiverSettingsChanged() override { m_calls.push_back("PublishReceiverSettingsChanged"); }
  // The settings are copied out even when the result is false, and the first argument makes no
  // difference.
  bool GetBladeAntennaSettings(bool, CBladeAntennaSettings* settings) override {
    *settings = m_blade;
    return m_bBoltHoleValid;
  }
  bool GetRecentHighAccuracySeparation(DWORD, double* measured, double* deviation) override {
    // Without a position the output values are left untouched. The same field also decides both
    // high-accuracy answers below, so the three always agree.
    if (!m_bPosition) return false;
    *measured = m_dMeasured;
    *deviation = m_dDeviation;
    return true;
  }
  bool IsLatestPositionStatusHighAccuracy() override { return m_bPosition; }

  bool IsHighAccuracy(const CMachinePositionStatus&) override { return m_bPosition; }
  LONG GetStorageEventCode(const CRemovableStorageDeviceEvent&) override { return 0; }
  bool IsUsbDriveRemovedDuringTransfer(const USBDataSync::CUSBMessage&) override { return false; }
  void ChangeSystemType(const std::shared_ptr<const CSetSystemType>&) override {}

  void EnsureMessageCounters() override { m_calls.push_back("EnsureMessageCounters"); }
  void DeleteMessageCounters() override { m_calls.push_back("DeleteMessageCounters"); }
  void ResizeMessageCounterRings(size_t entries) override {
    m_calls.push_back("ResizeMessageCounterRings " + std::to_string(entries));
  }
  std::string GetMessageCounterReport() override { return "counters"; }

  // In call order, and also holding the device monitor's entries. A test may clear it between
  // steps, as the monitor points to the list and not to its contents.
  CCalls m_calls;    // the application's calls
  CCalls m_display;  // the run screen's calls
  // Null until the window has asked for its display.
  CFakeDisplay* m_pDisplay = nullptr;
  std::vector<CFakeFlashingWindow*> m_windows;  // message, progress, zone
  CManualWindowTimers m_timers;
  std::shared_ptr<CFakeSurround> m_pSurround;

  bool m_bArrowMode = false;
  bool m_bDemonstration = false;
  int m_nEnabledOption = -1;
  CMainFrameMachineFacts m_facts;
  bool m_bBenching = false;
  bool m_bShutdown = false;
  bool m_bAppOnTop = true;
  bool m_bConfigMenu = false;
  bool m_bRemoteKeypad = false;
  int m_nModel = 0;
  std::vector<CReceiverConfigRecord> m_fileRecords;
  std::vector<CReceiverConfigRecord> m_storedRecords;
  CBladeAntennaSettings m_blade;
  bool m_bBoltHoleValid = true;
  bool m_bPosition = false;
  double m_dMeasured = 0;
  double m_dDeviation = 0;
  std::string m_strDescription = "run screen description";
};

// Records the run-screen events and message-box answers that reach the bus, on the test's thread.
class CBusRecorder : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  // Messages published before this point are not recorded, so the recorder has to exist before the
  // step it observes.
  CBusRecorder() {
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
    SubscribeToMessage<CMessageBoxDetails>(this);
  }
  // Each subscription made with this pointer is taken back here; a type added to the constructor
  // must be added here too.
  ~CBusRecorder() override {
    UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
    UnsubscribeFromMessage<CMessageBoxDetails>(this);
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override {
    std::string text = std::to_string(static_cast<int>(payload->m_Event));
    // The parameter is appended only when it is not zero: event 7 with parameter 3 gives "7 p3",
    // with parameter 0 just "7".
    if (payload->m_Param) text += " p" + std::to_string(payload->m_Param);
    m_events.push_back(text);
  }
  // Sorted by m_bIsReply into answers and questions, and copied, so the entries stay readable
  // after the payload is released.
  void ProcessMessage(std::shared_ptr<const CMessageBoxDetails> payload) override {
    (payload->m_bIsReply ? m_replies : m_requests).push_back(*payload);
  }
  // Takes what has been queued so far.
  void Drain() {
    // Runs until the queue is empty, so messages that arrive during the loop are taken as well.
    while (ProcessNextMessage()) {
    }
  }

  CCalls m_events;
  std::vector<CMessageBoxDetails> m_requests;
  std::vector<CMessageBoxDetails> m_replies;
};

// Runs the UI thread's loop until nothing is left: each message through the pre-translation chain
// (as the application's message loop does), then translated and dispatched.
inline void PumpUI() {
  MSG msg;
  // The cap of 10000 messages ends the loop when a handler keeps posting new ones; what is left
  // stays queued for the next call.
  for (int i = 0; i < 10000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    // PeekMessage has already removed the quit message, so it is posted again with its exit code
    // for whoever looks next. The return is needed, as the loop would otherwise keep taking its
    // own quit until the cap. While the quit is pending, later calls stop here too.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // A message used up by the pre-translation chain must not be dispatched as well, or one key
    // press would act twice.
    if (host::PreTranslateChain(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

// Runs the UI thread's loop until the condition holds (true) or the limit has passed (false),
// looking at the condition after each run. Between runs the thread waits for its next message or
// timer, so what the UI loop brings about is seen at once; what other threads bring about is
// looked at again after at most `look`. The limit only bounds a failing test.
inline bool PumpUIUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                        std::chrono::milliseconds look = std::chrono::milliseconds(20)) {
  // With a limit of zero or less neither the loop runs nor the condition is looked at: the answer
  // is false even if the condition already holds.
  if (limit.count() <= 0) return false;
  // The steady clock is used so that a change of the system time neither shortens nor stretches
  // the limit.
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    PumpUI();
    // Looked at before the time, so a condition met by the last run still counts, even when that
    // run went past the limit.
    if (condition()) return true;
    // The cast drops fractions, so less than one millisecond left counts as none and ends the
    // wait. With a limit of 50 ms, a look of 20 ms and no messages, the waits are about 20, 20 and
    // 10 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(left, look).count()), QS_ALLINPUT);
  }
}

// The n-th recorded payload (from 1), running the UI thread's loop while it waits for it: a
// tracked notification that the main window must answer ends only while that loop runs. Null
// when it did not come within the limit, which only bounds a failing test.
template <typename T>
std::shared_ptr<const T> PumpUIUntilRecorded(
    CPublishedMessages<T>& recorder, size_t n,
    std::chrono::milliseconds limit = std::chrono::milliseconds(host::testing::kHangGuardMs)) {
  // The result is not needed: if the limit passed, the lookup below finds no n-th record and gives
  // null. That lookup has a zero limit because the waiting is done here, where the message loop
  // keeps running.
  PumpUIUntil([&] { return recorder.Count() >= n; }, limit);
  return recorder.WaitFor(n, std::chrono::milliseconds(0));
}

// Records the dial-up manager events published while it lives, when its queue is processed.
class CRasRecorder : public CQueuedMessageHandler {
 public:
  using CRasEvent = CSimpleMessage<ERASManagerEvent, unsigned int>;
  using CQueuedMessageHandler::ProcessMessage;
  // Unlike CBusRecorder this has no Drain; the test processes the queue itself before it reads
  // m_events.
  CRasRecorder() { SubscribeToMessage<CRasEvent>(this); }
  ~CRasRecorder() override { UnsubscribeFromMessage<CRasEvent>(this); }
  // Keeps the event number only, in the order of processing; the parameter is dropped.
  void ProcessMessage(std::shared_ptr<const CRasEvent> payload) override {
    m_events.push_back(static_cast<int>(payload->m_Event));
  }
  std::vector<int> m_events;
};

}  // namespace mainframe_testing
