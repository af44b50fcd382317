/*
 * Runs the CAN port and an inner manager's epochs on one I/O manager thread, which other threads
 * steer through events and atomic flags. Initialise makes and opens the port. Activate wakes the
 * thread, and RunActivation then builds an inner manager, waits for the start event, runs epochs
 * while IsActive holds and tears the manager down; Deactivate asks for that end and waits for
 * idle. Received frames pass from the port through OnCANFramesReceived to the inner manager. The
 * port and the inner manager pointer have separate locks.
 */
#include "devices/iomanager/IOManager.h"

#include "devices/iomanager/IOManagerGNC.h"
#include "devices/iomanager/KelvorIOManager.h"

#include <mutex>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"
#include "settings/AppSettings.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/ProgramFacts.h"
#include "settings/schema/SensorSections.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

constexpr int kRestartMachinePositionsChange = 6;
constexpr const char* kRevisionListenerName = "CIOManager";

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

void PublishUIEvent(unsigned event) {
  (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0})))->Publish();
}

}  // namespace

std::unique_ptr<CIOManagerBase> CIOManagerServices::CreateInnerManager(const CInnerManagerArguments& arguments) {
  if (arguments.m_bMachineControl) {
    // The factory lambda captures this, so the services object must outlive the inner manager that
    // keeps the lambda.
    return std::make_unique<CIOManagerGNC>(arguments.m_pPort, arguments.m_bMachineTypeChanged,
                                           arguments.m_nRecordingCapacity,
                                           [this](int mode) { return CreateGNCManagerFactory(mode); });
  }
  return std::make_unique<CKelvorIOManager>(arguments.m_pPort, arguments.m_bAllowLateGPSRight,
                                            arguments.m_nRecordingCapacity, ReadMachineType());
}

std::unique_ptr<CGNCManagerFactoryInterface> CIOManagerServices::CreateGNCManagerFactory(int) {
  return std::make_unique<CNoGNCManagerFactory>();
}

void CIOManagerServices::OnBeeperGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>&) {}

void CIOManagerServices::OnBeeperLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>&) {}

bool CIOManagerServices::IsSimulation() { return GetSystemTypeFlag(); }

bool CIOManagerServices::IsSimulatorInput() {
  CRegistry* registry = GetRegistry();
  return registry && registry->GetCommonApplicationRegKey()->GetBool(regid::CommonApplication::SimulatorInput);
}

int CIOManagerServices::GetGPSCommPort() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetGPSRegKey()->GetByte(regid::GPS::GPSCommPort) : -1;
}

bool CIOManagerServices::IsDesignAnnounced(const std::shared_ptr<const CDesignFileDetails>&) { return false; }

bool CIOManagerServices::ReadDesignPlaneState(const std::shared_ptr<const CDesignPlaneParameters>&, int*, DWORD*) {
  return false;
}

