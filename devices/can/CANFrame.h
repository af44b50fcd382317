#pragma once
// The frame record every CAN adapter delivers and every CAN client sends, and the port status
// record an adapter fills from its driver.

#include <cstdint>
#include <cstring>

struct CCANFrame {
  uint32_t id = 0;        // the identifier alone: 29 bits when extended, 11 bits otherwise; no flag bits
  uint32_t time = 0;      // program tick (ms) when received or created
  uint8_t length = 0;     // data bytes used, 0..8
  uint8_t extended = 1;   // 1: 29-bit identifier
  uint8_t channel = 0;    // 0 for every frame a port delivers
  uint8_t data[8] = {};   // bytes beyond `length` carry no meaning
};

// Every field starts at zero; an adapter fills what its driver reports.
struct CCANPortStatus {
  uint8_t rxFrames = 0;       // frames waiting in the receive queue (low 8 bits)
  uint8_t txFrames = 0;       // frames waiting to be transmitted
  uint16_t globalStatus = 0;  // adapter global status word
  uint8_t txErrors = 0;       // transmit error counter
  uint8_t rxErrors = 0;       // receive error counter
  uint32_t busOff = 0;        // 1 while the port cannot carry traffic
  uint32_t rxOverruns = 0;
  uint32_t txLoad = 0;
  uint32_t txAcks = 0;
  uint32_t rxLost = 0;        // received frames lost (a receive queue that overflowed)
};

// What the frame router calls for each received frame and each port status poll.
class CCANPortRxClient {
 public:
  virtual void OnFrameReceived(const CCANFrame& frame) = 0;
  virtual void OnPortStatus(const CCANPortStatus& status) = 0;

 protected:
  ~CCANPortRxClient() = default;
};
