/*
 * Turns bus messages into actions on the CAN frame router, the frame recording and the derived
 * manager's controls state manager. Received frames come in from the bus or through
 * OnFrameReceived and both ways end in the router, but only the second counts them for the epoch.
 * Design-plane messages pass through the I/O manager module, a state table and SetDesignState,
 * which stores the state and passes on changes. Configuration change 6 reads the design model that
 * those states are checked against; until it arrives the model counts as 0.
 */
#include "devices/iomanager/IOManagerBase.h"

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/can/DebugCANFrame.h"
#include "devices/j1939/J1939Stack.h"
#include "devices/proxy/ProxyThread.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CDeviceCommand = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
using CBufferingMessage = CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>;
using CGradeEvent = CSimpleMessage<EBeeperGradeEvent, unsigned int>;
using CLaserCatcherEvent = CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>;
using COperatorActivity = CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>;

constexpr int kRecordingBufferSizeEvent = 106;
constexpr int kBufferRequest = 1;
constexpr int kBufferAnswer = 0;
constexpr LONG kSystemSnapshotNotification = 4;

// The design-plane state and the design state the controls state manager is given for it (the
// labels name the plane states; only the numbers are used).
struct SDesignPlaneRow {
  int m_nPlaneState;
  const char* m_pszLabel;
  int m_nDesignState;
};
// Plane states 1 and 2 both become design state 2, so the difference between them is lost after
// this table; OnDesignPlaneState therefore tests the plane state itself when there is no design
// model.
constexpr SDesignPlaneRow kDesignPlaneRows[] = {
    {0, "Off Design", 1},
    {1, "On 3D Design", 2},
    {2, "On Fudged Design", 2},
    {3, "Design Data Loading", 3},
};

const TraceHandle& InfoTrace() {
  static const TraceHandle handle{GetDefaultTraceCategory(), eTraceInfo};
  return handle;
}

// The I/O manager of the process, which passes the beeper events on; null while there is none.
CIOManagerModuleInterface* ProcessIOManagerModule() {
  // The cast goes from the proxy thread to an interface that it need not implement, so the result
  // is also null when the thread is some other kind of module. Callers test it each time.
  return dynamic_cast<CIOManagerModuleInterface*>(CProxyThread<CIOManagerProxy>::GetInstance());
}

}  // namespace

// The router is built from the members, not from the port argument, which has been moved from by
// then. This relies on the class declaring the buffer and the port before the router, because
// members are initialised in declaration order.
CIOManagerBase::CIOManagerBase(std::shared_ptr<HW::CCAN_PortBase> port, size_t recordingCapacity)
    : m_pFrameBuffer(std::make_shared<CCANFrameBuffer>(recordingCapacity)),
      m_pPort(std::move(port)),
      m_pRouter(std::make_shared<CCANFrameRouter>(m_pPort, m_pFrameBuffer)) {
  SubscribeToMessage<CUIEvent>(this);
  SubscribeToMessage<CCANFrame>(this);
  SubscribeToMessage<CDeviceCommand>(this);
  SubscribeToMessage<CDebugCANFrame_Internal>(this);
  SubscribeToMessage<CTrackedNotificationReplyMessage>(this);
  SubscribeToMessage<CBufferingMessage>(this);
  SubscribeToMessage<CGradeEvent>(this);
  SubscribeToMessage<CLaserCatcherEvent>(this);
  SubscribeToMessage<CDesignPlaneParameters>(this);
  SubscribeToMessage<COperatorActivity>(this);
}

