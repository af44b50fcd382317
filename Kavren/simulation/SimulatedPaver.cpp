#include "Kavren/simulation/SimulatedPaver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Kavren/devices/OstremDeviceHandler.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/paver/LevelingInterfaces.h"
#include "Kavren/paver/PaverEngine.h"
#include "Kavren/paver/PaverSensorSet.h"
#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/firmware/CrelvaneSWVersionRequester.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"
#include "devices/j1939/J1939Message.h"
#include "devices/totalstation/TamsoDeviceHandler.h"

namespace kavren::simulation {

CSimulatedPaverPort::CSimulatedPaverPort(int portNumber) : CCAN_PortBase(portNumber) {}

CSimulatedPaverPort::~CSimulatedPaverPort() { m_bus.Close(); }

bool CSimulatedPaverPort::Open() { return m_bus.Open(); }

bool CSimulatedPaverPort::Close() { return m_bus.Close(); }

bool CSimulatedPaverPort::Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    hook = m_receiveHook;
  }
  // The hook runs after the bus is read: a reading queued before a frame that this receive takes
  // is then always handed over with it (run first, a reading queued between the hook and the
  // read waited for a frame that might never come).
  const bool received = m_bus.Receive(frames, maxCount, count);
  if (hook) hook();
  return received;
}

bool CSimulatedPaverPort::Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) {
  *sent = 0;
  if (!m_bus.IsOpen()) return false;
  TransmitObserver observer, peer;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    observer = m_observer;
    peer = m_peerObserver;
  }
  for (unsigned i = 0; i < count; ++i) {
    if (peer) peer(frames[i]);
    if (observer) observer(frames[i]);
    m_nDropped.fetch_add(1);
  }
  *sent = count;
  return true;
}

bool CSimulatedPaverPort::GetStatus(CCANPortStatus& status) { return m_bus.GetStatus(status); }

void CSimulatedPaverPort::FlushReceiveQueue() { m_bus.FlushReceiveQueue(); }

HANDLE CSimulatedPaverPort::GetReceiveEvent() { return m_bus.GetReceiveEvent(); }

// Any bit rate and sample point are taken: the simulated bus has no timing.
bool CSimulatedPaverPort::SetBitRate(int bitsPerSecond) {
  static_cast<void>(bitsPerSecond);
  return true;
}

double CSimulatedPaverPort::SetSamplePoint(double fraction) { return fraction; }

bool CSimulatedPaverPort::Inject(const CCANFrame& frame) {
  unsigned sent = 0;
  return m_bus.Transmit(&frame, 1, &sent) && sent == 1;
}

void CSimulatedPaverPort::SetTransmitObserver(TransmitObserver observer) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_observer = std::move(observer);
}

void CSimulatedPaverPort::SetPeerObserver(TransmitObserver observer) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_peerObserver = std::move(observer);
}

void CSimulatedPaverPort::SetReceiveHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_receiveHook = std::move(hook);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The geometry of the simulated paver: the first point is the target, the generator's only use of
// the second point (a second antenna) does not arise.
training::CTrainingGeometrySettings PaverGeometry() {
  training::CTrainingGeometrySettings geometry;
  geometry.m_nMachineType = 1;
  return geometry;
}

// The software versions the machine-bus devices answer with: the reply code, the ECU,
// application 2.30 and loader 1.0.
constexpr uint8_t kVersions[8] = {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF};

CCANFrame StandardFrame(uint32_t id, std::initializer_list<uint8_t> bytes, DWORD tick) {
  CCANFrame frame;
  frame.id = id;
  frame.extended = 0;
  frame.time = tick;
  for (uint8_t b : bytes) frame.data[frame.length++] = b;
  return frame;
}

}  // namespace

