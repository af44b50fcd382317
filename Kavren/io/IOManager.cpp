/*
 * Builds the CAN ports, their routers and the positioning engine in the constructor, and the
 * remaining machine objects on the thread itself, then runs a loop of timed waits. Received frames
 * go from a port through DrainPort to that port's router; ProcessPosition turns sensor data into
 * m_solution and hands it to the interface, the bus and the engine. Both a processed position and
 * a wait without one end in DoEpoch. The watchdog calls BringOutputsToRest from its own thread, so
 * the inhibit flag is atomic and the rest frames sit behind a mutex. Shutdown runs from the
 * handlers to the ports and then to the watchdog.
 */
#include "Kavren/io/IOManager.h"

#include <cstdio>

#include "Kavren/io/ControlBoxHandler.h"
#include "Kavren/io/ControlSystemInterface.h"
#include "Kavren/io/MachineObjects.h"
#include "Kavren/messages/DeviceListResponse.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/position/SensorSet.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "devices/can/DebugCANFrame.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/WriteBuffersJob.h"
#include "devices/j1939/J1939Heartbeat.h"
#include "host/kernel/Thread.h"
#include "settings/AppSettings.h"

namespace kavren {

namespace {

constexpr int kBufferRequest = 1;
constexpr int kBufferAnswer = 0;
// Adding and removing the callback must use this same tag, as removal finds it by nothing else.
constexpr char kRevisionCallbackTag[] = "PavingIOManager";

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// A free function, so the registered callback carries no pointer to an I/O manager.
void PublishRevision(LONG revision) {
  (new CMessage<store::CRevision>(MakePooled<store::CRevision>(store::CRevision(revision))))->Publish();
}

}  // namespace

// Fills just the fields that come from settings; the port options, version and serial stay as the
// caller set them.
void ReadIOManagerSettings(CIOManagerOptions& options) {
  CPavingKeys& keys = GetPavingKeys();
  options.machineType = static_cast<int>(keys.MachineType.GetValue());
  options.kerbMachineModel = static_cast<int>(keys.KerbMachineModel.GetValue());
  options.paverControlInterface = static_cast<int>(keys.PaverMachineControlInterface.GetValue());
  const int capacity = keys.CANPortBuffer.GetValue();
  // A negative key cast straight to size_t would become an enormous capacity, so zero and anything
  // below it give 0.
  options.canBufferCapacity = capacity > 0 ? static_cast<size_t>(capacity) : 0;
  options.watchdogEnabled = keys.IOManagerWatchdog.GetValue() != 0;
}

// The order of the tests sets the precedence: a server host beats the USB option, and either of
// them beats jxo.
std::array<HW::CCANPortDescription, 2> BuildPortDescriptions(const CIOManagerOptions& options) {
  std::array<HW::CCANPortDescription, 2> ports;
  for (size_t i = 0; i < ports.size(); ++i) {
    ports[i].portNumber = static_cast<int>(i);
    if (!options.serverHost.empty()) {
      ports[i].kind = static_cast<int32_t>(HW::ECANPortKind::eOverIP);
      ports[i].host = options.serverHost;
      // With serverPort 5000, port 0 connects to 5000 and port 1 to 5001.
      ports[i].ipPort = options.serverPort + static_cast<int>(i);
      ports[i].channel = static_cast<int>(i);
    } else if (options.canOverUSB) {
      ports[i].kind = static_cast<int32_t>(HW::ECANPortKind::eValueCAN3);
      ports[i].channel = static_cast<int>(i);
    } else if (!options.jxo) {
      ports[i].channel = static_cast<int>(i);
    }
  }
  return ports;
}

// The watchdog gets a reference to this object while it is still being built, which works because
// its thread starts only in ThreadBody. The body reads m_options, as the options parameter has
// been moved from by then.
CIOManager::CIOManager(HANDLE startEvent, CIOManagerOptions options, CPortFactory factory,
                       std::shared_ptr<CPavingMachineObjects> objects, store::CAppSettings* settings)
    : CSubscribingObject(startEvent),
      m_options(std::move(options)),
      m_pObjects(std::move(objects)),
      m_pSettings(settings ? settings : &store::GetAppSettings()),
      m_pWatchdog(std::make_unique<CIOManagerWatchdog>(*this, nullptr)) {
  // Made before the routers because both of them share this one buffer.
  m_pFrameBuffer = std::make_shared<CCANFrameBuffer>(m_options.canBufferCapacity);
  const auto descriptions = BuildPortDescriptions(m_options);
  for (size_t i = 0; i < m_apPorts.size(); ++i) {
    m_apPorts[i] = factory ? factory(descriptions[i]) : HW::CreateCANPort(descriptions[i]);
    m_apRouters[i] = std::make_shared<CCANFrameRouter>(m_apPorts[i], m_pFrameBuffer);
  }
  // The engine is created here and not with the other machine objects, since
  // BuildMachineInterfaces passes it on to the control-system interface.
  m_pEngine = (m_pObjects ? *m_pObjects : GetPavingMachineObjects()).CreateEngine(m_options.machineType);
  if (m_options.machineType == ePaver && m_apPorts[1]) {
    // The raw-CAN devices of a paver run at 125 kbit/s; a port that cannot be set keeps its own.
    static_cast<void>(m_apPorts[1]->SetBitRate(kPaverRawBitRate));
    static_cast<void>(m_apPorts[1]->SetSamplePoint(kPaverRawSamplePoint));
  }
}

CIOManager::~CIOManager() {
  // The thread goes first: nothing may run on it while the machine objects are released.
  EndThreadBeforeDestruction();
  // ThreadBody removes the callback at its end too; this call covers a thread that did not get
  // that far, and otherwise does nothing.
  RemovePostCommitCallback();
  // A watchdog still running (its I/O manager thread never looped) is stopped first.
  if (m_bWatchdogStarted) m_pWatchdog->Die(kWatchdogStopTimeoutMs);
  // The watchdog calls back into this object, so its thread has to be over before the members it
  // uses are released.
  m_pWatchdog->EndThreadBeforeDestruction();
  // Users are released before what they were built from: the set and the interface hold on to the
  // control box's stack, and the interface was given the engine.
  m_pSensorSet.reset();
  m_pInterface.reset();
  m_pControlBox.reset();
  m_pEngine.reset();
}

void CIOManager::RemovePostCommitCallback() {
  // The flag makes repeated calls harmless, so the thread's end and the destructor can both call
  // this.
  if (!m_bPostCommitCallbackAdded) return;
  m_pSettings->RemovePostCommitCallback(kRevisionCallbackTag);
  m_bPostCommitCallbackAdded = false;
}

void CIOManager::ThreadBody() {
  m_pSettings->AddPostCommitCallback(PublishRevision, kRevisionCallbackTag);
  m_bPostCommitCallbackAdded = true;
  WriteTraceIfEnabled(Level(eTraceInfo), "%s started", GetThreadName().c_str());
  if (m_options.watchdogEnabled) {
    // Started before the machine objects are built and the ports opened, so a hang in either step
    // falls within the watchdog's first report window.
    m_bWatchdogStarted = m_pWatchdog->Start();
    if (m_bWatchdogStarted) SetThreadPriorityLevel(m_pWatchdog->GetThreadHandle(), CIOManagerWatchdog::kPriorityLevel);
  }
  // The site-network server of the older link layer is not registered or loaded here: its peer
  // is linked into the program, so this step has nothing to do.
  WriteTraceIfEnabled(Level(eTraceInfo), "Site-network server: linked in, nothing to register");
  BuildMachineInterfaces();
  SetThreadPriorityLevel(GetCurrentThread(), GetTimeCriticalThreadPriority());

  bool portsOpen = true;
  // Counts the ports opened from index 0 upwards. The loop stops at the first failure, so if port
  // 1 fails the count is 1 and only port 0 is closed at the end; if port 0 fails, port 1 is not
  // tried and the count stays 0.
  size_t opened = 0;
  for (size_t i = 0; i < m_apPorts.size() && portsOpen; ++i) {
    if (!m_apPorts[i] || !m_apPorts[i]->Open()) {
      WriteTraceIfEnabled(Level(eTraceError), "Error opening CAN port %u...IOManager thread runs without its ports",
                          static_cast<unsigned>(i));
      portsOpen = false;
    } else {
      opened = i + 1;
    }
  }
  if (!portsOpen) {
    ShutDownMachineObjects();
    WaitWithFailedPort();
  } else {
    for (size_t i = 0; i < m_apPorts.size(); ++i) {
      // The lambda copies the index, so each entry keeps draining its own port after the loop
      // variable is gone.
      m_apReceiveEntries[i] = std::make_unique<CCallbackEvent>(m_apPorts[i]->GetReceiveEvent(),
                                                               [this, i](CCallbackEvent&) { DrainPort(i); });
      AddProxyWaitObject(m_apReceiveEntries[i].get());
    }
    while (!IsStopRequested()) {
      // One kick per pass, so a handler that blocks inside the wait below shows up as missing
      // kicks.
      m_pWatchdog->Kick();
      // Cleared before the wait because ProcessPosition sets it during the wait; afterwards it
      // tells whether this pass still owes an epoch.
      m_bPositionProcessed = false;
      const DWORD period = m_pSensorSet ? m_pSensorSet->GetEpochPeriod() : C3DSensorSet::kDefaultEpochPeriodMs;
      // Multiplied before dividing, since 120 / 100 alone is 1 in integers. A period of 100 gives
      // 120 ms and one of 50 gives 60 ms. The period is read again on each pass, so a change in
      // the set takes effect at the next wait.
      m_dwEpochTimeout.store(period * 120 / 100, std::memory_order_relaxed);
      // A processed position ends the wait early (Interrupt), so an epoch runs once per position.
      m_dwWaitStart.store(GetCurrentTickCount(), std::memory_order_relaxed);
      WaitAndProcessMessages(GetEpochTimeout());
      if (IsStopRequested()) break;
      if (!m_bPositionProcessed) {
        // With the automatics inhibited only the interface's time-out step is left out; DoEpoch
        // still runs, so heartbeats and diagnostics go on.
        if (m_pInterface && !AreAutomaticsInhibited()) m_pInterface->ProcessTimeout(GetCurrentTickCount());
        DoEpoch();
      }
    }
  }

  // Handlers stop while the opened ports are still open; the receive entries go next, and the
  // ports whose events they wait on are closed after that.
  ShutDownMachineObjects();
  for (auto& entry : m_apReceiveEntries) {
    // The wait list was given a raw pointer, so the entry leaves the list before it is destroyed.
    // After a failed port the entries were never made and are null.
    if (entry) RemoveProxyWaitObject(entry.get());
    entry.reset();
  }
  for (size_t i = 0; i < opened; ++i) m_apPorts[i]->Close();
  if (m_bWatchdogStarted) {
    m_pWatchdog->Die(kWatchdogStopTimeoutMs);
    m_bWatchdogStarted = false;
  }
  RemovePostCommitCallback();
  WriteTraceIfEnabled(Level(eTraceInfo), "IOManager all but dead...wait for QYX now");
}

void CIOManager::WaitWithFailedPort() {
  // Makes ProcessPosition and the debug frame handler return early from here on.
  m_bPortFailed = true;
  const DWORD period = m_pSensorSet ? m_pSensorSet->GetEpochPeriod() : C3DSensorSet::kDefaultEpochPeriodMs;
  // The watchdog sizes its short windows by this value, so it is set here just as in the normal
  // loop.
  m_dwEpochTimeout.store(period * 120 / 100, std::memory_order_relaxed);
  bool raised = false;
  DWORD lastRaised = 0;
  while (!IsStopRequested()) {
    m_pWatchdog->Kick();
    const DWORD now = GetCurrentTickCount();
    // The raised flag lets the first warning out at once whatever the tick is. The unsigned
    // difference stays right when the tick wraps: from 0xFFFFFFFB to 5 it is 10.
    if (!raised || now - lastRaised >= kPortFailureRepeatMs) {
      (new CMessage<CQM_FlashingMessageData>(
           MakePooled<CQM_FlashingMessageData>(kPortFailureMessageId, static_cast<uint8_t>(1), std::string())))
          ->Publish();
      raised = true;
      lastRaised = now;
    }
    m_dwWaitStart.store(now, std::memory_order_relaxed);
    WaitAndProcessMessages(GetEpochTimeout());
  }
}

// Runs before each build and again on the way out, twice in all after a failed port, so it has to
// cope with objects that are missing or already stopped.
void CIOManager::ShutDownMachineObjects() {
  if (m_pSensorSet) m_pSensorSet->StopSensors();
  if (m_pInterface) m_pInterface->StopDeviceHandlers();
}

void CIOManager::DrainPort(size_t index) {
  const auto& port = m_apPorts[index];
  unsigned count = 0;
  // Takes at most one batch per call, which lets the wait serve other events and messages between
  // batches.
  if (port && port->Receive(m_aReceiveBuffer.data(), kReceiveBatch, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      CCANFrame& frame = m_aReceiveBuffer[i];
      // The port's index replaces whatever channel the driver reported, so both ports can sit on
      // the same hardware channel and their frames still be told apart.
      frame.channel = static_cast<uint8_t>(index);
      m_apRouters[index]->DeliverReceivedFrame(frame);
    }
  }
  // A wait serves signalled objects before it times out: a bus that never falls silent would keep
  // the time-out path (and with it ProcessTimeout and the heartbeat) from ever running. Once the
  // epoch's time is up the wait ends after this batch.
  if (GetCurrentTickCount() - GetWaitStartTick() >= GetEpochTimeout()) Interrupt();
}

void CIOManager::BuildMachineInterfaces() {
  ShutDownMachineObjects();
  CPavingMachineObjects& objects = m_pObjects ? *m_pObjects : GetPavingMachineObjects();
  CSoftwareVersionPair version;
  version.m_application = CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, m_options.minorVersion);
  version.m_loader = CSoftwareVersion(CSoftwareVersion::kNoBuild, 0, 0);
  // Comes first because its stack is handed to both the interface and the sensor set.
  m_pControlBox = std::make_shared<CControlBoxHandler>(m_apRouters[0], m_options.programVersion, version,
                                                       m_options.controlBoxSerial);
  m_pInterface = objects.CreateControlSystemInterface(m_options.machineType, m_options.kerbMachineModel,
                                                      m_options.paverControlInterface, m_pControlBox->GetStack(),
                                                      m_apRouters[1], m_pEngine);
  {
    // The watchdog is already running at this point and may be reading these lists.
    std::lock_guard<std::mutex> guard(m_restFramesLock);
    for (auto& frames : m_aRestFrames) frames.clear();
    if (m_pInterface) {
      for (const CCANFrame& frame : m_pInterface->GetSafeStateFrames())
        m_aRestFrames[frame.channel == 1 ? 1 : 0].push_back(frame);
    }
  }
  m_pSensorSet = objects.CreateSensorSet(m_options.machineType, m_pControlBox->GetStack(), m_apRouters[1], this);
}

