#pragma once
// The module "PointStoreProcessor": owns the program's point store and opens, closes and starts
// its point files as the map type, the design and the storage card change. The store works only
// while the map type (TerrainRecordingMode) is 8, recorded points; with any other map type the
// module only watches for that setting to change. On a machine that cannot map the thread
// returns at once and handles nothing.

#include <memory>

#include "Kelvor/reporting/PointStore.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/threads/ThreadedModule.h"

class CDesignFileDetails;
class CRemovableStorageDeviceEvent;

namespace reporting {

class CPointStoreProcessor : public CThreadedModule {
 public:
  static constexpr int kRecordedPoints = 8;
  static constexpr DWORD kLoopMs = 100;

  // The store is made here and published at once, with the map reset's hook that clears it
  // (SetRecordedPointsReset); both are withdrawn when the module goes, and a user still holding
  // the store keeps it alive until it lets go.
  CPointStoreProcessor(HANDLE startEvent, bool mappingCapable,
                       SPointStoreServices services = MakeDefaultPointStoreServices());
  ~CPointStoreProcessor() override;

  std::string GetThreadName() const override { return "PointStoreProcessor"; }
  DWORD GetThreadNumber() const override { return 67; }
  void OnSubscribe() override;
  void OnUnsubscribe() override;
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;

  // Reads the map type as the thread does when it starts.
  void ReadMapType();
  int GetMapType() const { return m_nMapType; }
  CPointStore& GetStore() { return *m_pStore; }

 private:
  bool IsActive() const { return m_bMappingCapable && m_nMapType == kRecordedPoints; }

  const bool m_bMappingCapable;
  const std::shared_ptr<CPointStore> m_pStore;
  int m_nMapType = 0;
};

}  // namespace reporting
