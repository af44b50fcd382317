#pragma once
// The grade program's single top-level window. It lives on the UI thread from the end of start-up
// to the shutdown, carries the run screen (the display manager draws into its client area), turns
// the keypad's keys into soft-key presses and run-screen events, owns the three flashing-message
// windows and the keypad surround, shows the message boxes that other threads ask for, and is the
// UI thread's receiver of bus messages.
//
// Custom window messages (decimal):
//   36864 one queued bus message           33041 close for shutdown
//   33046 page and soft-key panel (query)  33049 text answer (last assertion or screen description)
//   33050 / 33051 soft key pressed / released with the pointer
//   33053 screen image for the web server   33054 window timer expiry (wParam: timer identifier)
//   33055 remote-access state (wParam: flag)
// Other processes reach 33041, 33049 and 33055 only through CMainFrameRemoteRequests, never by
// handing the window a pointer of theirs.
//
// The paving program's main window (Kavren/runscreen/MainFrame.h) is its own: it has no keypad
// surround and no screen image for a web server, and it ticks its run screen every 500 ms; the
// remote requests and the frame window are shared.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/MainFrameHost.h"
#include "Kelvor/app/Shutdown.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "ShellLib/MainFrameRemoteRequests.h"
#include "ShellLib/MessageBoxDetails.h"
#include "ShellLib/ScreenSnapSaver.h"
#include "host/mfc/FrameWnd.h"

constexpr UINT WM_CLOSE_FOR_SHUTDOWN = 33041;
// UWM_QUERY_PAGE (0x8116) comes with the window manager (SharedLib/ui/WindowManager.h),
// WM_GET_TEXT_ANSWER and WM_REMOTE_ACCESS_STATE with the remote requests.
constexpr UINT WM_SOFTKEY_POINTER_DOWN = 33050;
constexpr UINT WM_SOFTKEY_POINTER_UP = 33051;
constexpr UINT WM_SAVE_SCREEN_IMAGE = 33053;

// The window class of the main window, which other programs look for.
constexpr const char kMainFrameClassName[] = "QuenrixStelko";

// The identifiers of the message boxes the main window raises itself.
constexpr LONG kEarlyRadioBoxId = 32;
constexpr LONG kSkyPlotFileOldBoxId = 34;
constexpr LONG kCardMissingBoxId = 20;
constexpr LONG kCardNearlyFullBoxId = 23;
constexpr LONG kCardFullBoxId = 22;

class CMainFrame : public CWindowsMessageHandlerAdapter<CFrameWnd>, public CShutdownMainWindow {
 public:
  using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;
  using CDeviceConfigurationChangeMessage = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  using CGraphicalSelectionModeMessage = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;
  using COptionsChangeMessage = CSimpleMessage<EOptionsChange, unsigned int>;

  static constexpr DWORD kBlinkIntervalMs = 500;
  static constexpr DWORD kKeyHoldMs = 1000;
  static constexpr DWORD kStartMessageDelayMs = 5000;
  static constexpr DWORD kShortMessageDelayMs = 1000;
  static constexpr DWORD kPositionMaxAgeMs = 1000;

  // Creates the keypad surround (in surround mode), the frame window of `width` x `height` client
  // pixels and the three flashing-message windows. m_hWnd stays null when the window could not be
  // made.
  CMainFrame(CMainFrameHost* app, int width, int height, bool managerMode, bool setupMode, bool onTop,
             bool surroundMode = false);
  ~CMainFrame() override;

  // --- operations of the application and of dialogs ---
  void CreateDisplayManager(int flag);
  void DeleteDisplayManager();
  CMainFrameDisplay* GetDisplayManager() const { return m_pDisplayManager.get(); }
  void ShowMainWindow(bool show);
  void PlaceMessageWindow(bool onTop);
  bool IsMessageWindowOnTop() const;
  void StartMessageDelay(DWORD milliseconds);
  void StartBlinkTimer();
  void EnableBlink(bool enable) { m_bBlinkEnabled = enable; }
  // The configuration menu's manager-mode command (Alt+F6 opens the settings editor).
  void EnableManagerMode() { m_bManagerMode = true; }
  bool IsManagerMode() const { return m_bManagerMode; }
  void RefreshRunScreen();
  // The main window is the active window, or there is none.
  bool IsActiveWindow() const;
  void OnConfigurationRecreated();
  // The display area in its second mode (over the run screen while a calibration, test or message
  // has it) or its normal one, refitted to the client rectangle less the soft-key panel.
  void FitChildControlToClient(bool secondMode);
  bool IsChildControlInSecondMode() const { return m_bChildControlSecondMode; }

  // CShutdownMainWindow
  HWND GetShutdownWindowHandle() const override { return m_hWnd; }
  bool IsAltCombination() const override { return m_bAltCombination; }
  void SetAltCombination(bool combination) override { m_bAltCombination = combination; }
  bool HasDisplayManager() const override { return m_pDisplayManager != nullptr; }
  bool TakeScreenSnap(int kind) override { return m_pDisplayManager && m_pDisplayManager->TakeScreenSnap(kind); }

  // The window stack changed (kinds 1, 3 and 6 of the window manager's notice).
  void OnWindowStackChanged(int kind);
  // A fatal exception reached a guarded boundary of the UI thread.
  void OnFatalException();

