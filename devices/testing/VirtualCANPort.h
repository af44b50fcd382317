#pragma once
// A CAN port on the host's virtual CAN bus, for tests: opening attaches a node to the named bus,
// its handle is the receive event, frames come stamped with the program tick, and bus-off of the
// node or the bus shows in the status.

#include <memory>
#include <string>

#include "devices/can/CANPortBase.h"
#include "host/can/VirtualCANBus.h"

namespace testing_can {

class CVirtualCANPort : public HW::CCAN_PortBase {
 public:
  CVirtualCANPort(std::string busName, std::string nodeName, int portNumber = 0);
  ~CVirtualCANPort() override;

  bool Open() override;
  bool Close() override;
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  bool GetStatus(CCANPortStatus& status) override;
  void FlushReceiveQueue() override;
  HANDLE GetReceiveEvent() override { return m_hNode; }

  std::shared_ptr<host::CVirtualCANNode> GetNode() const { return m_pNode; }

 private:
  std::string m_strBus;
  std::string m_strNode;
  HANDLE m_hNode = nullptr;
  std::shared_ptr<host::CVirtualCANNode> m_pNode;
};

}  // namespace testing_can