// All four events are manual-reset and stay set until reset by hand. Idle starts signalled, so the
// first Activate passes its opening wait at once.
CIOManager::CIOManager(std::shared_ptr<CIOManagerServices> services, CPortFactory factory)
    : CSubscribingObject(nullptr),
      m_pServices(services ? std::move(services) : std::make_shared<CIOManagerServices>()),
      m_portFactory(factory ? std::move(factory) : CPortFactory(&HW::CreateCANPort)),
      m_hIdle(CreateEvent(nullptr, TRUE, TRUE, nullptr)),
      m_hActive(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_hLeftIdle(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_hDeactivation(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
  SetParamEditQueryResponder(&m_paramEditQueries);
}

CIOManager::~CIOManager() {
  // Only this object's own responder is withdrawn; one that was registered later stays in place.
  if (GetParamEditQueryResponder() == &m_paramEditQueries) SetParamEditQueryResponder(nullptr);
  const bool started = WaitForSingleObject(GetReadyEvent(), 0) == WAIT_OBJECT_0;
  // A thread that never became ready counts as ended, because there is nothing to park.
  const bool ended = !started || WaitForSingleObject(GetFinishedEvent(), 0) == WAIT_OBJECT_0;
  if (!ended) {
    // Linux cannot suspend a thread where it stands: it is parked at its next wait for good.
    WriteTraceIfEnabled(Trace(eTraceError), "CIOManager: the I/O manager thread did not end - parked");
    PublishUIEvent(kThreadWontDie);
  }
  EndThread();
  if (!ended || m_bParked.load()) {
    // The parked thread may hold the inner-manager lock or the wait set's: what it holds stays
    // as it is (the inner manager and the lock are left, not freed), and the port is closed
    // without the wait set.
    std::lock_guard<CCriticalSection> guard(m_portLock);
    m_bPortOpen.store(false);
    if (m_pPort) m_pPort->Close();
    m_pPort.reset();
    static_cast<void>(m_pReceiveEntry.release());
    static_cast<void>(m_pBusListener.release());
    static_cast<void>(m_pInnerLock.release());
    m_pInner = nullptr;
  } else {
    // The wait entry and bus listener go before the inner manager is deleted, so neither can still
    // reach it.
    CloseCANPort();
    {
      std::lock_guard<CCriticalSection> guard(m_portLock);
      m_pPort.reset();
    }
    std::lock_guard<CCriticalSection> guard(*m_pInnerLock);
    delete m_pInner;
    m_pInner = nullptr;
  }
  CloseHandle(m_hIdle);
  CloseHandle(m_hActive);
  CloseHandle(m_hLeftIdle);
  CloseHandle(m_hDeactivation);
}

CIOManager* CIOManager::GetInstance() {
  return dynamic_cast<CIOManager*>(CProxyThread<CIOManagerProxy>::GetInstance());
}

// A server name wins over simulation, and simulation wins over the adapter number. With neither,
// adapter 4 gives kind 4, while adapter 7 falls back to kind 0.
HW::CCANPortDescription CIOManager::BuildPortDescription(const CIOManagerCommandLine& commandLine, bool simulation,
                                                         bool simulatorInput, int gpsCommPort) {
  HW::CCANPortDescription description;
  const int adapter = commandLine.m_nCANAdapter;
  description.kind = adapter == 3 || adapter == 4 || adapter == 5 ? adapter : 0;
  description.useVirtualChannel = commandLine.m_bVirtualCAN;
  description.channel = 0;
  if (!commandLine.m_strServer.empty()) {
    description.kind = static_cast<int32_t>(HW::ECANPortKind::eOverIP);
    description.host = commandLine.m_strServer;
    description.ipPort = commandLine.m_nServerPort;
  } else if (simulation) {
    description.kind = static_cast<int32_t>(HW::ECANPortKind::eOverComPort);
    // The configured port number is used only for simulator input; otherwise -1 is passed on.
    description.comPort = simulatorInput ? gpsCommPort : -1;
  }
  return description;
}

bool CIOManager::Initialise(const CIOManagerCommandLine& commandLine) {
  m_commandLine = commandLine;
  const HW::CCANPortDescription description = BuildPortDescription(
      commandLine, m_pServices->IsSimulation(), m_pServices->IsSimulatorInput(), m_pServices->GetGPSCommPort());
  std::shared_ptr<HW::CCAN_PortBase> port = m_portFactory(description);
  {
    std::lock_guard<CCriticalSection> guard(m_portLock);
    m_pPort = std::move(port);
    // Without a port object there is nothing to open, and no failure event is published here.
    if (!m_pPort) return false;
  }
  OpenCANPort();
  return m_bPortOpen.load();
}

// Does nothing when the port is already open, so Activate can call it every time. A failed open
// drops the port object, and since only Initialise makes one, later calls fail too until it runs
// again.
bool CIOManager::OpenCANPort() {
  if (m_bPortOpen.load()) return true;
  HANDLE receiveEvent = nullptr;
  {
    std::lock_guard<CCriticalSection> guard(m_portLock);
    if (m_pPort && m_pPort->Open()) {
      // Frames queued before the opening are discarded, so the first batch holds no stale ones.
      m_pPort->FlushReceiveQueue();
      receiveEvent = m_pPort->GetReceiveEvent();
      m_bPortOpen.store(true);
    } else {
      m_pPort.reset();
    }
  }
  if (!m_bPortOpen.load()) {
    WriteTraceIfEnabled(Trace(eTraceError), "Error opening CAN port...exiting IOManager thread");
    PublishUIEvent(kCANPortFailedToOpen);
    return false;
  }
  // Added outside the port lock: the wait set's lock is taken first on the I/O manager thread.
  m_pReceiveEntry = std::make_unique<CCallbackEvent>(receiveEvent, [this](CCallbackEvent&) { OnCANFramesReceived(); });
  AddProxyWaitObject(m_pReceiveEntry.get());
  // The lambda shares ownership of the services, so they live at least as long as the listener.
  m_pBusListener = std::make_unique<CCanBusListener>(
      [services = m_pServices] { return ReadPresentDeviceFacts(services->ReadMachineType()); });
  return true;
}

void CIOManager::CloseCANPort() {
  if (!m_bPortOpen.load()) return;
  // Out of the wait set first: Remove returns once no receive batch is being handled.
  if (m_pReceiveEntry) RemoveProxyWaitObject(m_pReceiveEntry.get());
  m_pReceiveEntry.reset();
  m_pBusListener.reset();
  std::lock_guard<CCriticalSection> guard(m_portLock);
  m_bPortOpen.store(false);
  // The port object is kept, which lets a later Activate open it again; FreeCANPort is the call
  // that also drops it.
  if (m_pPort) m_pPort->Close();
}

void CIOManager::ReleaseCANPort() {
  if (WaitForSingleObject(m_hActive, 0) == WAIT_OBJECT_0) {
    WriteTraceIfEnabled(Trace(eTraceFatal),
                        "CIOManager::ReleaseCANPort(): Shouldn't be releasing CAN port whilst IOManager is active");
    return;
  }
  CloseCANPort();
}

void CIOManager::FreeCANPort() {
  CloseCANPort();
  std::lock_guard<CCriticalSection> guard(m_portLock);
  m_pPort.reset();
}

// Returns a shared copy, so the port object stays alive for the caller even if another thread
// resets the member, though it may be closed meanwhile.
std::shared_ptr<HW::CCAN_PortBase> CIOManager::GetPort() const {
  std::lock_guard<CCriticalSection> guard(m_portLock);
  return m_pPort;
}

// Reads at most one batch per call. The port lock covers the read alone, so the inner manager
// handles its frames without it and may call GetPort or take other locks.
void CIOManager::OnCANFramesReceived() {
  unsigned count = 0;
  {
    std::lock_guard<CCriticalSection> guard(m_portLock);
    if (!m_bPortOpen.load() || !m_pPort) return;
    if (!m_pPort->Receive(m_aReceiveBuffer, kReceiveBatch, &count)) return;
  }
  // Frames that arrive while no inner manager runs are read and dropped.
  if (!m_pInner) return;
  for (unsigned i = 0; i < count; ++i) m_pInner->OnFrameReceived(m_aReceiveBuffer[i]);
}

// Waits on the program tick for an answer from the thread. A time-out is treated as final: it is
// logged, announced to the UI, and the thread is parked.
bool CIOManager::WaitForThread(HANDLE event, const char* operation) {
  if (WaitForObjectsOnProgramTick(1, &event, kHandshakeTimeoutMs) == WAIT_OBJECT_0) return true;
  WriteTraceIfEnabled(Trace(eTraceError),
                      "CIOManager::%s(): the I/O manager thread did not answer within %u ms - it is parked", operation,
                      static_cast<unsigned>(kHandshakeTimeoutMs));
  PublishUIEvent(kThreadWontDie);
  // A request: the thread parks at its next wait and is never resumed.
  if (!m_bParked.exchange(true) && GetThreadHandle()) SuspendThread(GetThreadHandle());
  return false;
}

// Success means that the thread has left idle and taken up the activation, not that an epoch has
// run. The start event may be null, in which case the thread does not wait for one.
bool CIOManager::Activate(HANDLE startEvent) {
  if (!WaitForThread(m_hIdle, "Activate")) return false;
  m_hStartEvent.store(startEvent);
  OpenCANPort();
  m_bDeactivationRequested.store(false);
  ResetEvent(m_hDeactivation);
  // Reset before the activation is made pending: a signal left from the previous activation would
  // otherwise satisfy the last wait at once.
  ResetEvent(m_hLeftIdle);
  // Set before the interrupt, so that the woken thread finds it.
  m_bActivationPending.store(true);
  Interrupt();
  // Not the active event itself: an activation without a port may be over before this looks.
  return WaitForThread(m_hLeftIdle, "Activate");
}

// Both signals are needed: the flag ends the epoch loop through IsActive, and the event ends a
// wait for the start event. When the thread is already idle this returns true at once.
bool CIOManager::Deactivate() {
  m_bDeactivationRequested.store(true);
  SetEvent(m_hDeactivation);
  // A running epoch's wait returns at once instead of waiting out its period.
  Interrupt();
  return WaitForThread(m_hIdle, "Deactivate");
}

// Returns with the inner lock held, even when the pointer is null, so each call needs a matching
// ReleaseIOManagerBase. Do not call Deactivate in between: the teardown takes the same lock, so
// the thread could not reach idle and the wait would time out.
CIOManagerBase* CIOManager::GetIOManagerBase() {
  m_pInnerLock->Lock();
  return m_pInner;
}

void CIOManager::ReleaseIOManagerBase() { m_pInnerLock->Unlock(); }

std::string CIOManager::GetThreadName() const {
  // Read on the thread itself, which alone changes the inner manager.
  if (m_pInner && GetCurrentThreadId() == GetThreadIdentifier()) return m_pInner->GetName();
  return "IOManager";
}

// Acts on the calling thread, so it has to be called on the I/O manager thread itself.
void CIOManager::SetPriority(LONG level) {
  m_lPriorityLevel.store(level);
  SetThreadPriorityLevel(GetCurrentThread(), level);
}

void CIOManager::ThreadBody() {
  // Each committed settings revision is republished as a bus message, so listeners need not run
  // inside the commit.
  store::GetAppSettings().AddPostCommitCallback(
      [](LONG revision) {
        (new CMessage<store::CRevision>(MakePooled<store::CRevision>(store::CRevision(revision))))->Publish();
      },
      kRevisionListenerName);
  while (!IsStopRequested()) {
    WaitAndProcessMessages(INFINITE);
    if (IsStopRequested()) break;
    // Taking the flag also clears it, which IsActive requires before the first epoch can run.
    if (m_bActivationPending.exchange(false)) RunActivation();
  }
}

void CIOManager::RunActivation() {
  // Idle is withdrawn before the other two events are set, so when Activate returns, a following
  // Deactivate waits for this activation's end and not for the old idle signal.
  ResetEvent(m_hIdle);
  SetEvent(m_hActive);
  SetEvent(m_hLeftIdle);
  SetPriority(kRunningPriority);

  const int machineType = m_pServices->ReadMachineType();
  // The flag stays set until an inner manager has been built with it, so a change is reported to
  // exactly one of them.
  if (machineType != m_nLastMachineType) {
    m_nLastMachineType = machineType;
    m_bMachineTypeChanged = true;
  }
  {
    std::lock_guard<CCriticalSection> guard(*m_pInnerLock);
    CInnerManagerArguments arguments;
    arguments.m_bMachineControl = m_pServices->IsTindrellEnabled() || machineType == eKWOBLTTT;
    // GetPort takes the port lock while the inner lock is held. Code that holds the port lock must
    // therefore not go on to take the inner lock, or the two threads could deadlock.
    arguments.m_pPort = GetPort();
    arguments.m_pModule = this;
    arguments.m_bMachineTypeChanged = m_bMachineTypeChanged;
    arguments.m_bAllowLateGPSRight = m_commandLine.m_bAllowLateGPSRight;
    arguments.m_nRecordingCapacity = kRecordingCapacity;
    std::unique_ptr<CIOManagerBase> inner = m_pServices->CreateInnerManager(arguments);
    delete m_pInner;
    m_pInner = inner.release();
    m_bMachineTypeChanged = false;
    // Connected under the inner lock, once the new manager's control box stack exists.
    if (m_pBusListener) m_pBusListener->Connect(m_pInner ? m_pInner->GetControlBoxStack() : nullptr);
  }

  // A deactivation ends the wait too: the shell's deactivation never hangs on a start event that
  // is not coming (the manager is then started and torn down without an epoch).
  if (HANDLE start = m_hStartEvent.load()) {
    const HANDLE handles[3] = {start, GetStopEvent(), m_hDeactivation};
    WaitForMultipleObjects(3, handles, FALSE, INFINITE);
  }
  // A stop request skips Start if there is a port. After a deactivation Start still runs, but
  // IsActive is already false, so no epoch follows.
  if (!(IsStopRequested() && GetPort())) {
    if (m_pInner) {
      m_pInner->Start();
      while (IsActive()) m_pInner->RunEpoch(*this);
    } else {
      while (IsActive()) WaitForEvents(kBareEpochMs);
    }
  }

  {
    // Held through the deletion, so a caller between GetIOManagerBase and ReleaseIOManagerBase
    // keeps a valid pointer.
    std::lock_guard<CCriticalSection> guard(*m_pInnerLock);
    // The listener lets go of the stack before the manager that owns it goes.
    if (m_pBusListener) m_pBusListener->Connect(nullptr);
    if (m_pInner) {
      m_pInner->Stop();
      delete m_pInner;
      m_pInner = nullptr;
    }
  }
  // Active is reset before idle is set: a Deactivate that returns on idle can be followed directly
  // by ReleaseCANPort, which refuses while active is signalled.
  ResetEvent(m_hActive);
  SetPriority(kIdlePriority);
  SetEvent(m_hIdle);
}

void CIOManager::WaitForEvents(DWORD milliseconds) { WaitAndProcessMessages(milliseconds); }

// Checked before each epoch. A missing port ends the loop just as a stop, a deactivation or a
// newly pending activation does.
bool CIOManager::IsActive() {
  return !IsStopRequested() && !m_bDeactivationRequested.load() && !m_bActivationPending.load() && GetPort();
}

void CIOManager::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  // Between activations there is no inner manager, and the change is dropped; the next manager is
  // built from scratch.
  if (!m_pInner) return;
  const int change = static_cast<int>(payload->m_Event);
  m_pInner->ProcessConfigurationChange(change, payload->m_Param);
  // Puts back the running priority, which a design announcement may have replaced with
  // kDesignAnnouncedPriority.
  if (change == kRestartMachinePositionsChange) SetPriority(kRunningPriority);
}

void CIOManager::ProcessMessage(std::shared_ptr<const CDesignFileDetails> payload) {
  if (m_pServices->IsDesignAnnounced(payload)) SetPriority(kDesignAnnouncedPriority);
}

void CIOManager::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  // Idle, the I/O manager holds nothing the notification asks about: it answers at once, so that
  // the initiator need not wait out its time-out for a manager between two activations.
  if (m_pInner)
    m_pInner->ProcessTrackedNotification(payload, this);
  else if (payload)
    payload->Reply(this);
}
