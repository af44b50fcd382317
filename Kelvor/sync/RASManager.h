#pragma once
// The dial-up manager: the threaded module ("RASManager") that owns the machine's wireless data
// link. It prepares the dial entry from the modem settings, walks the connection states and tells
// the program whether the link is up with CSimpleMessage<ERASManagerEvent> 2 (connected) and 3
// (disconnected). Start (0) and stop (1) requests come from the modem wizard, the set-up menu and
// the office link.
//
// No dial-up service of the platform is called: the dial entry's parameters go to a service seam
// whose default accepts them, no dial is started, and "Connecting" moves straight to "Connected".
// The notification window class "RasDialWin" hands a dial service's progress messages (0xCCCD,
// wParam the connection state, lParam the error) to OnDialEvent, so a real service fits inside.
//
// While connected the manager checks the link with a keep-alive ping to the link's peer: one echo
// request at a time, whose completion event is the module's extra wait handle 0. A reply keeps
// the link with the next check in 10 s; a missing reply is logged and checked again at once, and
// the third in a row drops the link (state 8, 5 s), unless the link is marked as kept, which keeps
// the 10 s rhythm whatever happens.
//
// Threads: the state changes on the module's thread and on the thread of the notification window;
// SetState takes the state lock, so the compare with "connected" and the publication go with the
// change.

#include <functional>
#include <mutex>
#include <string>

#include "Kelvor/sync/RASPing.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/trace/TraceCategory.h"
#include "host/user/WinUser.h"

namespace RAS {

enum EState : int {
  eStartup = 0,
  eConnecting = 1,
  eWaitingForThread = 2,
  eDialling = 3,
  eWaitingForDial = 4,
  eDialComplete = 5,
  eConnected = 6,
  eRetry = 7,
  eDisconnecting = 8,
  eDisconnected = 9,
  eInactive = 10,
  eRestart = 11,
};

constexpr UINT kDialEventMessage = 0xCCCD;
constexpr const char* kWindowClass = "RasDialWin";

// What the manager needs of a dial-up service and of the network.
struct CDialUpService {
  // The dial entry's parameters; false when they could not be set (the platform's last error
  // tells why).
  std::function<bool(const std::string& apn, const std::string& dialString, const std::string& pin)>
      m_fnSetEntryDialParams;
  // This unit's host name; false on failure.
  std::function<bool(std::string* name)> m_fnHostName;
  // The first IPv4 address of a name in dotted form; false with the socket error on failure.
  std::function<bool(const std::string& name, std::string* address, int* error)> m_fnLookUp;
  // The link's peer, where the keep-alive ping goes, in dotted form; empty when unknown. By
  // default the far end of the default route (its gateway, else its point-to-point peer).
  std::function<std::string()> m_fnPeerAddress;
  // Null: the ICMP sender, made at the first ping.
  std::shared_ptr<CPingSender> m_pPingSender;
};

// The trace category "RAS".
TraceCategory* RASTraceCategory();

class CRASManager final
    : public CSubscribingObject<MaxRate<CSimpleMessage<ERASManagerEvent, unsigned int>>, CThreadedModule> {
 public:
  explicit CRASManager(HANDLE startEvent, CDialUpService service = {});
  ~CRASManager() override;

  static constexpr DWORD kThreadNumber = 61;

  std::string GetThreadName() const override { return "RASManager"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) override;

  // One run of the current state.
  void RunState();
  void SetState(int state, DWORD waitMs);
  bool HangUp();
  // A dial service's progress notification.
  void OnDialEvent(unsigned connectionState, unsigned error);

  int GetState() const;
  DWORD GetWait() const;

  // The keep-alive ping's completion (extra wait handle 0): the result decides the next state.
  void OnWaitHandleSignalled(DWORD index) override;
  // Kept, missing replies never drop the link. Cleared at construction; nothing in the program
  // sets it.
  void SetKeepLink(bool keep) { m_bKeepLink = keep; }
  int GetFailureCount() const { return m_nFailureCount; }
  DWORD GetLastActivity() const { return m_dwLastActivity; }
  bool IsPingOutstanding() const { return m_pPingResult != nullptr; }

  static constexpr DWORD kNextCheckMs = 10000;
  static constexpr DWORD kRedialWaitMs = 5000;
  static constexpr int kFailuresBeforeRedial = 3;

 private:
  bool PrepareDialEntry();
  void ResolveClientAddress();
  // The connected state's step: sends the next ping unless one is outstanding.
  void RunConnected();

  CDialUpService m_service;
  mutable std::recursive_mutex m_stateLock;
  int m_nState = eInactive;
  DWORD m_dwWait = 500;
  unsigned m_nLastDisconnectError = 0;
  HANDLE m_hDialThread = nullptr;
  HWND m_hDialWindow = nullptr;
  bool m_bClassRegistered = false;

  // The keep-alive ping, the module thread's own.
  HANDLE m_hPingDone;                          // auto-reset, set by the sender
  std::shared_ptr<CPingResult> m_pPingResult;  // held while a ping is outstanding
  bool m_bPingAwaited = false;                 // its completion is extra wait handle 0
  int m_nFailureCount = 0;                     // consecutive pings without a reply
  bool m_bKeepLink = false;
  DWORD m_dwLastActivity = 0;        // program tick of the last reply
  bool m_bStateWaitRenewed = false;  // a ping result set the state wait during the loop's wait
  bool m_bNoPeerReported = false;
  bool m_bPingRefusedReported = false;  // the refused echo socket logged once
};

}  // namespace RAS