CSimulatedPaver::CSimulatedPaver(std::shared_ptr<CSimulatedPaverPort> machineBus,
                                 std::shared_ptr<CSimulatedPaverPort> rawBus)
    : m_pMachineBus(std::move(machineBus)),
      m_pRawBus(std::move(rawBus)),
      m_generator(training::CTrainingSteps{}, PaverGeometry()) {
  if (m_pRawBus) m_pRawBus->SetPeerObserver([this](const CCANFrame& frame) { OnRawBusFrame(frame); });
  if (m_pMachineBus) m_pMachineBus->SetPeerObserver([this](const CCANFrame& frame) { OnMachineBusFrame(frame); });
  // The readings go over with whatever the I/O manager next receives, on either bus: a silent
  // slope sensor does not hold back the target.
  if (m_pRawBus) m_pRawBus->SetReceiveHook([this] { DeliverReadings(); });
  if (m_pMachineBus) m_pMachineBus->SetReceiveHook([this] { DeliverReadings(); });
}

CSimulatedPaver::~CSimulatedPaver() {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Simulated paver: %llu control output frames dropped, %llu steps",
                      static_cast<unsigned long long>(GetDroppedOutputs()), static_cast<unsigned long long>(m_nSteps));
  if (m_pRawBus) m_pRawBus->SetPeerObserver(nullptr);
  if (m_pMachineBus) m_pMachineBus->SetPeerObserver(nullptr);
  if (m_pRawBus) m_pRawBus->SetReceiveHook(nullptr);
  if (m_pMachineBus) m_pMachineBus->SetReceiveHook(nullptr);
}

void CSimulatedPaver::AttachSensorSet(const std::shared_ptr<CPaverSensorSet>& set) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pSet = set;
  m_readings.clear();
  m_bConnectionAnnounced = false;
}

size_t CSimulatedPaver::GetPendingReadings() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_readings.size() + m_nHandingOver;
}

bool CSimulatedPaver::ArePortsOpen() const {
  return (!m_pMachineBus || m_pMachineBus->IsOpen()) && (!m_pRawBus || m_pRawBus->IsOpen());
}

bool CSimulatedPaver::IsSensorSetAttached() {
  std::lock_guard<std::mutex> guard(m_lock);
  return !m_pSet.expired();
}

void CSimulatedPaver::OnRawBusFrame(const CCANFrame& frame) {
  if (frame.extended == 0 && frame.id == kSlopeRequestId) m_bSlopeIdentificationAsked = true;
}

void CSimulatedPaver::OnMachineBusFrame(const CCANFrame& frame) {
  if (frame.extended == 0) return;
  const uint32_t pgn = J1939::PgnOf(frame.id);
  // A request (to all or to a sensor) for the address claim: data PGN 0xEE00.
  if (pgn == J1939::kPgnRequest && frame.length == 3 && frame.data[0] == 0x00 && frame.data[1] == 0xEE &&
      frame.data[2] == 0x00)
    m_bTiltClaimAsked = m_bBoxClaimAsked = true;
  if (pgn == Crelvane::kProprietaryPgn && frame.length >= 1 && frame.data[0] == Crelvane::kVersionsRequest)
    m_bTiltVersionsAsked = m_bBoxVersionsAsked = true;
}

bool CSimulatedPaver::SendOnMachineBus(uint8_t priority, uint32_t pgn, uint8_t source, const uint8_t* data,
                                       DWORD time) {
  if (!m_pMachineBus) return false;
  CCANFrame frame;
  frame.id = J1939::MakeIdentifier(priority, pgn, J1939::kGlobalAddress, source);
  frame.extended = 1;
  frame.time = time;
  frame.length = 8;
  std::copy_n(data, 8, frame.data);
  return m_pMachineBus->Inject(frame);
}

