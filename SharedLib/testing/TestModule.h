#pragma once
// A threaded module for tests: subscribes to the test message types, records what it handles,
// and runs either a body the test gives or the usual loop (WaitAndProcessMessages with its
// period, then one round of periodic work). Brings the polling wait its tests use.

#include <atomic>
#include <functional>
#include <string>

#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"
#include "host/testing/Eventually.h"

using host::testing::Eventually;

inline bool IsSignalled(HANDLE handle, DWORD ms = 0) { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }

// A manual-reset event owned by the test.
struct CTestEvent {
  HANDLE m_handle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ~CTestEvent() { CloseHandle(m_handle); }
  void Set() const { SetEvent(m_handle); }
  bool Wait(DWORD ms = 10000) const { return IsSignalled(m_handle, ms); }
};

class CTestModule : public CRecordingHandler<CThreadedModule> {
 public:
  using Body = std::function<void(CTestModule&)>;

  CTestModule(HANDLE startEvent, std::string name, Body body = Body())
      : CRecordingHandler<CThreadedModule>(startEvent), m_strName(std::move(name)), m_body(std::move(body)) {}
  ~CTestModule() override { EndThreadBeforeDestruction(); }

  std::string GetThreadName() const override { return m_strName; }
  DWORD GetThreadNumber() const override { return 99; }

  void OnSubscribe() override {
    m_dwSubscribedOn = GetCurrentThreadId();
    if (m_pSubscribeGate) m_pSubscribeGate->Wait(INFINITE);
    SubscribeToMessage<CDoubleMessage>(this);
  }
  void OnUnsubscribe() override { UnsubscribeFromMessage<CDoubleMessage>(this); }

  void ThreadBody() override {
    m_bodyStarted.Set();
    if (m_body) {
      m_body(*this);
      return;
    }
    while (!IsStopRequested()) {
      m_bLastResult = WaitAndProcessMessages(m_dwPeriod);
      ++m_periodicRounds;
    }
  }

  const std::string m_strName;
  Body m_body;
  DWORD m_dwPeriod = 100;
  const CTestEvent* m_pSubscribeGate = nullptr;  // OnSubscribe waits for it when set
  std::atomic<DWORD> m_dwSubscribedOn{0};
  CTestEvent m_bodyStarted;
  std::atomic<int> m_periodicRounds{0};
  std::atomic<bool> m_bLastResult{false};
};
