#include "Kelvor/training/TrainingUnsimulatedDevices.h"

#include "SharedLib/trace/Trace.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/KV835LindoveDeviceHandler.h"
#include "devices/handlers/OB587DeviceHandler.h"
#include "devices/handlers/OZ538DeviceHandler.h"
#include "devices/handlers/ProlecDualAxisDeviceHandler.h"
#include "devices/handlers/ProlecLCDeviceHandler.h"
#include "devices/handlers/ProlecSingleAxisDeviceHandler.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/iomanager/InnerManagerParts.h"

namespace training {
namespace {

constexpr int kRequired = 2;
constexpr int kAvailable = 1;

bool HasNoProtocol(const CDeviceHandlerBase& handler) {
  return dynamic_cast<const CKV755DeviceHandler*>(&handler) || dynamic_cast<const CWQ755DeviceHandler*>(&handler) ||
         dynamic_cast<const COB587DeviceHandler*>(&handler) || dynamic_cast<const COZ538DeviceHandler*>(&handler) ||
         dynamic_cast<const CProlecSingleAxisDeviceHandler*>(&handler) ||
         dynamic_cast<const CProlecDualAxisDeviceHandler*>(&handler) ||
         dynamic_cast<const CProlecLCDeviceHandler*>(&handler) ||
         dynamic_cast<const CKV835LindoveDeviceHandler*>(&handler);
}

// The tracking total station: played on the bus, but started by the training machine itself, and
// connected only once the instrument tracks. (Its radio's entry never joins the monitor's set, and
// a change of its expectation would report the radio, still unfound, at once.)
bool IsStartedByTraining(const CDeviceHandlerBase& handler) {
  return dynamic_cast<const CQYJCANSensorHandler*>(&handler) != nullptr;
}

}  // namespace

std::vector<std::string> ReleaseUnsimulatedDevices(CInnerManager& manager) {
  std::vector<std::string> released;
  for (const auto& handler : manager.GetDeviceHandlers()) {
    if (!handler || handler->GetConnectionInfo().m_nExpectation != kRequired) continue;
    const bool unsimulated = HasNoProtocol(*handler);
    if (!unsimulated && !IsStartedByTraining(*handler)) continue;
    handler->SetExpectation(kAvailable);
    released.push_back(handler->GetName());
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        unsimulated ? "Training mode: %s is not simulated - not required"
                                    : "Training mode: %s is started by the training machine - not required",
                        released.back().c_str());
  }
  return released;
}

}  // namespace training
