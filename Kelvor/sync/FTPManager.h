#pragma once
// The FTP manager: the threaded module that owns the program's one office FTP connection, starts
// and stops synchronisation runs (one CFTPSyncThread each) on the operator's Start and Stop,
// follows the wireless data link, watches the run with a periodic watchdog (CFTPTimeout) that
// closes a connection without activity and gives up after a number of attempts, and turns the
// run's progress reports into the one line of text and percentage the display shows.
//
// A run's thread ends only once its body has seen the cancel: its object is kept until the thread
// has ended, and no new run starts while an old one is still ending.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Kelvor/sync/FTPConnection.h"
#include "Kelvor/sync/FTPSyncMessages.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"

namespace FTP {

// The watchdog settings (milliseconds and attempts).
struct CWatchdogSettings {
  DWORD m_dwLinkTimeout = 60000;
  DWORD m_dwConnectTimeout = 240000;
  int m_nRetries = 3;
};
// "WQXSyncGPRSTimeout", "WQXSyncConnectTimeout4" and "WQXSyncConnectRetries".
CWatchdogSettings ReadWatchdogSettings();

// Runs every 3000 ms on the timeout thread while a run goes; touches only the connection, its own
// fields and the manager's last-activity tick.
class CFTPTimeout : public CRegisterTimeoutMessage {
 public:
  static constexpr DWORD kIntervalMs = 3000;
  CFTPTimeout(Event& connection, std::atomic<DWORD>* lastActivity, const std::atomic<bool>* linkUp,
              const CWatchdogSettings& settings);

  bool IsOneShot() const override { return false; }
  DWORD GetInterval() const override { return kIntervalMs; }
  void OnTimeout() const override;

  int RetriesLeft() const { return m_nRetriesLeft; }

 private:
  Event& m_Connection;
  std::atomic<DWORD>* m_pLastActivity;
  const std::atomic<bool>* m_pLinkUp;
  const CWatchdogSettings m_Settings;
  mutable int m_nRetriesLeft;
  mutable DWORD m_dwLastRetryTick = 0;
};

// What the manager asks of the program; defaults are the program's own.
struct CFTPManagerServices {
  // Whether the wireless data link is up (the machine's view of the dial-up manager's events).
  std::function<bool()> m_fnIsLinkUp;
  // Makes the thread of one run over the connection; it records activity into *lastActivity and
  // waits on designUnloaded (manual reset, set by the manager) before it replaces design files.
  std::function<std::unique_ptr<CWorkerThread>(Event& connection, std::atomic<DWORD>* lastActivity,
                                               HANDLE designUnloaded)>
      m_fnMakeRun;
  std::function<void(std::shared_ptr<const CRegisterTimeoutMessage>)> m_fnRegisterTimeout;
  std::function<void(const std::string& text, int percentage)> m_fnPublishUI;
  std::function<CWatchdogSettings()> m_fnWatchdogSettings;
};

using CFTPManagerMessages =
    MaxRate<CFTPSyncProgress,
            MaxRate<CSimpleMessage<ERASManagerEvent, unsigned int>,
                    MaxRate<CTrackedNotificationReplyMessage, MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>>>>>;

class CFTPManagerThread : public CSubscribingObject<CFTPManagerMessages, CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 59;
  // How long a stop waits for the run's thread to end.
  static constexpr DWORD kRunEndWaitMs = 1000;

  explicit CFTPManagerThread(HANDLE startProcessingEvent, CFTPManagerServices services = {});
  ~CFTPManagerThread() override;

  std::string GetThreadName() const override { return "FTPManagerThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CFTPSyncProgress> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  bool IsRunning() const { return m_bRunning; }
  bool IsLinkUp() const { return m_bLinkUp.load(); }
  Event& Connection() { return m_Connection; }
  std::atomic<DWORD>* LastActivity() { return &m_dwLastActivity; }
  const std::shared_ptr<CFTPTimeout>& Watchdog() const { return m_pWatchdog; }
  // The run object kept (null when none).
  CWorkerThread* Run() const { return m_pSyncThread.get(); }

 private:
  void StartRun();
  void StopRun();
  void StartTimer();
  void StopTimer();
  // Cancels the connection and waits for the run's thread; the object goes once it has ended.
  void EndRun();
  void OnLinkEvent(int value);
  void OnProgress(const CFTPSyncProgress& report);

  CFTPManagerServices m_Services;
  std::string m_strStatus;
  int m_nRunDataBytes = 0;
  int m_nFinishedBytes = 0;
  uint32_t m_nCurrentItemSize = 0;
  int m_nCurrentIndex = 0;
  int m_nActionCount = 0;
  int m_nOverallPercentage = 0;
  Event m_Connection;
  HANDLE m_hDesignUnloaded;
  std::unique_ptr<CWorkerThread> m_pSyncThread;
  std::atomic<DWORD> m_dwLastActivity{0};
  std::atomic<bool> m_bLinkUp{false};
  std::shared_ptr<CFTPTimeout> m_pWatchdog;
  bool m_bRunning = false;
};

// The display texts: the final code's text (empty when the code has none) and the action's text
// with its inserts; *completes is set when the action ends the run at 100 %.
std::string ErrorStatusText(int error, const std::string& name);
std::string ActionStatusText(int action, const std::string& name, int index, int count, int itemPercentage,
                             bool* known);

}  // namespace FTP