void CSimulatedPaver::AnswerTiltSensorRequests(DWORD tick) {
  if (m_bTiltClaimAsked.exchange(false)) {
    for (uint8_t side = 0; side < 2; ++side) {
      const J1939_NAME name = CPaverSensorSet::GetTiltSensorName(side);
      uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(name >> (8 * i));
      // A port not open yet takes nothing: the claim goes at the next step.
      if (!SendOnMachineBus(6, J1939::kPgnAddressClaimed, kTiltAddresses[side], bytes, tick)) m_bTiltClaimAsked = true;
    }
  }
  if (m_bTiltVersionsAsked.exchange(false))
    for (uint8_t address : kTiltAddresses) SendOnMachineBus(6, Crelvane::kProprietaryPgn, address, kVersions, tick);
}

void CSimulatedPaver::PlayControlBox(DWORD tick) {
  if (m_bBoxSilent) return;
  if (m_bBoxClaimAsked.exchange(false)) {
    const J1939_NAME name = ostrem::BoxName(COstremControlSystemInterface::kSingleBoxInstance);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(name >> (8 * i));
    if (!SendOnMachineBus(6, J1939::kPgnAddressClaimed, kBoxAddress, bytes, tick)) m_bBoxClaimAsked = true;
  }
  if (m_bBoxVersionsAsked.exchange(false)) SendOnMachineBus(6, Crelvane::kProprietaryPgn, kBoxAddress, kVersions, tick);
  // Status: bit 7 clear for the left side, bits 6 and 5 the automatic switches.
  const uint8_t status[8] = {0x02, static_cast<uint8_t>(m_bBoxAutomatic ? 0x60 : 0x00), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF};
  SendOnMachineBus(6, ostrem::kPgn, kBoxAddress, status, tick);
}

void CSimulatedPaver::SendTiltSlopes(const SSimulatedDeviceReport& report) {
  if (!report.m_bTilt) return;
  // Each channel in degrees x 32 768 from 8 192 000, 3 bytes little-endian; what the word cannot
  // carry is sent as its largest or smallest.
  auto word = [](double radians) {
    const double raw = std::round(8192000.0 + radians * 180.0 / M_PI * 32768.0);
    return static_cast<uint32_t>(std::max(0.0, std::min(16777215.0, raw)));
  };
  const uint32_t a = word(report.m_dLeanBack), b = word(report.m_dLeanIn);
  const uint8_t slopes[8] = {static_cast<uint8_t>(a),
                             static_cast<uint8_t>(a >> 8),
                             static_cast<uint8_t>(a >> 16),
                             static_cast<uint8_t>(b),
                             static_cast<uint8_t>(b >> 8),
                             static_cast<uint8_t>(b >> 16),
                             0xFF,
                             0xFF};
  for (uint8_t address : kTiltAddresses) SendOnMachineBus(3, gruno::kSlopePgn, address, slopes, report.m_dwTiltTick);
}

double CSimulatedPaver::GetScreedSlope() const {
  return std::tan(std::atan(m_dDesignCrossSlope.load()) + m_generator.GetRoll());
}

bool CSimulatedPaver::ScreedEndAt(const C3DCoord& target, C3DCoord& end) const {
  const int mast = GetPavingKeys().PaverMastSelected.GetValue();
  if (mast != eLeftMast && mast != eRightMast) return false;
  // From the target to the screed end in the mast's frame: across (x, to the right) and along
  // (y, forwards); the simulated mast stands upright on the paver's heading.
  const C3DCoord reference = GetReferenceFromTarget(mast);
  const C3DCoord ahead = m_generator.GetPose().Rotate({0, 1, 0});
  const double run = std::hypot(ahead.x, ahead.y);
  if (run < 1e-9 || !std::isfinite(reference.x) || !std::isfinite(reference.y) || std::fabs(reference.x) > 100 ||
      std::fabs(reference.y) > 100)
    return false;
  const double fx = ahead.x / run, fy = ahead.y / run;  // forwards; to the right is (fy, -fx)
  end = {target.x + reference.x * fy + reference.y * fx, target.y - reference.x * fx + reference.y * fy, 0};
  return true;
}