  // --- the bus messages of the main window (UI thread) ---
  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceConfigurationChangeMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CSetSystemType> payload) override;
  void ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) override;
  void ProcessMessage(std::shared_ptr<const CK7W3SoftwareID> payload) override;
  void ProcessMessage(std::shared_ptr<const COB587FlagsMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const USBDataSync::CUSBMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CMessageBoxDetails> payload) override;
  void ProcessMessage(std::shared_ptr<const CGraphicalSelectionModeMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) override;
  void ProcessMessage(std::shared_ptr<const COptionsChangeMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CQM_FlashingMessageData> payload) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CSystemSnapCompressionCompleteMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;

  // The text answer of message 33049: the last recorded assertion, or the screen description.
  std::string GetTextAnswer();

  // --- state, for the application and for tests ---
  bool IsBlinkEnabled() const { return m_bBlinkEnabled; }
  bool IsMessageDelayRunning() const { return m_messageDelayTimer.IsRunning(); }
  bool AreMessagesSuppressed() const { return m_bMessagesSuppressed; }
  bool IsZoneMessageShowing() const { return m_bZoneMessage; }
  bool IsAntennaCheckDone() const { return m_bAntennaCheckDone; }
  bool IsDirectionDialogPending() const { return m_bDirectionDialogPending; }
  bool IsSonicTracerDialogPending() const { return m_bZB655DialogPending; }
  const std::vector<LONG>& GetOpenBoxIds() const { return m_openBoxIds; }
  CMainFrameFlashingWindow* GetMessageWindow() const { return m_pMessageWindow.get(); }
  CMainFrameFlashingWindow* GetProgressWindow() const { return m_pProgressWindow.get(); }
  CMainFrameFlashingWindow* GetZoneWindow() const { return m_pZoneWindow.get(); }
  const CFrameTimer& GetKeyHoldTimer() const { return m_keyHoldTimer; }
  const CFrameTimer& GetBlinkTimer() const { return m_blinkTimer; }
  const CFrameTimer& GetMessageDelayTimer() const { return m_messageDelayTimer; }

  // --- window messages ---
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
  void OnDestroy() override;
  void OnPaint() override;
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnSysCommand(UINT nID, LPARAM lParam) override;
  void OnClose() override;
  void OnKillFocus(CWnd* pNewWnd) override;
  void OnSetFocus(CWnd* pOldWnd) override;
  void OnMove(int x, int y) override;
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;

 protected:
  // Shows a relayed box modally and returns the button pressed (the standard box, or the
  // storage-card box when the request asks for it).
  virtual int ShowRelayedBox(const CMessageBoxDetails& details);

 private:
  void OnTimerTick(UINT_PTR id);
  void PublishUIEvent(unsigned int event, unsigned int parameter = 0);
  void SubscribeAll();
  void UnsubscribeAll();
  // The client area left of the soft-key panel, in screen coordinates.
  RECT MessageWindowRect() const;
  int GetSoftkeyPanelWidth() const;
  // Shows the run-screen message window unless the delay runs, the zone message shows or
  // messages are suppressed.
  void ShowMessageWindowIfAllowed(bool alsoCheckZone);
  void ShowPendingDialogs();
  void HandleOwnUIEvent(unsigned int event, unsigned int parameter);
  void SaveSnapshotForOffice();
  void HandleDesignLoadError(unsigned int parameter);
  void CheckReceiverConfiguration();
  void RunAntennaCheck();
  void ShowZoneMessage();

  CMainFrameHost* const m_pApp;
  // False once this object is gone: checked after every modal loop, in which the window may be
  // closed and deleted.
  const std::shared_ptr<bool> m_pAlive;
  const int m_nWidth;
  const int m_nHeight;
  bool m_bManagerMode;
  bool m_bChildControlSecondMode = false;
  const bool m_bSetupMode;
  const bool m_bOnTop;

  std::unique_ptr<CMainFrameSnapshotSaver> m_pSnapSaver;
  std::unique_ptr<CMainFrameDisplay> m_pDisplayManager;
  std::unique_ptr<CMainFrameFlashingWindow> m_pMessageWindow;
  std::unique_ptr<CMainFrameFlashingWindow> m_pProgressWindow;
  std::unique_ptr<CMainFrameFlashingWindow> m_pZoneWindow;
  std::shared_ptr<CMainFrameSurround> m_pSurround;
  std::unique_ptr<CMainFrameDeviceMonitor> m_monitor;

  UINT m_nKeyDown = 0;
  UINT m_nSwallowKey = 0;
  bool m_bAltCombination = false;
  CFrameTimer m_blinkTimer;
  bool m_bBlinkEnabled = false;
  CFrameTimer m_keyHoldTimer;
  UINT m_nHoldKey = 0;
  CFrameTimer m_messageDelayTimer;
  bool m_bReadySent = false;
  bool m_bSubscribed = false;

  std::vector<LONG> m_openBoxIds;
  bool m_bAntennaCheckDone = false;
  bool m_bZoneMessage = false;
  bool m_bMessagesSuppressed = false;
  bool m_bRunScreenOnTop = true;
  bool m_bCardPromptShown = false;
  bool m_bCardNearlyFullShown = false;
  bool m_bCardFullShown = false;
  bool m_bCardDoorBoxOpen = false;
  bool m_bDirectionDialogPending = false;
  bool m_bDirectionDialogEnabled = false;
  bool m_bZB655DialogPending = false;
};

// The blade/antenna check's decision from the configured geometry, the measured separation and
// its deviation (all metres).
enum class EAntennaCheck { eValid, eInvalid, eUndecided };
struct CAntennaCheckResult {
  EAntennaCheck m_eResult = EAntennaCheck::eUndecided;
  double m_dCalculated = 0;  // the separation the settings give
};
CAntennaCheckResult EvaluateBladeAntennaCheck(const CBladeAntennaSettings& settings, double measured,
                                              double deviation);