// Mirrors the constructor in reverse order. A message type added to one list needs its counterpart
// in the other, or the bus would keep a subscriber that is gone.
CIOManagerBase::~CIOManagerBase() {
  UnsubscribeFromMessage<COperatorActivity>(this);
  UnsubscribeFromMessage<CDesignPlaneParameters>(this);
  UnsubscribeFromMessage<CLaserCatcherEvent>(this);
  UnsubscribeFromMessage<CGradeEvent>(this);
  UnsubscribeFromMessage<CBufferingMessage>(this);
  UnsubscribeFromMessage<CTrackedNotificationReplyMessage>(this);
  UnsubscribeFromMessage<CDebugCANFrame_Internal>(this);
  UnsubscribeFromMessage<CDeviceCommand>(this);
  UnsubscribeFromMessage<CCANFrame>(this);
  UnsubscribeFromMessage<CUIEvent>(this);
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  if (!m_pPort || static_cast<int>(payload->m_Event) != kRecordingBufferSizeEvent) return;
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  CKelvorRegKey* key = registry->GetCommonApplicationRegKey();
  const LONG size = payload->m_Param == 1 ? key->GetLong(regid::CommonApplication::CANRecordingBufferSizeLarge)
                                          : key->GetLong(regid::CommonApplication::CANRecordingBufferSize);
  // A zero or negative setting keeps the present capacity; cast to size_t, a negative one would
  // become an enormous size.
  if (size > 0) m_pRouter->SetFrameBufferCapacity(static_cast<size_t>(size));
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CCANFrame> payload) {
  // Goes straight to the router and leaves the epoch's received count alone, unlike
  // OnFrameReceived.
  m_pRouter->DeliverReceivedFrame(*payload);
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CDeviceCommand> payload) {
  const unsigned value = static_cast<unsigned>(payload->m_Event);
  if (value == eJ1939Mute || value == eJ1939UnMute) CJ1939_Stack::ProcessDeviceCommandForEveryStack(value);
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CDebugCANFrame_Internal> payload) {
  // Send needs somewhere to put its count, but nothing reads it: a debug frame that does not go
  // out is neither retried nor reported.
  unsigned sent = 0;
  m_pRouter->Send(&payload->GetFrame(), 1, &sent);
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) {
  if (payload->m_lKind == kSystemSnapshotNotification) m_pRouter->ClearFrameBuffer();
}

// The answer shares the live recording and does not copy it, so a receiver sees frames added later
// and keeps the buffer alive after this manager is destroyed.
void CIOManagerBase::ProcessMessage(std::shared_ptr<const CBufferingMessage> payload) {
  // Only a request is answered: the answer is the same type and must not loop.
  if (!m_pPort || static_cast<int>(payload->m_Param) != kBufferRequest) return;
  (new CMessage<CBufferingMessage>(MakePooled<CBufferingMessage>(
       CBufferingMessage{m_pFrameBuffer, static_cast<ECANBufferingEvent>(kBufferAnswer)})))
      ->Publish();
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CGradeEvent> payload) {
  if (CIOManagerModuleInterface* module = ProcessIOManagerModule()) module->OnBeeperGradeEvent(*payload);
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CLaserCatcherEvent> payload) {
  if (CIOManagerModuleInterface* module = ProcessIOManagerModule()) module->OnBeeperLaserCatcherEvent(*payload);
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) {
  CIOManagerModuleInterface* module = ProcessIOManagerModule();
  int state = 0;
  DWORD tick = 0;
  // When the plane carries no readable state, the last design state stays in force.
  if (module && module->ReadDesignPlaneState(payload, &state, &tick)) OnDesignPlaneState(state, tick);
}

void CIOManagerBase::ProcessMessage(std::shared_ptr<const COperatorActivity> payload) {
  if (CControlsStateInterface* controls = GetControlsStateManager()) controls->SetLastActivityTime(payload->GetValue());
}

void CIOManagerBase::ProcessTrackedNotification(std::shared_ptr<const CTrackedNotificationMessageData> notification,
                                                CMessageInterface* replier) {
  if (notification) notification->Reply(replier);
}

