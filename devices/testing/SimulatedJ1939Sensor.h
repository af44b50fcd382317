#pragma once
// A scripted J1939 sensor on one node of a memory CAN network: it claims its address, answers
// the request for address claim, the broadcast software-version poll and (when told to) the
// software-identification request, and can fall silent.

#include <cstdint>
#include <string>

#include "devices/can/CANFrameRouter.h"

namespace testing_can {

// A J1939 NAME from its fields (identity number in the low 21 bits).
uint64_t MakeJ1939Name(int manufacturer, int industryGroup, int vehicleSystem, int vehicleSystemInstance, int function,
                       int functionInstance, int ecuInstance, uint32_t identity);

class CSimulatedJ1939Sensor final : public CCANPortRxClient {
 public:
  CSimulatedJ1939Sensor(CCANFrameRouter& router, uint8_t address, uint64_t name);
  ~CSimulatedJ1939Sensor();
  CSimulatedJ1939Sensor(const CSimulatedJ1939Sensor&) = delete;
  CSimulatedJ1939Sensor& operator=(const CSimulatedJ1939Sensor&) = delete;

  void Claim();
  void MoveTo(uint8_t address) { m_address = address; }
  void OnFrameReceived(const CCANFrame& frame) override;
  void OnPortStatus(const CCANPortStatus&) override {}

  bool silent = false;
  bool answersVersion = true;
  std::string softwareId;  // empty: the identification request goes unanswered
  uint8_t ecu = 1;
  uint16_t application = 0x0102, loader = 0x0304;
  int versionReplies = 0;

 private:
  void Send(uint32_t id, const uint8_t* data, uint8_t length);
  CCANFrameRouter& m_router;
  uint8_t m_address;
  uint64_t m_name;
};

}  // namespace testing_can
