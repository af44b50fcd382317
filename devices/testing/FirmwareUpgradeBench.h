#pragma once
// What a firmware upgrade's test needs around it: a fresh system root for the firmware files, one
// CAN port driven by hand with the emulated boot monitor on the far side of it, the upgrade's
// progress responses and device commands as published, and a pump that ticks the request handler
// and carries frames both ways until the bus is quiet.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/CANPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/can/CANStack.h"
#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"
#include "devices/testing/DeviceTexts.h"
#include "devices/testing/EmulatedBootMonitor.h"
#include "devices/testing/J1939TestBench.h"
#include "host/file/testing/TempRoot.h"

namespace testing_firmware {

// Every CCANProgressResponse published while it exists: (status, progress).
class CProgressLog : public CPublishedMessages<CResponse> {
 public:
  std::vector<std::pair<LONG, DWORD>> Entries() const {
    std::vector<std::pair<LONG, DWORD>> entries;
    for (const auto& response : All())
      if (auto progress = std::dynamic_pointer_cast<const CCANProgressResponse>(response))
        entries.emplace_back(progress->m_lStatus, progress->m_dwProgress);
    return entries;
  }
  // The status of the last response; -1 when none came.
  LONG LastStatus() const {
    const auto entries = Entries();
    return entries.empty() ? -1 : entries.back().first;
  }
};

// The device commands published while it exists (0 mute, 1 resume).
class CDeviceCommandLog : public CPublishedMessages<CSimpleMessage<EDeviceCommandEvent, unsigned int>> {
 public:
  std::vector<int> Events() const {
    return Collect([](const CSimpleMessage<EDeviceCommandEvent, unsigned int>& command) {
      return static_cast<int>(command.m_Event);
    });
  }
};

class CFirmwareUpgradeBench : public host::testing::CTempRootTest {
 public:
  static constexpr DWORD kStep = 10;  // ms between periodic steps

 protected:
  using Handler = CLindoveFirmwareUpgradeProtocol;
  using Factory = std::function<std::unique_ptr<Handler>(std::shared_ptr<const CFirmwareUpgradeRequest>)>;

  // The raw-CAN upgrade over a raw stack of the port, as the raw-CAN device handler makes it.
  Factory RawFactory(bool broadcastSboot = false);
  // Starts an upgrade of the file (a Windows path) for the device at that address.
  void Start(const std::string& file, uint8_t address, bool loadAsLoader = false, const Factory& factory = {});
  // Puts the monitor's answers of the last step on the bus, then gives it what the handler sent;
  // its answers to that come on the next step, as a device takes its time to answer.
  void Deliver();
  // One periodic step `ms` later; the handler goes when it reports finished.
  void Step(DWORD ms = kStep);
  // Steps until the handler has finished or the time has run out; whether it finished.
  bool RunToEnd(DWORD limitMs = 600000);
  // Frames the handler sent with that identifier.
  size_t SentCount(uint32_t id) const;

  CTraceCapture m_trace{ETraceCaptureDebug::DebugLinesOn};
  CDeviceTexts m_texts;
  testing_can::CJ1939TestBench m_bus;
  CEmulatedBootMonitor m_monitor{40};
  CProgressLog m_progress;
  CDeviceCommandLog m_commands;
  std::shared_ptr<CCAN_Stack> m_pRawStack;
  std::shared_ptr<const CFirmwareUpgradeRequest> m_pRequest;
  std::unique_ptr<Handler> m_pHandler;
  std::vector<CCANFrame> m_sent;     // every frame the handler sent, in order
  std::vector<CCANFrame> m_answers;  // the monitor's answers, due on the next step
  bool m_bFinished = false;
  // Called with each answer of the monitor before it is put on the bus.
  std::function<void(const CCANFrame&)> m_beforeAnswer;
};

}  // namespace testing_firmware
