/*
 * Passes settings revisions and system snapshots from the message bus to the sensors, in the order
 * they were added, and keeps the last status of each sensor-data kind. The constructor subscribes
 * and the destructor undoes it; in between, SetSensorStatus fills the table that
 * AllRequiredSensorsReady reads through GetSensorStatus.
 */
#include "Kavren/position/SensorSet.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "settings/AppSettings.h"

namespace kavren {

namespace {
const char kSnapshotFolder[] = "\\SystemSnap";
}

C3DSensorSet::C3DSensorSet(CPositionProcessingHandler* handler) : m_pHandler(handler) {
  m_aSensorStatus.fill(eSensorDataNoData);
  SubscribeToMessage<CTrackedNotificationMessageData>(this);
  SubscribeToMessage<store::CRevision>(this);
}

C3DSensorSet::~C3DSensorSet() {
  // Both subscriptions end before the proxy thread is left and while the sensor list still exists,
  // since members are destroyed after this body.
  UnsubscribeFromMessage<store::CRevision>(this);
  UnsubscribeFromMessage<CTrackedNotificationMessageData>(this);
  LeaveProxyThread();
}

void C3DSensorSet::ProcessMessage(std::shared_ptr<const store::CRevision> payload) {
  for (const auto& sensor : m_vecSensors) sensor->SetTarget(payload->GetRevision());
}

void C3DSensorSet::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (payload->GetKind() == kSystemSnapshotNotification) {
    for (const auto& sensor : m_vecSensors) sensor->WriteDiagnosticFiles(kSnapshotFolder);
  }
  // Comes after the writing, so the sender is answered once each sensor's WriteDiagnosticFiles has
  // returned.
  payload->Reply(this);
}

void C3DSensorSet::StopSensors() {
  for (const auto& sensor : m_vecSensors) sensor->Stop();
}

int C3DSensorSet::SetSensorStatus(const CSensorData& data) {
  const int kind = data.GetKind();
  if (kind >= 0 && kind < kStatusTableSize) m_aSensorStatus[static_cast<size_t>(kind)] = data.GetStatus();
  return kind;
}

int C3DSensorSet::GetSensorStatus(int kind) const {
  // An out-of-range kind reads as no data, so a required kind outside the table keeps the set from
  // being ready.
  if (kind < 0 || kind >= kStatusTableSize) return eSensorDataNoData;
  return m_aSensorStatus[static_cast<size_t>(kind)];
}

bool C3DSensorSet::AllRequiredSensorsReady() const {
  for (const int kind : m_vecRequiredKinds) {
    const int status = GetSensorStatus(kind);
    if (status != eSensorDataValid && status != eSensorDataAveraged) return false;
  }
  return true;
}

void C3DSensorSet::CollectDeviceRecords(std::vector<CDeviceHandlerConnectionInfo>& records) const {
  for (const auto& sensor : m_vecSensors) records.push_back(sensor->GetConnectionInfo());
}

}  // namespace kavren
