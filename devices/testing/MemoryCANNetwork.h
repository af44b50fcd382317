#pragma once
// Several nodes, each a memory port with its own router, joined by one memory bus: what one node
// sends the others receive when Pump runs their I/O manager's read and delivery. All nodes share
// the program tick and the J1939 heartbeat.

#include <memory>
#include <vector>

#include "devices/can/CANFrameRouter.h"
#include "devices/testing/MemoryCANPort.h"

namespace testing_can {

class CMemoryCANNetwork {
 public:
  struct Node {
    std::shared_ptr<CMemoryCANPort> port;
    std::shared_ptr<CCANFrameRouter> router;
  };

  // A new node with its port open; frame recording off.
  Node& AddNode();
  // Delivers waiting frames on every node until no node has any (answers sent while delivering are
  // carried too). Returns the number of frames delivered.
  size_t Pump();
  // One I/O epoch on every node: heartbeat, then port status.
  void Epoch();

  CMemoryCANBus m_bus;  // outlives the ports that detach from it
  std::vector<std::unique_ptr<Node>> m_nodes;
};

}  // namespace testing_can