// Returns false, with nothing published and no epoch run, when a sensor is not ready or the
// calculation fails; the loop's time-out then supplies the epoch. The interface gets the solution
// ahead of the bus and the engine.
bool CIOManager::ProcessPosition() {
  // Without both ports nothing is positioned or driven.
  if (m_bPortFailed) return false;
  if (!m_pSensorSet || !m_pSensorSet->AllRequiredSensorsReady()) return false;
  if (!m_pSensorSet->CalculateSolution(m_solution)) return false;
  // While the watchdog has the automatics off, no solution reaches the interface.
  if (m_pInterface && !AreAutomaticsInhibited()) m_pInterface->ProcessSolution(m_solution);
  (new CMessage<C3DSolution>(MakePooled<C3DSolution>(m_solution)))->Publish();
  if (m_pEngine) m_pEngine->PublishNavigationParameters(m_solution);
  DoEpoch();
  // Tells the loop that this pass has had its epoch; without it, the interrupted wait would go on
  // to ProcessTimeout and a second DoEpoch.
  m_bPositionProcessed = true;
  Interrupt();
  return true;
}

const void* CIOManager::GetOutputState() {
  // Without an interface the caller still gets a valid pointer, to two zeros.
  return m_pInterface ? m_pInterface->GetOutputState() : static_cast<const void*>(m_adDefaultOutputState);
}

