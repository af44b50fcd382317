#include "devices/testing/FirmwareUpgradeBench.h"

namespace testing_firmware {

CFirmwareUpgradeBench::Factory CFirmwareUpgradeBench::RawFactory(bool broadcastSboot) {
  return [this, broadcastSboot](std::shared_ptr<const CFirmwareUpgradeRequest> request) -> std::unique_ptr<Handler> {
    if (!m_pRawStack) {
      m_pRawStack = std::make_shared<CCAN_Stack>(m_bus.m_pRouter, [this](const CCANFrame& frame) {
        if (m_pHandler) m_pHandler->OnCANFrame(frame, frame.time);
      });
    }
    return std::make_unique<CLindoveFirmwareUpgradeRequestHandler<CCAN_Stack>>(std::move(request), m_pRawStack, 5000,
                                                                               broadcastSboot);
  };
}

void CFirmwareUpgradeBench::Start(const std::string& file, uint8_t address, bool loadAsLoader, const Factory& factory) {
  const CDeviceHandlerConnectionInfo target(30, CSoftwareVersionPair{}, address, "Device", 2, false, 0);
  m_pRequest = std::make_shared<const CFirmwareUpgradeRequest>(file, target, loadAsLoader);
  m_pHandler = (factory ? factory : RawFactory())(m_pRequest);
  m_bFinished = false;
  m_answers.clear();
}

void CFirmwareUpgradeBench::Deliver() {
  std::vector<CCANFrame> due;
  due.swap(m_answers);
  for (const CCANFrame& answer : due) {
    if (m_beforeAnswer) m_beforeAnswer(answer);
    m_bus.Receive(answer);
  }
  for (const CCANFrame& frame : m_bus.TakeSent()) {
    m_sent.push_back(frame);
    for (const CCANFrame& answer : m_monitor.OnFrame(frame)) m_answers.push_back(answer);
  }
}

void CFirmwareUpgradeBench::Step(DWORD ms) {
  m_bus.m_clock.Advance(ms);
  if (!m_pHandler) return;
  const bool finished = m_pHandler->ProcessPeriodic(m_bus.m_clock.Now());
  Deliver();
  if (finished) {
    m_pHandler.reset();
    m_bFinished = true;
    Deliver();
  }
}

bool CFirmwareUpgradeBench::RunToEnd(DWORD limitMs) {
  for (DWORD elapsed = 0; m_pHandler && elapsed < limitMs; elapsed += kStep) Step();
  return m_bFinished;
}

size_t CFirmwareUpgradeBench::SentCount(uint32_t id) const {
  size_t count = 0;
  for (const CCANFrame& frame : m_sent) count += frame.id == id;
  return count;
}

}  // namespace testing_firmware
