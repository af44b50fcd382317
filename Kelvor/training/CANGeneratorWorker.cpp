#include "Kelvor/training/CANGeneratorWorker.h"

#include <algorithm>

#include "Kelvor/training/TrainingCANFrames.h"
#include "Kelvor/training/TrainingSettings.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Wait.h"

namespace training {
namespace {

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

CCANGeneratorWorker::CCANGeneratorWorker(const CTrainingSteps& steps, const CTrainingGeometrySettings& geometry,
                                         bool twoReceivers, FrameSender sender)
    : CSubscribingObject(nullptr),
      m_generator(steps, geometry),
      m_sender(std::move(sender)),
      m_bTwoReceivers(twoReceivers),
      m_nFirstInstance(kSideReceiverInstance),
      m_bTwoReceiversSeen(twoReceivers) {}

CCANGeneratorWorker::~CCANGeneratorWorker() {
  // A started thread is told to end and waited for; one never started is simply ended.
  if (WaitForSingleObject(GetReadyEvent(), 0) == WAIT_OBJECT_0) Die(1000);
  EndThreadBeforeDestruction();
  if (m_pObservedPort) m_pObservedPort->SetTransmitObserver(nullptr);
}

void CCANGeneratorWorker::ObservePort(std::shared_ptr<CTrainingModeCANPort> port) {
  if (m_pObservedPort) m_pObservedPort->SetTransmitObserver(nullptr);
  m_pObservedPort = std::move(port);
  if (m_pObservedPort) m_pObservedPort->SetTransmitObserver([this](const CCANFrame& frame) { OnBusFrame(frame); });
}

void CCANGeneratorWorker::ThreadBody() {
  RunDueStep(GetCurrentTickCount());
  while (!IsStopRequested()) {
    // Messages are taken while the step is awaited; the wait runs on the program tick.
    WaitAndProcessMessages(TimeToNextStep(GetCurrentTickCount()));
    if (IsStopRequested()) break;
    RunDueStep(GetCurrentTickCount());
  }
}

DWORD CCANGeneratorWorker::TimeToNextStep(DWORD now) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const int32_t remaining = static_cast<int32_t>(m_dwNextStep - now);
  // The total station answers the program between the steps too, as soon as it is asked.
  const int32_t wait = m_pTotalStation ? std::min<int32_t>(remaining, kStationPollMs) : remaining;
  return wait > 0 ? static_cast<DWORD>(wait) : 0;
}

bool CCANGeneratorWorker::RunDueStep(DWORD now) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_bScheduled) {
    m_bScheduled = true;
    m_dwNextStep = now + kStepMs;
    SendClaims(now);
    return false;
  }
  const bool due = static_cast<int32_t>(now - m_dwNextStep) >= 0;
  const bool sent = due && StepReceivers(now);
  if (m_pBladePose)
    m_pBladePose->Set(m_generator.GetRoll() + m_generator.GetSecondPointRotation(), m_generator.IsPlaced(),
                      m_generator.GetPitch());
  // The total station answers the program and measures the target even while the machine waits.
  if (m_pTotalStation)
    m_pTotalStation->Step(now, m_bTargetOnSecondPoint ? m_generator.GetPoint2() : m_generator.GetPoint1(),
                          m_generator.IsPlaced(), m_generator.GetSpeed());
  return sent;
}

bool CCANGeneratorWorker::StepReceivers(DWORD now) {
  const DWORD missed = (now - m_dwNextStep) / kStepMs;
  if (missed > 0)
    WriteTraceIfEnabled(Trace(eTraceWarning), "CANGeneratorWorker: %u missed training steps skipped",
                        static_cast<unsigned>(missed));
  // The receivers' time is that of the step now due, on the tick, whatever came before it.
  m_bTime = static_cast<uint8_t>((m_dwNextStep + missed * kStepMs) / kCountMs);
  m_dwNextStep += (missed + 1) * kStepMs;
  // A receiver asked for its claim or its versions answers even while the positions are held back.
  if (m_bClaimsDue.exchange(false)) SendClaims(now);
  if (m_bVersionsDue.exchange(false)) SendDeviceInfo(now);
  if (m_bSatellitesDue.exchange(false)) SendSatellites(now);
  if (m_bPaused) return false;
  // A machine that stands nowhere yet would report the origin, and the first jump would then be
  // a step of thousands of kilometres to the handlers and the heading track.
  if (!m_generator.IsPlaced()) {
    if (!m_bUnplacedLogged)
      WriteTraceIfEnabled(Trace(eTraceInfo), "CANGeneratorWorker: no start point yet - no training positions sent");
    m_bUnplacedLogged = true;
    return false;
  }
  if (!m_generator.Step(kStepMs)) return false;
  // A machine on a total station carries no receiver: its target is measured instead.
  if (m_pTotalStation) return true;
  // Every few steps the receivers also tell their position information (satellites, PDOP).
  const bool information = ++m_nStepsSent % kInformationSteps == 0;
  SendReceiver(kFirstReceiverAddress, m_generator.GetPoint1(), information, now);
  if (m_bTwoReceivers) SendReceiver(kSecondReceiverAddress, m_generator.GetPoint2(), information, now);
  return true;
}

