/*
 * Holds the parts that an inner manager builds on and answers bus messages from them. The
 * constructor makes the control box and the controls state and then subscribes; from there
 * settings revisions, controls modes and requests arrive through the ProcessMessage overloads and
 * are passed to the handlers or the controls. Tracked notifications go to the handlers first, and
 * a snapshot is finished by a threaded job. The free functions share one process-wide flag that
 * decides whether the first-build change is still to be sent.
 */
#include "devices/iomanager/InnerManagerParts.h"

#include <atomic>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/iomanager/WriteBuffersJob.h"
#include "devices/j1939/J1939Heartbeat.h"
#include "settings/AppSettings.h"

namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;

constexpr LONG kSystemSnapshotNotification = 4;
constexpr const char* kSnapshotFolder = "\\SystemSnap";
constexpr const char* kSnapshotCANLog = "\\SystemSnap\\Log.can";
constexpr unsigned kFirstDevicesBuiltChange = 85;
constexpr unsigned kDevicesBuiltChange = 46;

std::atomic<bool> g_bDevicesBuiltOnce{false};

void PublishConfigurationChange(unsigned change) {
  (new CMessage<CConfigurationChange>(
       MakePooled<CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(change), 0})))
      ->Publish();
}

}  // namespace

namespace inner_manager {

void Beat(CIOManagerBase& manager, DWORD tick) {
  (new CMessage<CIOManagerHeartbeat>(MakePooled<CIOManagerHeartbeat>(tick)))->PublishSynchronous();
  PublishJ1939Heartbeat();
  manager.GetRouter()->PollPortStatus();
}

void PublishDevicesBuilt() {
  // exchange returns the old value, so only one caller sends 85 even if two managers build at the
  // same moment. The first call publishes 85 and then 46, a second call just 46.
  if (!g_bDevicesBuiltOnce.exchange(true)) PublishConfigurationChange(kFirstDevicesBuiltChange);
  PublishConfigurationChange(kDevicesBuiltChange);
}

// Sets the same flag as a first build does, so the next PublishDevicesBuilt sends 46 without 85.
void SetDeviceRecheckIssued() { g_bDevicesBuiltOnce = true; }

void ResetFirstBuildForTesting() { g_bDevicesBuiltOnce = false; }

}  // namespace inner_manager

CInnerManager::CInnerManager(std::shared_ptr<HW::CCAN_PortBase> port, size_t recordingCapacity, int maxControlsMode)
    : CIOManagerBase(std::move(port), recordingCapacity), m_nMaxControlsMode(maxControlsMode) {
  m_pControlBox =
      std::make_shared<CKelvorControlBoxDeviceHandler>(GetRouter(), std::string(), "Kelvor", CSoftwareVersionRecord{});
  m_pControls = CreateControlsState();
  // Subscribing comes last, when the control box and the controls exist for the message handlers
  // to use.
  SubscribeToMessage<store::CRevision>(this);
  SubscribeToMessage<CAutoControlsEvent>(this);
  SubscribeToMessage<CRequest>(this);
}

CInnerManager::~CInnerManager() {
  // The subscriptions end before any part is deleted, in the reverse order of the constructor.
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CAutoControlsEvent>(this);
  UnsubscribeFromMessage<store::CRevision>(this);
  // A manager that was never stopped still takes its parts down last first.
  while (!m_vecDeviceHandlers.empty()) m_vecDeviceHandlers.pop_back();
  m_pControlBox.reset();
  m_pControls.reset();
}

void CInnerManager::ProcessMessage(std::shared_ptr<const store::CRevision> payload) {
  for (const auto& handler : m_vecDeviceHandlers) handler->SetTarget(static_cast<int>(payload->GetRevision()));
}

void CInnerManager::ProcessMessage(std::shared_ptr<const CAutoControlsEvent> payload) {
  const int value = static_cast<int>(payload->m_Event);
  // With a maximum of 2, the events 1 and 2 set the mode while 0 and 3 are ignored. The controls
  // are tested because a derived manager may already have released them when it stopped.
  if (value >= 1 && value <= m_nMaxControlsMode && m_pControls) m_pControls->SetControlsMode(value);
}

void CInnerManager::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  switch (payload->GetType()) {
    case inner_manager::kDeviceInformationRequest: {
      std::vector<CDeviceHandlerConnectionInfo> records;
      // The records are gathered into a vector of their own, which the response then takes over.
      // An empty handler list still gives an answer, with no records in it.
      for (const auto& handler : m_vecDeviceHandlers) records.push_back(handler->GetConnectionInfo());
      payload->GetTimeoutMessage()->Cancel();
      PublishResponse(new CDeviceInfoResponse(payload->GetId(), eResponseDone, std::move(records)));
      break;
    }
    case inner_manager::kDiagnosticTextRequest:
      // The answer is final: the request's own time-out must not answer it a second time.
      payload->GetTimeoutMessage()->Cancel();
      PublishResponse(new CStringDiagnosticResponse(payload->GetId(), inner_manager::kDiagnosticTextNotAvailable,
                                                    GetDiagnosticText()));
      break;
    // Other request types get no answer here and keep their time-out running.
    default: break;
  }
}

std::shared_ptr<CJ1939_ControlBoxHandlerStack> CInnerManager::GetControlBoxStack() {
  return m_pControlBox ? m_pControlBox->GetSharedStack() : nullptr;
}

const CDeviceHandlerConnectionInfo* CInnerManager::GetControlBoxInfo() const {
  return m_pControlBox ? &m_pControlBox->GetConnectionInfo() : nullptr;
}

const CDeviceHandlerConnectionInfo* CInnerManager::GetDeviceHandlerInfo(size_t index) const {
  // An index past the end gives null. The pointer comes from the handler, so do not keep it beyond
  // the handler's deletion.
  return index < m_vecDeviceHandlers.size() ? &m_vecDeviceHandlers[index]->GetConnectionInfo() : nullptr;
}

void CInnerManager::StopAndDeleteDeviceHandlers() {
  // All handlers are stopped before the first is deleted, so none is still running while another
  // one goes. Popping from the back fixes the order of deletion, which clear() would not promise.
  for (const auto& handler : m_vecDeviceHandlers) handler->Stop();
  while (!m_vecDeviceHandlers.empty()) m_vecDeviceHandlers.pop_back();
}

void CInnerManager::ProcessTrackedNotification(std::shared_ptr<const CTrackedNotificationMessageData> notification,
                                               CMessageInterface* replier) {
  if (!notification) return;
  // Every handler hears of every kind, the snapshot included, before anything is answered.
  for (const auto& handler : m_vecDeviceHandlers) handler->OnFrameworkNotification(notification->GetKind());
  if (notification->GetKind() != kSystemSnapshotNotification) {
    notification->Reply(replier);
    return;
  }
  if (m_pControls) m_pControls->RequestDowngradeToInactive(GetCurrentTickCount(), "SystemSnap taken");
  // From here the job holds the notification and the replier, so this method sends no reply of its
  // own for a snapshot.
  auto* job = new CWriteBuffersOnAnotherThread(notification, replier);
  job->Add(GetFrameBuffer(), kSnapshotCANLog);
  for (const auto& handler : m_vecDeviceHandlers) handler->WriteDiagnosticFiles(kSnapshotFolder);
  // Published last, so the handlers' WriteDiagnosticFiles calls have returned before the job can
  // run and reply.
  PublishThreadedJob(job);
}