double CSimulatedPaver::HeightAt(const C3DCoord& target, DWORD tick) {
  if (m_bPlacementPending) {
    m_bPlacementPending = false;
    m_dwPlacedTick = tick;
    const C3DCoord placed =
        m_placedAt.x != training::kNoValue && m_placedAt.y != training::kNoValue ? m_placedAt : target;
    if (!ScreedEndAt(placed, m_placedEnd)) m_placedEnd = {training::kNoValue, training::kNoValue, training::kNoValue};
    m_dPlacedElevation = training::kNoValue;
    m_dHeightOverGenerator = 0;
    m_dDesignCrossSlope = 0;
  }
  if (!m_bOnDesign) return target.z;
  const std::shared_ptr<const CDesignPlaneApproximation> planes =
      KeepLatestMessage::GetLatest<CDesignPlaneApproximation>(0).Get();
  C3DCoord end;
  // Only an approximation made after the placement's first step answers for the place it put the
  // paver at; one made before it may be of the place the paver left.
  if (planes && planes->HasPlanes() && static_cast<DWORD>(tick - planes->m_nTick) <= kFreshDesignMs &&
      static_cast<int32_t>(planes->m_nTick - m_dwPlacedTick) > 0 && m_placedEnd.x != training::kNoValue &&
      ScreedEndAt(target, end)) {
    if (m_dPlacedElevation == training::kNoValue) m_dPlacedElevation = DesignPlaneElevationAt(*planes, m_placedEnd);
    const double elevation = DesignPlaneElevationAt(*planes, end);
    if (m_dPlacedElevation != training::kNoValue && elevation != training::kNoValue) {
      m_dHeightOverGenerator = elevation - m_dPlacedElevation;
      const C3DCoord ahead = m_generator.GetPose().Rotate({0, 1, 0});
      const double crossSlope = DesignPlaneRiseAlong(*planes, end, ahead.y, -ahead.x);
      if (crossSlope != training::kNoValue) m_dDesignCrossSlope = crossSlope;
    }
  }
  return target.z + m_dHeightOverGenerator;
}

uint64_t CSimulatedPaver::GetDroppedOutputs() const {
  return (m_pMachineBus ? m_pMachineBus->GetDroppedCount() : 0) + (m_pRawBus ? m_pRawBus->GetDroppedCount() : 0);
}

void CSimulatedPaver::OnTrainingKey(int key) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_vecKeys.push_back(key);
}

void CSimulatedPaver::SetDeviceFault(DeviceFault fault) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_fault = std::move(fault);
}

void CSimulatedPaver::JumpTo(const C3DCoord& point) {
  m_nStandStep = -1;
  m_generator.Jump(point);
  m_bMoved = true;
  m_placedAt = point;
  m_bPlacementPending = true;
}

void CSimulatedPaver::StandStill(const C3DCoord& target, double headingRadians) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_standRequest = SStand{target, headingRadians};
}