// On a time-out m_solution still holds what the last calculation left there, and the diagnostics
// are published from that.
void CIOManager::DoEpoch() {
  const DWORD tick = GetCurrentTickCount();
  if (m_pControlBox) m_pControlBox->SendTimeBroadcast(tick);
  for (const auto& router : m_apRouters) router->PollPortStatus();
  PublishJ1939Heartbeat();
  (new CMessage<CIOManagerHeartbeat>(MakePooled<CIOManagerHeartbeat>(tick)))->PublishSynchronous();
  if (m_pSensorSet) m_pSensorSet->PublishSensorDiagnostics(m_solution);
  if (m_pEngine) m_pEngine->PublishScreedModelData(m_solution);
}

size_t CIOManager::BringOutputsToRest() {
  // Set before any frame goes out, so a loop that wakes up meanwhile does not start a new solution
  // on top of the rest frames.
  m_bAutomaticsInhibited.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> guard(m_restFramesLock);
  size_t sent = 0;
  for (size_t i = 0; i < m_aRestFrames.size(); ++i) {
    if (m_aRestFrames[i].empty() || !m_apPorts[i]) continue;
    unsigned accepted = 0;
    // Goes to the port directly, past the router. The total counts accepted frames, so 3 taken out
    // of 4 adds 3.
    m_apPorts[i]->Transmit(m_aRestFrames[i].data(), static_cast<unsigned>(m_aRestFrames[i].size()), &accepted);
    sent += accepted;
  }
  return sent;
}

