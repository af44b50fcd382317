#pragma once
// A CAN frame that a module hands to the I/O manager to send on the bus (diagnostic traffic such
// as the system monitor's CPU-usage frames).

#include "devices/can/CANFrame.h"

class CDebugCANFrame_Internal {
 public:
  explicit CDebugCANFrame_Internal(const CCANFrame& frame) : m_frame(frame) {}
  const CCANFrame& GetFrame() const { return m_frame; }

 private:
  CCANFrame m_frame;
};