unsigned CSimulatedPaver::StepStand(unsigned elapsedMs) {
  std::optional<SStand> request;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    request.swap(m_standRequest);
  }
  if (request) {
    // Aside: 3 m square to the heading from the place, so that every position of the run-in is
    // more than 1 m from it, and it from wherever the paver was.
    m_stand = *request;
    m_placedAt = m_stand.m_target;
    m_bPlacementPending = true;
    m_generator.Jump({m_stand.m_target.x - 3 * std::cos(m_stand.m_dHeading),
                      m_stand.m_target.y + 3 * std::sin(m_stand.m_dHeading), m_stand.m_target.z});
    m_bMoved = true;
    m_nStandStep = 0;
    return 0;
  }
  const int step = m_nStandStep.load();
  if (step < 0) return elapsedMs;
  if (step == 0) {
    // The run-in's start: so far back along the heading that kRunInSteps steps at the run-in
    // speed (the speed step nearest 1.2 m/s, over the heading buffer's 0.1 m a step) end on it.
    // The stand's place is taken as the placement again here, now that the paver heads as it
    // will stand.
    m_generator.Jump(m_stand.m_target);
    m_bPlacementPending = true;
    Turn(m_stand.m_dHeading, 1.2);
    const double speed = m_generator.GetSpeed();
    const C3DCoord forward = m_generator.GetPose().Rotate({0, 1, 0});
    const double back = speed * kStepMs / 1000.0 * kRunInSteps;
    m_generator.Jump(
        {m_stand.m_target.x - back * forward.x, m_stand.m_target.y - back * forward.y, m_stand.m_target.z});
    Turn(m_stand.m_dHeading, speed);
    m_bMoved = true;
    m_nStandStep = 1;
    return 0;
  }
  if (step <= kRunInSteps) {
    m_nStandStep = step + 1;
    return kStepMs;
  }
  if (m_generator.GetSpeed() != 0) m_generator.OnTrainingKey(training::CPositionGenerator::eStop);
  return 0;
}

void CSimulatedPaver::Drive(double headingRadians, double speedMetresPerSecond) {
  m_nStandStep = -1;
  Turn(headingRadians, speedMetresPerSecond);
}

void CSimulatedPaver::Turn(double headingRadians, double speedMetresPerSecond) {
  // The generator turns and changes speed by its key steps: the heading and speed asked for are
  // reached with whole steps from the present ones.
  const training::CTrainingSteps steps;
  const C3DCoord forward = m_generator.GetPose().Rotate({0, 1, 0});
  double turn = headingRadians - std::atan2(forward.x, forward.y);
  turn = std::remainder(turn, 2 * M_PI);
  const int turns = static_cast<int>(std::lround(turn / steps.m_dTurnStep));
  for (int i = 0; i < std::abs(turns); ++i)
    m_generator.OnTrainingKey(turns > 0 ? training::CPositionGenerator::eTurnRight
                                        : training::CPositionGenerator::eTurnLeft);
  const int faster =
      static_cast<int>(std::lround((speedMetresPerSecond - m_generator.GetSpeed()) / steps.m_dSpeedStep));
  for (int i = 0; i < std::abs(faster); ++i)
    m_generator.OnTrainingKey(faster > 0 ? training::CPositionGenerator::eFaster
                                         : training::CPositionGenerator::eSlower);
}

