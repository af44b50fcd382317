#include "Kelvor/training/CANGeneratorWorker.h"

#include "Kelvor/training/TrainingCANFrames.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"
#include "host/kernel/Wait.h"

namespace training {
namespace {

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

}  // namespace

CCANGeneratorWorker::CCANGeneratorWorker(const CTrainingSteps& steps, const CTrainingGeometrySettings& geometry,
                                         bool twoReceivers, FrameSender sender)
    : CWorkerThread(nullptr),
      m_generator(steps, geometry),
      m_sender(std::move(sender)),
      m_bTwoReceivers(twoReceivers),
      m_hWakeEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

CCANGeneratorWorker::~CCANGeneratorWorker() {
  // A started thread is told to end and waited for; one never started is simply ended.
  if (WaitForSingleObject(GetReadyEvent(), 0) == WAIT_OBJECT_0) Die(1000);
  EndThreadBeforeDestruction();
  CloseHandle(m_hWakeEvent);
}

DWORD CCANGeneratorWorker::ThreadFunction() {
  const HANDLE handles[] = {GetStopEvent(), m_hWakeEvent};
  RunDueStep(GetCurrentTickCount());
  while (!IsStopRequested()) {
    DWORD next;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      next = m_dwNextStep;
    }
    const DWORD now = GetCurrentTickCount();
    const DWORD wait = static_cast<int32_t>(next - now) > 0 ? next - now : 0;
    const DWORD result = WaitForObjectsOnProgramTickSince(2, handles, now, wait);
    if (result == WAIT_OBJECT_0 || IsStopRequested()) break;
    if (result == WAIT_OBJECT_0 + 1) continue;  // woken: look at the schedule again
    RunDueStep(GetCurrentTickCount());
  }
  return 0;
}

bool CCANGeneratorWorker::RunDueStep(DWORD now) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_bScheduled) {
    m_bScheduled = true;
    m_dwNextStep = now + kStepMs;
    return false;
  }
  if (static_cast<int32_t>(now - m_dwNextStep) < 0) return false;
  const DWORD missed = (now - m_dwNextStep) / kStepMs;
  if (missed > 0)
    WriteTraceIfEnabled(Trace(eTraceWarning), "CANGeneratorWorker: %u missed training steps skipped",
                        static_cast<unsigned>(missed));
  m_dwNextStep += (missed + 1) * kStepMs;
  if (m_bPaused) return false;
  if (!m_generator.Step(kStepMs)) return false;
  m_bTime = static_cast<uint8_t>(m_bTime + kTimeStep);
  SendReceiver(kFirstReceiverAddress, m_generator.GetPoint1(), now);
  if (m_bTwoReceivers) SendReceiver(kSecondReceiverAddress, m_generator.GetPoint2(), now);
  return true;
}

void CCANGeneratorWorker::SendReceiver(uint8_t source, const C3DCoord& point, DWORD now) {
  m_bSequence = static_cast<uint8_t>((m_bSequence + 1) % 8);
  // A refused frame is dropped (the queue logs it); the stream goes on with the next one.
  for (const CCANFrame& frame : MakeTrainingReceiverFrames(source, point, m_bSequence, m_bTime, now))
    if (m_sender) m_sender(frame);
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

void CCANGeneratorWorker::SetTwoReceivers(bool twoReceivers) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bTwoReceivers = twoReceivers;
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
