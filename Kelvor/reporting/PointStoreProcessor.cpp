/*
 * Keeps the recorded-point store in step with the machine. The constructor creates the store and
 * publishes it for the whole program; bus messages about settings, designs and storage cards then
 * open, close or renew its point file. Handlers other than the device change do nothing while the
 * module is inactive, and without mapping capability the thread ends at once.
 */
#include "Kelvor/reporting/PointStoreProcessor.h"

#include "Kelvor/coverage/ClearMapDialog.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/DesignFileDetails.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "settings/schema/CommonSections.h"

namespace reporting {

namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;

}  // namespace

CPointStoreProcessor::CPointStoreProcessor(HANDLE startEvent, bool mappingCapable, SPointStoreServices services)
    : CThreadedModule(startEvent),
      m_bMappingCapable(mappingCapable),
      m_pStore(std::make_shared<CPointStore>(std::move(services))) {
  SetPointStore(m_pStore);
  // The map reset of recorded points clears the program's store, whichever module holds it.
  SetRecordedPointsReset([] {
    // Looked up at each call rather than captured, so the callback holds no pointer to this
    // module. Without a store the reset reports false.
    const std::shared_ptr<CPointStore> store = GetPointStore();
    return store && store->ClearPoints();
  });
}

CPointStoreProcessor::~CPointStoreProcessor() {
  // The thread must end first, as its handlers use m_pStore.
  EndThreadBeforeDestruction();
  ClearPointStore(m_pStore.get());
  // The callback stays when another module has published its own store in the meantime, since it
  // serves that one too.
  if (!GetPointStore()) SetRecordedPointsReset(nullptr);
}

void CPointStoreProcessor::OnSubscribe() {
  SubscribeToMessage<CDeviceChange>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CDesignFileDetails>(this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
}

void CPointStoreProcessor::OnUnsubscribe() {
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  UnsubscribeFromMessage<CDesignFileDetails>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CDeviceChange>(this);
}

void CPointStoreProcessor::ReadMapType() {
  m_nMapType = ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode);
}

void CPointStoreProcessor::ThreadBody() {
  // The starting value against which a later device change is compared.
  ReadMapType();
  if (!m_bMappingCapable) return;
  while (!IsStopRequested()) WaitAndProcessMessages(kLoopMs);
}

void CPointStoreProcessor::ProcessMessage(std::shared_ptr<const CDeviceChange> payload) {
  if (!m_bMappingCapable || static_cast<int>(payload->m_Event) != 1) return;
  const int mapType = ReadByte(ESection::eCoverage, regid::Coverage::TerrainRecordingMode);
  // A changed map type is noted even while the module is inactive; only opening the file depends
  // on IsActive.
  if (mapType != m_nMapType) m_pStore->SetPromptPending(true);
  m_nMapType = mapType;
  if (IsActive()) m_pStore->OpenPointFile(false);
}

void CPointStoreProcessor::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (!IsActive()) return;
  const int change = static_cast<int>(payload->m_Event);
  // Change 6 loads the machine's newest file again, while 15 with a nonzero parameter starts a new
  // one.
  if (change == 6)
    m_pStore->OpenPointFile(false);
  else if (change == 15 && payload->m_Param != 0)
    m_pStore->StartNewPointFile();
}

void CPointStoreProcessor::ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) {
  // Only details with an empty path and a nonzero kind go on to close the file.
  if (!IsActive() || !payload || !payload->m_strPath.empty() || payload->m_nKind == 0) return;
  // A file that is still loading is not closed by this message.
  if (!m_pStore->IsLoading()) m_pStore->ClosePointFile();
}

void CPointStoreProcessor::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (!IsActive() || !payload) return;
  if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable)
    m_pStore->OpenPointFile(false);
  else if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardRemoved)
    m_pStore->ClosePointFile();
}

}  // namespace reporting
