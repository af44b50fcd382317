#include "devices/iomanager/InnerManagerParts.h"

#include <atomic>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/iomanager/IOManagerBase.h"
#include "devices/j1939/J1939Heartbeat.h"

namespace inner_manager {
namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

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

// Writes the system snapshot's CAN logs on the worker thread, so the epochs are not held up by
// the storage card, and then answers the snapshot's notification.
class CWriteBuffersOnAnotherThread : public CThreadedJob {
 public:
  CWriteBuffersOnAnotherThread(std::shared_ptr<const CTrackedNotificationMessageData> notification,
                               CMessageInterface* replier)
      : m_pNotification(std::move(notification)), m_pReplier(replier) {}

  void Add(std::shared_ptr<CCANFrameBuffer> buffer, std::string path) {
    m_vecEntries.push_back(SEntry{std::move(buffer), std::move(path)});
  }

  void Run() const override {
    for (const SEntry& entry : m_vecEntries) {
      // An empty ring writes no file; only frames that could not be written are a fault.
      if (!entry.m_pBuffer->WriteLog(entry.m_strPath) && entry.m_pBuffer->GetCount() > 0)
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                            "SystemSnap: Error creating '%s' file.", entry.m_strPath.c_str());
    }
    if (m_pNotification) m_pNotification->Reply(m_pReplier);
  }

 private:
  struct SEntry {
    std::shared_ptr<CCANFrameBuffer> m_pBuffer;
    std::string m_strPath;
  };
  std::shared_ptr<const CTrackedNotificationMessageData> m_pNotification;
  CMessageInterface* m_pReplier;
  std::vector<SEntry> m_vecEntries;
};

}  // namespace

bool AnswerRequest(const CRequest& request, const CDeviceHandlerList& handlers, const std::string& diagnosticText) {
  switch (request.GetType()) {
    case kDeviceInformationRequest: {
      std::vector<CDeviceHandlerConnectionInfo> records;
      for (const auto& handler : handlers) records.push_back(handler->GetConnectionInfo());
      request.GetTimeoutMessage()->Cancel();
      PublishResponse(new CDeviceInfoResponse(request.GetId(), eResponseDone, std::move(records)));
      return true;
    }
    case kDiagnosticTextRequest:
      request.GetTimeoutMessage()->Cancel();
      PublishResponse(new CStringDiagnosticResponse(request.GetId(), kDiagnosticTextNotAvailable, diagnosticText));
      return true;
    default: return false;
  }
}

void ProcessTrackedNotification(CIOManagerBase& manager, CControlsStateManager* controls,
                                const CDeviceHandlerList& handlers,
                                std::shared_ptr<const CTrackedNotificationMessageData> notification,
                                CMessageInterface* replier) {
  if (!notification) return;
  if (notification->GetKind() != kSystemSnapshotNotification) {
    notification->Reply(replier);
    return;
  }
  if (controls) controls->RequestDowngradeToInactive(GetCurrentTickCount(), "SystemSnap taken");
  auto* job = new CWriteBuffersOnAnotherThread(notification, replier);
  job->Add(manager.GetFrameBuffer(), kSnapshotCANLog);
  for (const auto& handler : handlers) handler->WriteDiagnosticFiles(kSnapshotFolder);
  PublishThreadedJob(job);
}

void Beat(CIOManagerBase& manager, DWORD tick) {
  (new CMessage<CIOManagerHeartbeat>(MakePooled<CIOManagerHeartbeat>(tick)))->PublishSynchronous();
  PublishJ1939Heartbeat();
  manager.GetRouter()->PollPortStatus();
}

void PublishDevicesBuilt() {
  if (!g_bDevicesBuiltOnce.exchange(true)) PublishConfigurationChange(kFirstDevicesBuiltChange);
  PublishConfigurationChange(kDevicesBuiltChange);
}

void ResetFirstBuildForTesting() { g_bDevicesBuiltOnce = false; }

}  // namespace inner_manager