int CIOManager::OnOffsetParameterWritten(int number, int rawValue) {
  if (!m_pInterface || !m_pInterface->AcceptsSideOffsets()) return kOffsetParameterNotOstrem;
  // Numbers other than 0 and 1 all select side 1; there is no range check.
  const int side = (number == 0 || number == 1) ? 0 : 1;
  // A raw 32500 gives 0.05 m and 31000 gives -0.1 m.
  m_pInterface->SetSideOffset((rawValue - 32000) * 0.0001, side);
  return 0;
}

void CIOManager::ProcessMessage(std::shared_ptr<const CCANBufferingMessage> payload) {
  // The answer is a message of the same type that this object also subscribes to; letting only
  // requests through keeps it from answering itself.
  if (!m_apPorts[0] || static_cast<int>(payload->GetParam()) != kBufferRequest) return;
  (new CMessage<CCANBufferingMessage>(MakePooled<CCANBufferingMessage>(
       CCANBufferingMessage{m_pFrameBuffer, static_cast<ECANBufferingEvent>(kBufferAnswer)})))
      ->Publish();
}

void CIOManager::ProcessMessage(std::shared_ptr<const CDebugCANFrame_Internal> payload) {
  if (m_bPortFailed) return;
  unsigned sent = 0;
  m_apRouters[0]->Send(&payload->GetFrame(), 1, &sent);
}

