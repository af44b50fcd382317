#pragma once
// What a device handler's test needs around it: the program tick driven by hand, an I/O manager
// thread that is never started (the test plays that thread: it serves a handler's queue with
// Serve and beats with Heartbeat), the device texts, and logs of the published connection
// records and responses.

#include <memory>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/proxy/ProxyThread.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/ResponseLog.h"

// The I/O manager thread of a test, for its wait set; nothing runs on it.
class CIdleIOManagerThread : public CProxyThread<CIOManagerProxy> {
 public:
  CIdleIOManagerThread() : CProxyThread<CIOManagerProxy>(nullptr) {}
  ~CIdleIOManagerThread() override { EndThreadBeforeDestruction(); }
  DWORD GetThreadNumber() const override { return 99; }
  void ThreadBody() override {}
};

// Every published connection record, in publication order, as its subscribers see it.
class CConnectionInfoLog : public CPublishedMessages<CDeviceHandlerConnectionInfo> {
 public:
  std::vector<int32_t> States() const {
    return Collect([](const CDeviceHandlerConnectionInfo& record) { return record.m_nConnectionState; });
  }
};

class CDeviceHandlerTestBench {
 public:
  explicit CDeviceHandlerTestBench(DWORD start = kInitialVirtualTick) : m_clock(start) {}

  // Handles everything queued to the handler, as the I/O manager thread would.
  static void Serve(CDeviceHandlerBase& handler) {
    while (handler.ProcessNextMessage()) {
    }
  }
  // Publishes one heartbeat of that tick synchronously.
  static void PublishHeartbeat(DWORD tick) {
    (new CMessage<CIOManagerHeartbeat>(std::make_shared<const CIOManagerHeartbeat>(tick)))->PublishSynchronous();
  }
  // Moves the tick on and publishes one heartbeat synchronously.
  void Heartbeat(DWORD advanceMs = 0) {
    m_clock.Advance(advanceMs);
    PublishHeartbeat(m_clock.Now());
  }

  CDrivenTickClock m_clock;
  CDeviceTexts m_texts;
  CIdleIOManagerThread m_thread;
  CConnectionInfoLog m_infos;
  CResponseLog m_responses;
};