void CIOManagerBase::ProcessConfigurationChange(int change) {
  CControlsStateInterface* controls = GetControlsStateManager();
  switch (change) {
    case 6: {
      m_bDesignModel = ReadDesignModel();
      WriteTraceIfEnabled(InfoTrace(), "IOManager: Restarting machine positions");
      // Assigned directly, not through SetDesignState, so the controls are told even when the
      // state is the same as before, and the loading flag is cleared whatever the earlier state
      // was. With model 1 the state restarts at 1, with model 0 at 0.
      m_nDesignState = m_bDesignModel != 0 ? kDesignOff : kDesignNone;
      if (controls) {
        controls->SetDesignState(m_nDesignState, GetCurrentTickCount());
        controls->SetDataLoading(false);
      }
      break;
    }
    case 18:
      if (controls) controls->OnGuidanceSettingsChanged();
      break;
    case 40:
      if (controls) controls->Reset();
      break;
    default: break;
  }
}

BYTE CIOManagerBase::ReadDesignModel() const {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetNavigationRegKey()->GetByte(regid::Navigation::Model) : 0;
}

void CIOManagerBase::OnDesignPlaneState(int planeState, DWORD tick) {
  for (const SDesignPlaneRow& row : kDesignPlaneRows) {
    if (row.m_nPlaneState != planeState) continue;
    int state = row.m_nDesignState;
    // Without a design model only plane state 2 counts. Plane state 1 maps to 2 in the table but
    // becomes 0 here, and 3 becomes 0 too, so loading is not signalled; plane state 2 stays 2.
    if (m_bDesignModel == 0 && planeState != 2) state = kDesignNone;
    SetDesignState(state, tick);
    return;
  }
}

void CIOManagerBase::SetDesignState(int state, DWORD tick) {
  // A repeated state ends here, so its newer tick is not passed on either.
  if (state == m_nDesignState) return;
  CControlsStateInterface* controls = GetControlsStateManager();
  if (controls) {
    // The flag changes only on entering or leaving the loading state: 2 to 3 sets it, 3 to 2
    // clears it, and 1 to 2 leaves it untouched.
    if (state == kDesignLoading) {
      controls->SetDataLoading(true);
    } else if (m_nDesignState == kDesignLoading) {
      controls->SetDataLoading(false);
    }
  }
  // Stored even when there is no controls state manager, so one that appears later hears nothing
  // until the state changes or configuration change 6 arrives.
  m_nDesignState = state;
  if (controls) controls->SetDesignState(state, tick);
}

const CDeviceHandlerConnectionInfo* CIOManagerBase::GetDeviceInfo(int32_t systemDevice) const {
  const CDeviceHandlerConnectionInfo* found = nullptr;
  for (size_t i = 0; i < GetDeviceHandlerCount(); ++i) {
    const CDeviceHandlerConnectionInfo* info = GetDeviceHandlerInfo(i);
    // The search goes on after a match, so with two handlers for device 49 the later one is
    // returned.
    if (info && info->m_nSystemDevice == systemDevice) found = info;
  }
  return found;
}

size_t CIOManagerBase::GetAllDeviceInfo(std::vector<CDeviceHandlerConnectionInfo>* records) const {
  records->clear();
  if (const CDeviceHandlerConnectionInfo* controlBox = GetControlBoxInfo()) records->push_back(*controlBox);
  const size_t count = GetDeviceHandlerCount();
  for (size_t i = 0; i < count; ++i)
    if (const CDeviceHandlerConnectionInfo* info = GetDeviceHandlerInfo(i)) records->push_back(*info);
  // Counts handlers, not list entries: a control box and three handlers fill four records but
  // return 3, and a handler without a record is skipped in the list yet still counted.
  return count;
}

void CIOManagerBase::OnFrameReceived(const CCANFrame& frame) {
  m_pRouter->DeliverReceivedFrame(frame);
  ++m_nReceivedSinceEpoch;
}

// Reading and clearing are separate steps on a plain counter without a lock, so this must run on
// the same thread as OnFrameReceived, or frames could go uncounted.
unsigned CIOManagerBase::TakeReceivedFrameCount() {
  const unsigned count = m_nReceivedSinceEpoch;
  m_nReceivedSinceEpoch = 0;
  return count;
}
