#pragma once
// What the system snapshot's tests share: a fixture with a temporary system root that holds the
// folder "Card" (where the archives go), a driven tick clock and a trace capture, and a listener
// that queues every compression-complete message.

#include <atomic>
#include <memory>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "ShellLib/SystemSnap.h"
#include "host/file/testing/TempRoot.h"
#include "settings/testing/SettingsTestSupport.h"

class CSystemSnapCompletionListener : public CQueuedMessageHandler {
 public:
  CSystemSnapCompletionListener() { SubscribeToMessage<CSystemSnapCompressionCompleteMessage>(this); }
  ~CSystemSnapCompletionListener() override { UnsubscribeFromMessage<CSystemSnapCompressionCompleteMessage>(this); }
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSystemSnapCompressionCompleteMessage>) override { ++m_count; }
  std::atomic<int> m_count{0};
};

class CSystemSnapTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("Card");
  }

  CDrivenTickClock m_clock;
  CTraceCapture m_trace;
};
