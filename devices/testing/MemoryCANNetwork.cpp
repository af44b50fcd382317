/*
 * Joins nodes over one memory bus: a transmit queues the frame on the other nodes' ports, and Pump
 * hands it to their routers, whose answers queue in turn.
 */
#include "devices/testing/MemoryCANNetwork.h"

#include "devices/j1939/J1939Heartbeat.h"

namespace testing_can {

CMemoryCANNetwork::Node& CMemoryCANNetwork::AddNode() {
  auto node = std::make_unique<Node>();
  node->port = std::make_shared<CMemoryCANPort>(static_cast<int>(m_nodes.size()), &m_bus);
  node->port->Open();
  node->router = std::make_shared<CCANFrameRouter>(node->port, nullptr);
  m_nodes.push_back(std::move(node));
  // The list holds pointers, so this reference stays valid as more nodes are added.
  return *m_nodes.back();
}

size_t CMemoryCANNetwork::Pump() {
  size_t delivered = 0;
  CCANFrame frames[255];
  // Ends after a full pass in which no node had a frame, so nodes that answer each other without
  // end would keep it running.
  for (bool more = true; more;) {
    more = false;
    for (auto& node : m_nodes) {
      unsigned count = 0;
      if (!node->port->Receive(frames, 255, &count) || count == 0) continue;
      more = true;
      for (unsigned i = 0; i < count; ++i) node->router->DeliverReceivedFrame(frames[i]);
      delivered += count;
      node->port->ClearSent();
    }
  }
  return delivered;
}

void CMemoryCANNetwork::Epoch() {
  PublishJ1939Heartbeat();
  for (auto& node : m_nodes) node->router->PollPortStatus();
  for (auto& node : m_nodes) node->port->ClearSent();
}

}  // namespace testing_can
