#pragma once
// Test support: an emulated ZB655 sonic tracer plugged into a node of a memory CAN bus. It hears
// every frame sent on the bus (detection's commands among them) and puts its answers on the bus;
// Measure sends one measurement frame. It starts on its factory identifier. Header-only.

#include <vector>

#include "devices/can/CANFrame.h"
#include "devices/can/CANFrameRouter.h"
#include "devices/testing/EmulatedZB655.h"
#include "devices/testing/MemoryCANNetwork.h"

namespace testing_zb655 {

class CZB655OnTheBus : public CCANPortRxClient {
 public:
  explicit CZB655OnTheBus(testing_can::CMemoryCANNetwork::Node& node) : m_node(node) { m_node.router->AddClient(this); }
  virtual ~CZB655OnTheBus() { m_node.router->RemoveClient(this); }
  CZB655OnTheBus(const CZB655OnTheBus&) = delete;
  CZB655OnTheBus& operator=(const CZB655OnTheBus&) = delete;

  void OnFrameReceived(const CCANFrame& frame) override { Send(m_tracer.OnFrame(frame)); }
  void OnPortStatus(const CCANPortStatus&) override {}
  void Measure() { Send(m_tracer.Measure()); }

  CEmulatedZB655 m_tracer{0};

 private:
  void Send(const std::vector<CCANFrame>& frames) {
    for (const CCANFrame& frame : frames) {
      unsigned sent = 0;
      m_node.router->Send(&frame, 1, &sent);
    }
  }
  testing_can::CMemoryCANNetwork::Node& m_node;
};

}  // namespace testing_zb655
