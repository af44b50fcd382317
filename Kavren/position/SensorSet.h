#pragma once
// C3DSensorSet: the owner of a machine's positioning sensors, which turns their readings into one
// C3DSolution per measurement. The concrete sets (kerb-and-gutter machine, paver) derive from it.
// It runs on the I/O manager thread as a proxied subscriber and takes no locks.
//
// Every sensor-data kind has a status in the status table. A kind that has never reported is in
// "no data" (4), so a required sensor that is silent keeps the set from giving solutions; a kind
// counts as ready in status 0 (a value) or 2 (an averaged result).
//
// The set passes settings revisions to its sensors (SetTarget) and answers the system snapshot
// by having each sensor write its diagnostic files to "\SystemSnap".

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/messages/SensorDiagnosticsData.h"
#include "Kavren/position/PositionProcessingHandler.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"
#include "devices/sensors/SensorData.h"

class C3DSolution;

namespace kavren {

class C3DSensorSet : public CProxyThreadedSubscriber<CIOManagerProxy> {
 public:
  static constexpr int kStatusTableSize = CSensorData::kKindCount;
  static constexpr DWORD kDefaultEpochPeriodMs = 100;
  static constexpr LONG kSystemSnapshotNotification = 4;

  // The handler may be null (a set built for a test or with nothing to report to).
  explicit C3DSensorSet(CPositionProcessingHandler* handler);
  ~C3DSensorSet() override;
  C3DSensorSet(const C3DSensorSet&) = delete;
  C3DSensorSet& operator=(const C3DSensorSet&) = delete;

  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  // Every sensor's SetTarget with the new revision, in list order.
  void ProcessMessage(std::shared_ptr<const store::CRevision> payload) override;
  // Kind 4 (system snapshot): every sensor writes its diagnostic files first. Every kind is
  // answered.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;

  // The epoch period in ms; the I/O manager waits at most 120 % of it for the next measurement.
  virtual DWORD GetEpochPeriod() const { return kDefaultEpochPeriodMs; }
  // Fills the solution for this measurement; false when none can be given.
  virtual bool CalculateSolution(C3DSolution& solution) = 0;
  // Publishes the diagnostics block when it changed; called at the end of every epoch.
  virtual void PublishSensorDiagnostics(const C3DSolution& solution) = 0;
  // Stops every sensor, in list order.
  virtual void StopSensors();
  // Records the reading's status at its kind and returns the kind. A kind outside the table is
  // not recorded.
  virtual int SetSensorStatus(const CSensorData& data);
  virtual void OnSensorStatus(const CSensorData& data) = 0;

  // Every required kind is in status 0 or 2 (true for an empty list).
  bool AllRequiredSensorsReady() const;
  void SetRequiredSensors(const std::vector<int>& kinds) { m_vecRequiredKinds = kinds; }
  // Appends each sensor's connection record, in list order.
  void CollectDeviceRecords(std::vector<CDeviceHandlerConnectionInfo>& records) const;

  int GetSensorStatus(int kind) const;
  const std::vector<std::shared_ptr<CDeviceHandlerBase>>& GetSensors() const { return m_vecSensors; }
  CPositionProcessingHandler* GetPositionProcessingHandler() const { return m_pHandler; }
  bool AreDimensionsValid() const { return m_bDimensionsValid; }

 protected:
  void AddSensor(std::shared_ptr<CDeviceHandlerBase> sensor) { m_vecSensors.push_back(std::move(sensor)); }
  // Asks the I/O manager to process the measurement just taken in; false without a handler.
  bool ProcessPosition() { return m_pHandler && m_pHandler->ProcessPosition(); }

  std::array<int32_t, kStatusTableSize> m_aSensorStatus;
  std::vector<int> m_vecRequiredKinds;
  std::vector<std::shared_ptr<CDeviceHandlerBase>> m_vecSensors;
  CSensorDiagnosticsData m_diagnostics;
  bool m_bDiagnosticsChanged = false;
  bool m_bDimensionsValid = false;

 private:
  CPositionProcessingHandler* m_pHandler;
};

}  // namespace kavren