void CSimulatedPaver::Step(unsigned elapsedMs, DWORD tick) {
  std::vector<int> keys;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    keys.swap(m_vecKeys);
  }
  for (int key : keys) m_generator.OnTrainingKey(key);
  if (m_bSlopeIdentificationAsked.exchange(false) && m_pRawBus)
    m_pRawBus->Inject(StandardFrame(kSlopeReplyId, {0x00, 0x08, 0x00, 0x00, 0x03, 0xE8}, tick));
  AnswerTiltSensorRequests(tick);
  if (m_bPaused) {
    PlayControlBox(tick);
    return;
  }
  const unsigned moved = StepStand(elapsedMs);
  if (!m_generator.IsPlaced() || !m_generator.Step(moved)) {
    PlayControlBox(tick);
    return;
  }
  ++m_nSteps;
  m_dwMeasurementTime += elapsedMs;
  C3DCoord target = m_generator.GetPoint1();
  target.z = HeightAt(target, tick);

  // The reading is handed over when the I/O manager next receives from a bus, which the slope
  // frame below wakes.
  SSimulatedDeviceReport report;
  report.m_target.SetStatus(eSensorDataValid);
  report.m_target.SetTimeStamp(tick);
  report.m_target.m_dwMeasurementTime = m_dwMeasurementTime;
  report.m_target.m_target = target;
  report.m_target.m_nStatusCode = kTargetTracked;
  report.m_dwTiltTick = tick;
  report.m_dLeanBack = m_generator.GetPitch();
  report.m_dwSlopeTick = tick;
  report.m_bMoved = m_bMoved.exchange(false);
  // On a moving paver the working screed shakes the slope sensor's last digit: here a step down
  // every other frame, so that the filtered slope never rises above the true one and settles on
  // it from the same side once the paver stands. Standing, the sensor reads steady. No two frames
  // of a moving paver are alike however slowly the steps come: the sensor set holds a value that
  // stays put over a second of travel as a frozen sensor's, and a starved stepping thread
  // (steps 300 ms apart on a loaded panel PC) must not play one.
  const long shake = m_generator.GetSpeed() != 0 && m_nSteps % 2 == 0 ? -1 : 0;
  const double slope = std::max(-3.2767, std::min(3.2767, GetScreedSlope()));
  const long word = std::clamp(std::lround(slope * 10000) + shake, -32767L, 32767L);
  report.m_wSlopeWord = static_cast<uint16_t>(static_cast<int16_t>(word));
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fault) m_fault(report);
    if (!m_pSet.expired() && report.m_bTarget) {
      // A receive side that has stopped reading keeps only the newest few readings (and the news
      // of a jump among them).
      if (m_readings.size() >= 10) {
        const bool moved = m_readings.front().m_bMoved;
        m_readings.pop_front();
        if (moved) m_readings.front().m_bMoved = true;
      }
      m_readings.push_back(report);
    } else if (report.m_bMoved) {
      m_bMoved = true;  // told with the next reading that goes
    }
  }
  SendTiltSlopes(report);
  if (m_pRawBus && report.m_bSlope) {
    const uint16_t raw = report.m_wSlopeWord;
    m_pRawBus->Inject(StandardFrame(
        kSlopeAngleId, {0x02, static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw & 0xFF)}, report.m_dwSlopeTick));
  }
  if (m_bBoxSilent && report.m_bBox) m_bBoxClaimAsked = true;  // back on the bus: it claims again
  m_bBoxSilent = !report.m_bBox;
  PlayControlBox(tick);
}

void CSimulatedPaver::DeliverReadings() {
  std::deque<SReading> readings;
  std::shared_ptr<CPaverSensorSet> set;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    readings.swap(m_readings);
    set = m_pSet.lock();
    // The readings stay pending until the set has taken them in (and made its solutions and
    // epochs from them), not only until they left the queue.
    if (set) m_nHandingOver = readings.size();
  }
  if (!set || readings.empty()) return;
  HandOver(*set, readings);
  std::lock_guard<std::mutex> guard(m_lock);
  m_nHandingOver = 0;
}

void CSimulatedPaver::HandOver(CPaverSensorSet& set, const std::deque<SReading>& readings) {
  if (!m_bConnectionAnnounced) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = CPaverSensorSet::kTotalStationKind;
    info->m_nConnectionState = CDeviceHandlerConnectionInfo::eConnected;
    set.GetStateManager().ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info));
    m_bConnectionAnnounced = true;
  }
  for (const SReading& reading : readings) {
    if (reading.m_bMoved) set.StartNewTrack();
    if (set.GetTotalStation()) set.GetTotalStation()->DeliverReading(reading.m_target);
  }
}

// ---------------------------------------------------------------------------------------------

CSimulatedPaverModule::CSimulatedPaverModule(HANDLE startEvent, std::shared_ptr<CSimulatedPaver> paver)
    : CThreadedModule(startEvent), m_pPaver(std::move(paver)) {}

CSimulatedPaverModule::~CSimulatedPaverModule() { EndThreadBeforeDestruction(); }

void CSimulatedPaverModule::ThreadBody() {
  DWORD last = GetCurrentTickCount();
  while (!IsStopRequested()) {
    WaitAndProcessMessages(CSimulatedPaver::kStepMs);
    const DWORD now = GetCurrentTickCount();
    m_pPaver->Step(now - last, now);
    last = now;
  }
}

}  // namespace kavren::simulation
