#pragma once
// Test support of the valve pages: the valve modules' side, keeping every drive entry published
// with its validity, in order.

#include <memory>
#include <utility>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "devices/framework/ValveDriveContainer.h"

namespace valves::testing {

using Drive = std::pair<CValveDriveEntry, DWORD>;

class CDriveRecorder : public CMessageTrigger {
 public:
  CDriveRecorder() { SubscribeToMessage<CValveDriveContainer>(this); }
  ~CDriveRecorder() override { UnsubscribeFromMessage<CValveDriveContainer>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CValveDriveContainer> container) override {
    for (int i = 0; i < container->GetCount(); ++i)
      m_drives.push_back({container->GetEntry(i), container->m_dwDriveTimeoutMs});
  }
  std::vector<Drive> m_drives;
};

}  // namespace valves::testing