void CIOManager::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  if (payload->GetType() != kDeviceInformationRequest) return;
  std::vector<CDeviceHandlerConnectionInfo> records;
  if (m_pSensorSet) m_pSensorSet->CollectDeviceRecords(records);
  if (m_pInterface) m_pInterface->CollectDeviceRecords(records);
  if (m_pControlBox) records.push_back(m_pControlBox->GetConnectionInfo());
  // Cancelled before the response is published, so the requester does not get a time-out along
  // with its answer.
  if (const auto timeout = payload->GetTimeoutMessage()) timeout->Cancel();
  PublishResponse(new CDeviceListResponse(payload->GetId(), eResponseDone, std::move(records)));
}

void CIOManager::EngageAutomatics() {
  // The exchange returns the old value, so the trace appears only when the automatics really were
  // off.
  if (m_bAutomaticsInhibited.exchange(false, std::memory_order_acq_rel))
    WriteTraceIfEnabled(Level(eTraceInfo), "IOManager: automatics engaged by the operator");
}

void CIOManager::ProcessMessage(std::shared_ptr<const CIOManagerUIEvent> payload) {
  if (payload && static_cast<unsigned>(payload->GetEvent()) == kEngageAutomaticsEvent) EngageAutomatics();
}

void CIOManager::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  // Each notification must get a reply: other kinds get it here at once, a snapshot through the
  // job.
  if (payload->GetKind() != kSystemSnapshotNotification) {
    payload->Reply(this);
    return;
  }
  auto* job = new CWriteBuffersOnAnotherThread(payload, this);
  job->Add(m_pFrameBuffer, kSnapshotCANLog);
  PublishThreadedJob(job);
}

}  // namespace kavren
