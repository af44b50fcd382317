#pragma once
// CAN receivers' handlers that a device list holds before the calculator's set is built (training
// mode builds them for its simulated receivers), for the device-set tests: each notes its own
// records ("master", "slave") in a log, and the test makes them publish as the receivers report.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/position/StandardDeviceSet.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"

template <class T>
class CPublishingReceiver : public T {
 public:
  using T::Publish;
  using T::T;
};

using CPublishingMasterReceiver = CPublishingReceiver<CMasterDessekGPSCANSensorHandler>;
using CPublishingSlaveReceiver = CPublishingReceiver<CSlaveDessekGPSCANSensorHandler>;

struct CBuiltReceivers {
  CPublishingMasterReceiver* pMaster = nullptr;
  CPublishingSlaveReceiver* pSlave = nullptr;  // only with two receivers

  // Both report a position; the log then holds each handler's own note and what the calculator's
  // entry wrote after it.
  void Report() const {
    pMaster->Publish(CGPSPositionData(1, eSensorDataValid, 0));
    if (pSlave) pSlave->Publish(CGPSPositionData(2, eSensorDataValid, 0));
  }
  // How many receivers' handlers the list holds.
  static size_t Count(const CDeviceHandlerList& list) {
    size_t count = 0;
    for (const auto& handler : list) count += dynamic_cast<CDessekGPSCANSensorHandler*>(handler.get()) ? 1 : 0;
    return count;
  }
};

inline CBuiltReceivers AppendBuiltReceivers(CDeviceHandlerList& list, CJ1939_ControlBoxHandlerStack& stack, bool two,
                                            std::vector<std::string>& log) {
  CBuiltReceivers built;
  built.pMaster =
      AppendHandler(list, std::make_unique<CPublishingMasterReceiver>(
                              stack, 2u, 1000, [&log](const CSensorData&) { log.push_back("master"); }, true, true));
  if (two)
    built.pSlave =
        AppendHandler(list, std::make_unique<CPublishingSlaveReceiver>(
                                stack, 4u, 1000, [&log](const CSensorData&) { log.push_back("slave"); }, true));
  return built;
}