void CCANGeneratorWorker::SendClaims(DWORD now) {
  if (!m_sender) return;
  if (m_pTotalStation) {
    m_pTotalStation->SendClaim(now);
    return;
  }
  m_sender(MakeTrainingReceiverClaim(kFirstReceiverAddress, now, m_nFirstInstance));
  if (m_bTwoReceivers) m_sender(MakeTrainingReceiverClaim(kSecondReceiverAddress, now));
}

void CCANGeneratorWorker::SendDeviceInfo(DWORD now) {
  if (!m_sender || m_pTotalStation) return;
  m_sender(MakeTrainingReceiverDeviceInfo(kFirstReceiverAddress, now));
  if (m_bTwoReceivers) m_sender(MakeTrainingReceiverDeviceInfo(kSecondReceiverAddress, now));
}

void CCANGeneratorWorker::OnBusFrame(const CCANFrame& frame) {
  if (m_pTotalStation) {
    m_pTotalStation->OnBusFrame(frame);
    return;
  }
  if (IsTrainingReceiverClaimRequest(frame, kFirstReceiverAddress) ||
      (m_bTwoReceiversSeen && IsTrainingReceiverClaimRequest(frame, kSecondReceiverAddress)))
    m_bClaimsDue = true;
  if (IsTrainingReceiverVersionsRequest(frame)) m_bVersionsDue = true;
  if (IsTrainingSatelliteRequest(frame, kFirstReceiverAddress)) m_bSatellitesDue = true;
}

void CCANGeneratorWorker::SendSatellites(DWORD now) {
  if (!m_sender || m_pTotalStation) return;
  for (const CCANFrame& frame :
       MakeTrainingBroadcastFrames(kFirstReceiverAddress, kXJVQPgn, MakeTrainingSatelliteRecord(now), now))
    m_sender(frame);
}

void CCANGeneratorWorker::SendReceiver(uint8_t source, const C3DCoord& point, bool information, DWORD now) {
  m_bSequence = static_cast<uint8_t>((m_bSequence + 1) % 8);
  if (!m_sender) return;
  // A refused frame is dropped (the queue logs it); the stream goes on with the next one.
  for (const CCANFrame& frame : MakeTrainingReceiverFrames(source, point, m_bSequence, m_bTime, now)) m_sender(frame);
  if (information) m_sender(MakeTrainingReceiverInformation(source, m_bSequence, now));
}

void CCANGeneratorWorker::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) {
  const unsigned code = static_cast<unsigned>(change->m_Event);
  // Only the changes that rebuild the geometry need the settings read again.
  const bool rebuild = code == 1 || code == 10 || code == 11;
  if (rebuild) {  // the mast sensors may have changed too
    SetTwoReceivers(ReadTrainingTwoReceivers());
    SetFirstReceiverInstance(ReadTrainingFirstReceiverInstance());
  }
  if (rebuild || code == 6)
    OnConfigurationChange(code, rebuild ? ReadTrainingGeometrySettings() : CTrainingGeometrySettings{});
}

void CCANGeneratorWorker::ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> jump) {
  OnJumpPosition(jump->m_nIndex, jump->m_position);
}

void CCANGeneratorWorker::OnTrainingKey(int key) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_generator.OnTrainingKey(key);
}

void CCANGeneratorWorker::OnJumpPosition(int index, const C3DCoord& point) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_generator.OnJumpPosition(index, point);
}

void CCANGeneratorWorker::OnConfigurationChange(unsigned code, const CTrainingGeometrySettings& geometry) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (code == 6) {
    m_bPaused = false;
  } else {
    m_generator.OnConfigurationChange(code, geometry);
  }
}

void CCANGeneratorWorker::OnNameMessage(bool flag, const std::string& text) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_generator.OnNameMessage(flag, text);
  if (flag) m_bPaused = true;
}

void CCANGeneratorWorker::SetTotalStation(std::unique_ptr<CTrainingTotalStation> station, bool targetOnSecondPoint) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pTotalStation = std::move(station);
  m_bTargetOnSecondPoint = targetOnSecondPoint;
}

void CCANGeneratorWorker::SetBladePose(std::shared_ptr<CTrainingBladePose> pose) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pBladePose = std::move(pose);
}

void CCANGeneratorWorker::SetTwoReceivers(bool twoReceivers) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bTwoReceivers = twoReceivers;
  m_bTwoReceiversSeen = twoReceivers;
}

void CCANGeneratorWorker::SetFirstReceiverInstance(uint8_t instance) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_nFirstInstance = instance;
}

bool CCANGeneratorWorker::IsPaused() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bPaused;
}

CPositionGenerator CCANGeneratorWorker::GetGenerator() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_generator;
}

uint8_t CCANGeneratorWorker::GetSequence() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bSequence;
}

uint8_t CCANGeneratorWorker::GetTime() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bTime;
}

std::unique_ptr<CCANGeneratorWorker> CreateTrainingCANGenerator(const CTrainingSteps& steps,
                                                                const CTrainingGeometrySettings& geometry,
                                                                bool twoReceivers,
                                                                CCANGeneratorWorker::FrameSender sender) {
  auto worker = std::make_unique<CCANGeneratorWorker>(steps, geometry, twoReceivers, std::move(sender));
  if (!worker->Start()) {
    WriteTraceIfEnabled(Trace(eTraceError), "Unable to start CCANGeneratorWorker thread");
    return nullptr;
  }
  return worker;
}

}  // namespace training
