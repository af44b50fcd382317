#pragma once
// Connects a J1939 device handler to a protocol state machine of the state framework: feeds the
// machine the device's messages and time, and carries out its commands through the handler's
// stack. As the machine's parent it learns when the machine finishes; as its source it takes the
// machine's subscriptions (message and tick lists) and commands (send, read the addresses).
// Times given to the machine are the tick in ms times 1000.

#include <cstdint>

#include "devices/j1939/J1939Message.h"
#include "devices/statemachine/StateMachine.h"
#include "host/win/WinTypes.h"

class CJ1939DeviceHandler;

class CBabbleStateWrapper : public ST_State, public ST_Source {
 public:
  // What a feed tells: whether the machine finished, and with which result.
  enum EFeedResult : int32_t { eRunning = 0, eFinishedOtherwise = 1, eFinishedDone = 2 };

  // The machine's root state; neither it nor the handler is owned.
  CBabbleStateWrapper(CJ1939DeviceHandler* handler, ST_State* machine);
  // Stops the machine and the wrapper when active, and empties the lists.
  ~CBabbleStateWrapper() override;

  using ST_State::Start;
  // Starts the wrapper and then the machine, with the wrapper as its parent and source.
  void Start();
  int32_t FeedMessage(const CJ1939Message& message);
  int32_t FeedTime(DWORD tick);

  void OnEvent(int64_t now, ST_State* from, unsigned event) override;
  void Subscribe(int kind, ST_Subscription* node) override;
  // 0 done, -1 failed.
  int Control(ST_Record& record) override;

  unsigned GetLastResult() const { return m_uLastResult; }

 private:
  unsigned m_uLastResult = 0;
  int32_t m_nFeedResult = eRunning;
  ST_SubscriptionList m_messageSubscribers;
  ST_SubscriptionList m_timeSubscribers;
  ST_State* m_pMachine;
  CJ1939DeviceHandler* m_pHandler;
};
