#pragma once
// The paving program's single top-level window: it owns the run screen (the display manager with
// its information windows) and the flashing warnings, turns keypad keys into bus events, shows
// the program-wide message boxes (total-station battery, machine stop), ticks the run screen
// every 500 ms and stops the module set when it closes. UI thread only.
//
// The program shell makes it with its services (what only the shell can do: beep, stop the
// modules, open the dialogs), then CreateFlashingMessageManager, CreateInformationDisplayWindows
// and ShowMainWindow.
//
// The grade program's main window (Kelvor/app/MainFrame.h) does more: the keypad surround, three
// flashing-message windows, a screen image for the web server and the shutdown's close message;
// only the remote requests and the frame window are shared.

#include <memory>
#include <string>
#include <vector>

#include "Kavren/bus/PavingPositionPayloads.h"
#include "Kavren/runscreen/DisplayManager.h"
#include "Kavren/runscreen/FlashingMessageManager.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/SystemMonitorPayloads.h"
#include "SharedLib/bus/payloads/ThreadPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/FrameWnd.h"

class CBigRedMessageBox;
class CThreadedTimer;

namespace kavren {

class CKavrenInformationDisplayWindow;

// What the main window asks of the program shell; every default does nothing.
class CMainFrameServices : public CRunScreenDialogs, public CScreenSnapServices {
 public:
  void RunDesignOffsetsDialog() override {}
  void RunTotalStationDialog() override {}
  virtual void PlayBeep(int /*pattern*/) {}
  // The configuration menu, running the item at once when it is not 0 and closing afterwards: the
  // Alt key alone opens it with none, an Enter held on a paver with "Bench".
  virtual void RunConfigurationMenu(int /*initialItem*/) {}
  // Closes the configuration menu when it is the top window (a design that failed to load).
  virtual void CancelConfigurationMenu() {}
  // "File Access Error", "The design you selected could not be loaded.", "Press OK to continue."
  virtual void ShowDesignLoadFailure();
  // WM_CLOSE: stop and delete the normal modules, then the persistent ones.
  virtual void StopNormalModules() {}
  virtual void StopPersistentModules() {}
  // The program's shutdown, asked for on a hung I/O manager; without a shell the window closes.
  virtual void RequestShutdown(HWND frame) { ::PostMessage(frame, WM_CLOSE, 0, 0); }
  // The text dump of the message publish counters for a system snapshot ("Messages.txt").
  virtual std::string DescribePublishCounters() { return std::string(); }
  // True on a simulated start: the run screen's status bar carries the "Training" marker.
  virtual bool IsTraining() { return false; }
};

// The settings file's text for a system snapshot: the copy leaves the machine, so the developer
// access code (Display.Application.EnableDeveloperMenu) is left out of it.
std::string FormatSnapshotSettings(LONG revision);

class CMainFrame : public CWindowsMessageHandlerAdapter<CFrameWnd> {
 public:
  static constexpr int kDefaultWidth = 480;
  static constexpr int kDefaultHeight = 234;
  static constexpr DWORD kTimerPeriodMs = 500;
  static constexpr const char* kClassName = "QuenrixQuillo";
  // The card door: the modules' files closed under a tracked notification of this kind, answered
  // within 5000 ms, and a door box up for at least 2000 ms.
  static constexpr LONG kCloseFilesNotification = 2;
  static constexpr DWORD kCloseFilesTimeoutMs = 5000;
  static constexpr int kCardBoxMinimumMs = 2000;
  // The build description a window-message caller of this process reads (its own buffer).
  static constexpr const char* kBuildDescription = "Branches/Kavren build 42121";

  // Simple UI events this window publishes and handles.
  enum EUIEvent : int {
    eKeyDown = 106,
    eKeyUp = 107,
    eKeyHeld = 108,
    eOpenConfigurationMenu = 76,
    eTotalStationBattery = 109,
    eMachineStop = 132,
    eMachineStopReset = 133,
    eDesignLoadFailed = 139,
  };

  // services: kept, not owned; null gives the defaults. Made with new, the frame deletes itself
  // when its window goes (WM_CLOSE); deleting it first closes the window.
  CMainFrame(CMainFrameServices* services, int width = kDefaultWidth, int height = kDefaultHeight);
  ~CMainFrame() override;

  void CreateFlashingMessageManager();
  // The information windows of positions 5, 6 and 0, and 1 (paver) or 2 (kerb and gutter); then
  // the screens laid out again and screen 0 shown.
  void CreateInformationDisplayWindows();
  void ShowMainWindow();
  // The 500 ms tick (the window timer's expiry, or a test).
  void OnTimer500();
  // The key-held timer's expiry (every 1000 ms while a key is held).
  void OnKeyHeld();

  std::string GetShownFlashingText() const;
  std::shared_ptr<CDisplayManager> GetDisplayManager() const { return m_pDisplayManager; }
  CFlashingMessageManager* GetFlashingMessageManager() const { return m_pFlashing.get(); }
  const std::vector<std::unique_ptr<CKavrenInformationDisplayWindow>>& GetInformationWindows() const {
    return m_infoWindows;
  }
  CBigRedMessageBox* GetCardBox() const { return m_pCardBox; }
  void StartTimer500();
  void StopTimer500();
  // A new display manager after ReleaseDisplayManager (a second one is refused and logged).
  void CreateDisplayManager();
  void ReleaseDisplayManager();
  // The information windows go with the module set they show.
  void DropInformationWindows();

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowsMessageHandlerAdapter<CFrameWnd>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> message) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> message) override;
  void ProcessMessage(std::shared_ptr<const CGuidableLine> message) override;
  void ProcessMessage(std::shared_ptr<const CNavigationParameters> message) override;
  void ProcessMessage(std::shared_ptr<const CSystemSnapCompressionCompleteMessage> message) override;
  // The card door opened: every module closes its files while the door box is up.
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> message) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> message) override;
  // A system snapshot (kind 4): "Messages.txt" and "Settings.persist" into its folder, then the
  // answer; other kinds are answered at once.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> message) override;

 private:
  int OnCreateFrame();
  void HandleKeyDown(UINT key);
  void HandleKeyUp(UINT key);
  void CloseMainWindow();
  void ShowMachineStopBox();
  // Unsubscribes from every message, answering the tracked notifications still queued.
  void LeaveBus();

  CMainFrameServices m_defaultServices;
  CMainFrameServices* m_pServices;
  int m_nWidth;
  int m_nHeight;
  std::shared_ptr<CDisplayManager> m_pDisplayManager;
  std::unique_ptr<CFlashingMessageManager> m_pFlashing;
  std::vector<std::unique_ptr<CKavrenInformationDisplayWindow>> m_infoWindows;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  std::shared_ptr<CThreadedTimer> m_pKeyHeldTimer;  // every 1000 ms while m_nHeldKey is down
  UINT m_nHeldKey = 0;                              // the key first pressed, 0 none
  bool m_bAltAlone = false;                         // Alt went down and nothing else since
  bool m_bDesignLoadFailed = false;
  CBigRedMessageBox* m_pCardBox = nullptr;  // the door box while it is up
  bool m_bSubscribed = false;
};

}  // namespace kavren
