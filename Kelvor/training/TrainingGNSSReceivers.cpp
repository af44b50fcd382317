/*
 * Adds the master and, if wanted, the slave GNSS receiver handler to the inner manager's list,
 * each with a callback that logs its valid positions. The callback's state belongs to one
 * receiver, so the first line and the interval of one do not affect the other.
 */
#include "Kelvor/training/TrainingGNSSReceivers.h"

#include <memory>
#include <string>

#include "SharedLib/log/RateLimitedLogLine.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "devices/sensors/GPSPositionData.h"

namespace training {
namespace {

// The positions of one receiver, for the log: the first at once, then one line per interval.
class CPositionLog {
 public:
  explicit CPositionLog(const char* receiver) : m_strReceiver(receiver), m_line(kPositionLogIntervalMs) {}
  void operator()(const CSensorData& record) {
    const auto* position = dynamic_cast<const CGPSPositionData*>(&record);
    // Records of other types and invalid positions neither use up the first line nor enter the
    // count.
    if (!position || position->GetStatus() != eSensorDataValid) return;
    const DWORD now = GetCurrentTickCount();
    // Prepared for each valid position, so a line written later shows the latest one.
    m_line.Prepare(nullptr, eTraceInfo, "Training mode: %s GNSS receiver position %.3f %.3f %.3f",
                   m_strReceiver.c_str(), position->m_position.x, position->m_position.y, position->m_position.z);
    if (m_bFirst) {
      m_bFirst = false;
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", m_line.GetText().c_str());
      m_line.Flush(now);  // the interval starts now
      return;
    }
    m_line.Count();
    m_line.FlushIfDue(now);
  }

 private:
  std::string m_strReceiver;
  CRateLimitedLogLine m_line;
  bool m_bFirst = true;
};

}  // namespace

std::function<void(const CSensorData&)> MakeTrainingPositionLog(const char* receiver) {
  // Copies of the returned function share this one log; with a log in each copy, every copy would
  // write its own first line.
  auto log = std::make_shared<CPositionLog>(receiver);
  return [log](const CSensorData& record) { (*log)(record); };
}

void AddTrainingGNSSReceivers(CInnerManager& manager, bool twoReceivers, unsigned masterInstanceBits) {
  const std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack = manager.GetControlBoxStack();
  // Without a control box stack no handler is added.
  if (!stack) return;
  auto masterLog = std::make_shared<CPositionLog>("master");
  // The instance bits are a mask, 1 << instance: the default 1 is instance 0, and instance 3 would
  // be 8. Earlier handlers are not replaced, so call this once per list.
  manager.GetDeviceHandlers().push_back(std::make_unique<CMasterDessekGPSCANSensorHandler>(
      *stack, masterInstanceBits, kReceiverNoDataTimeoutMs,
      [masterLog](const CSensorData& record) { (*masterLog)(record); }, true, true));
  if (!twoReceivers) return;
  auto slaveLog = std::make_shared<CPositionLog>("slave");
  manager.GetDeviceHandlers().push_back(std::make_unique<CSlaveDessekGPSCANSensorHandler>(
      *stack, kSlaveReceiverInstanceBits, kReceiverNoDataTimeoutMs,
      [slaveLog](const CSensorData& record) { (*slaveLog)(record); }, true));
}

}  // namespace training
