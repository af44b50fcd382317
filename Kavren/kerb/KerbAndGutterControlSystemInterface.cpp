/*
 * Turns positioning solutions into valve drives for the steering, grade and slope of
 * kerb-and-gutter machines. For each solution a machine class computes the deviations from the
 * design, and the shared code scales them by channel, limits them and publishes them as one set;
 * time-outs keep drives going out when no solution arrives. A hold flag, set at construction and
 * again when dimensions, design or positioning are lost, forces normal drives to zero until the
 * operator's release event. The base constructor builds the channels, and the machine constructors
 * then bind them to valves, so that order has to stay.
 */
#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Kavren/kerb/KerbGuidance.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/DirectValveDrive.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/valves/ValveModules.h"

namespace kavren {

namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Stays 0 until the first solution has been driven. Time-outs and zero drives do not update it, so
// it tells when a solution last led to output; being atomic, it can be read from another thread.
std::atomic<DWORD> g_lastValveOutputTick{0};

// Counts NaN and infinity as absent along with the 1e308 marker. The special drive values are
// compared before this test in DriveController, as they have meanings of their own.
bool IsPresent(double value) { return std::isfinite(value) && std::fabs(value) < 1e300; }

// A kind not listed here takes the default valve's settings instead of failing.
const CControllerOutputKeys& KeysOfKind(int32_t kind) {
  CPavingKeys& k = GetPavingKeys();
  switch (kind) {
    case CKerbAndGutterControlSystemInterface::eFrontSteering: return k.CurrentFrontSteering;
    case CKerbAndGutterControlSystemInterface::eRearSteering: return k.CurrentRearSteering;
    case CKerbAndGutterControlSystemInterface::eSlope: return k.CurrentSlope;
    case CKerbAndGutterControlSystemInterface::eFrontGrade: return k.KerbFrontGrade;
    case CKerbAndGutterControlSystemInterface::eRearGrade: return k.KerbRearGrade;
    default: return k.KerbDefaultValveSettings;
  }
}

// The deviation at which a gain of 1 reaches full drive. The slope's must be in degrees, because
// SlopeDeviation returns degrees.
double FullScaleOfKind(int32_t kind) {
  CPavingKeys& k = GetPavingKeys();
  switch (kind) {
    case CKerbAndGutterControlSystemInterface::eFrontGrade:
    case CKerbAndGutterControlSystemInterface::eRearGrade: return k.YawMaxElevationDeviation.GetValue();
    case CKerbAndGutterControlSystemInterface::eFrontSteering:
    case CKerbAndGutterControlSystemInterface::eRearSteering: return k.YawMaxSteeringDeviation.GetValue();
    default: return k.YawMaxSlopeDeviation.GetValue();
  }
}

// The scale is gain divided by full-scale deviation, and DriveController multiplies it by the
// deviation and the drive limit. With gain 1, full scale 0.5 and maximum drive 200 the scale is 2,
// and a deviation of 0.25 gives 0.25 * 200 * 2 = 100.
CKerbAndGutterControlSystemInterface::ControllerChannel MakeChannel(int32_t kind) {
  CKerbAndGutterControlSystemInterface::ControllerChannel channel;
  const CControllerOutputKeys& keys = KeysOfKind(kind);
  // A gain without value gives the channel no scale: it must not drive at all, rather than at
  // full scale from the no-value marker.
  const double gain = keys.Gain.GetValue() == kNoValue ? 0 : keys.Gain.GetValue();
  channel.kind = kind;
  channel.nullPoint = keys.NullPoint.GetValue();
  channel.inverted = keys.InvertOutput.Get();
  // Steering and the default valve may ride out a short gap on their last value; grade and slope
  // fall back to a deviation of zero at the first time-out.
  channel.hold = kind == CKerbAndGutterControlSystemInterface::eFrontSteering ||
                 kind == CKerbAndGutterControlSystemInterface::eRearSteering ||
                 kind == CKerbAndGutterControlSystemInterface::eDefaultValve;
  // The default valve has no full-scale deviation, so its gain is the scale as it stands, and its
  // drive limits keep the values a new channel has.
  if (kind == CKerbAndGutterControlSystemInterface::eDefaultValve) {
    channel.scale = gain;
    return channel;
  }
  channel.maxDrive = keys.MaxDrive.GetValue();
  channel.minDrive = keys.MinDrive.GetValue();
  const double fullScale = FullScaleOfKind(kind);
  WriteTraceIfEnabled(Level(eTraceInfo), "Constructed deviation type %d with gain %lf, max %lf and bias %d (%s)", kind,
                      gain, fullScale, channel.nullPoint, channel.inverted ? "inverted" : "not inverted");
  const double scale = gain / fullScale;
  if (fullScale == 0 || !std::isfinite(scale)) {
    WriteTraceIfEnabled(Level(eTraceError),
                        "Deviation type %d has a full-scale deviation of %lf: the controller does not drive", kind,
                        fullScale);
    // Zero is more than a small scale: DriveController then leaves out the null point as well, so
    // the valve gets no drive.
    channel.scale = 0;
  } else {
    channel.scale = scale;
  }
  return channel;
}

// The drive limits as the valve module takes them: a magnitude of at most 255 either way.
int32_t MaxLimit(int32_t maxDrive) { return std::clamp(maxDrive, 0, 255); }
// The minimum is a negative number. A positive setting becomes 0, which shuts off drive in the
// negative direction.
int32_t MinLimit(int32_t minDrive) { return std::clamp(minDrive, -255, 0); }

// The position here is the channel's slot in m_channels. The default valve must stay last, because
// ChannelOfKind falls back to slot 5.
constexpr int32_t kChannelOrder[6] = {
    CKerbAndGutterControlSystemInterface::eFrontGrade,    CKerbAndGutterControlSystemInterface::eRearGrade,
    CKerbAndGutterControlSystemInterface::eFrontSteering, CKerbAndGutterControlSystemInterface::eRearSteering,
    CKerbAndGutterControlSystemInterface::eSlope,         CKerbAndGutterControlSystemInterface::eDefaultValve,
};

}  // namespace

DWORD GetLastValveOutputTick() { return g_lastValveOutputTick.load(); }

CKerbAndGutterControlSystemInterface::CKerbAndGutterControlSystemInterface(
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine)
    : CControlSystemInterface(std::move(engine)), m_pStack(std::move(stack)) {
  // Comes before the machine class's constructor runs, since CreateValveModule writes valve
  // numbers into these channels.
  BuildChannels();
  // Takes the measure-up already known, or none. If the same object is delivered again after
  // subscribing it compares equal and does not count as a change of dimensions.
  m_pMeasureup = KeepLatestMessage::GetLatest<CCalibrationMeasureupSolution>::Get(0);
  RegisterDesignHandles();
  if (GetPavingKeys().KerbAllowMachineStop.Get())
    m_pStopTrigger = std::make_shared<CEmergencyStopTrigger>(
        *this, [] { return static_cast<int>(GetPavingKeys().KerbMachineModel.Get()); });
  // A new interface (a program start, a rebuild) drives nothing until the operator releases it.
  m_bHeldAtZero = true;
  WriteTraceIfEnabled(Level(eTraceInfo), "Valve drives held at zero until the operator releases them");
  // Subscribing waits until channels, measure-up, design handles and the hold are set, because the
  // handlers use them.
  SubscribeToMessage<CCalibrationMeasureupSolution>(this);
  SubscribeToMessage<CDirectValveDrive>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CUIEvent>(this);
  SubscribeToMessage<CDimensionsStatus>(this);
  SubscribeToMessage<CGuidableLine>(this);
}

// Mirrors the constructor's subscriptions one for one; a message type added there needs its
// counterpart here.
CKerbAndGutterControlSystemInterface::~CKerbAndGutterControlSystemInterface() {
  UnsubscribeFromMessage<CCalibrationMeasureupSolution>(this);
  UnsubscribeFromMessage<CDirectValveDrive>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CDimensionsStatus>(this);
  UnsubscribeFromMessage<CGuidableLine>(this);
  LeaveProxyThread();
}

// Reads the settings afresh. The valve number is carried over because it comes from the machine's
// wiring in CreateValveModule and not from a setting. The held value is lost, while the pointers
// in m_vecActive stay good since the channels are overwritten in place.
void CKerbAndGutterControlSystemInterface::BuildChannels() {
  for (size_t i = 0; i < m_channels.size(); ++i) {
    const unsigned char valve = m_channels[i].valveIndex;
    m_channels[i] = MakeChannel(kChannelOrder[i]);
    m_channels[i].valveIndex = valve;
  }
}

// Never returns null: an unknown kind gets the default valve's channel in the last slot.
CKerbAndGutterControlSystemInterface::ControllerChannel* CKerbAndGutterControlSystemInterface::ChannelOfKind(
    int32_t kind) {
  for (ControllerChannel& channel : m_channels)
    if (channel.kind == kind) return &channel;
  return &m_channels[5];
}

const CKerbAndGutterControlSystemInterface::ControllerChannel* CKerbAndGutterControlSystemInterface::ChannelOfKind(
    int32_t kind) const {
  return const_cast<CKerbAndGutterControlSystemInterface*>(this)->ChannelOfKind(kind);
}

void CKerbAndGutterControlSystemInterface::RegisterDesignHandles() {
  const std::shared_ptr<C3DPositioningEngine>& engine = GetEngine();
  // -1 stands for no handle and remains where there is no engine, line or surface. The front and
  // rear points are looked up separately, so each has its own handle.
  m_nRearSteeringHandle = m_nFrontSteeringHandle = m_nFrontGradeHandle = m_nRearGradeHandle = -1;
  if (!engine) return;
  if (const auto& line = engine->GetGuidanceLine()) {
    m_nRearSteeringHandle = line->AddDesignHandle(0);
    m_nFrontSteeringHandle = line->AddDesignHandle(0);
  }
  if (const auto& surface = engine->GetDesignSurface()) {
    m_nFrontGradeHandle = surface->AddDesignHandle(0);
    m_nRearGradeHandle = surface->AddDesignHandle(0);
  }
}

// The engine is replaced first, because the handles are then taken from the new engine's line and
// surface.
void CKerbAndGutterControlSystemInterface::SetDesign(std::shared_ptr<C3DPositioningEngine> engine) {
  SetEngine(std::move(engine));
  RegisterDesignHandles();
}

// Modules count from 0 and valves from 1: module 2 is named GX739-3 and serves valves 5 and 6,
// kindA on the odd one and kindB on the even one.
void CKerbAndGutterControlSystemInterface::CreateValveModule(int module, int32_t kindA, int32_t kindB) {
  CPavingKeys& k = GetPavingKeys();
  char name[24];
  std::snprintf(name, sizeof(name), "GX739-%d", module + 1);
  CDeviceHandlerConnectionInfo info(17 + module, CSoftwareVersionPair{}, 53, name, 2, false, 0);
  // The valve's drive configuration: minimum drive and dynamic range, extending then retracting.
  const DWORD configuration = static_cast<DWORD>(k.KerbAllMinimumDriveExtend.GetValue()) |
                              static_cast<DWORD>(k.KerbAllDynamicRangeExtend.GetValue()) << 8 |
                              static_cast<DWORD>(k.KerbAllMinimumDriveRetract.GetValue()) << 16 |
                              static_cast<DWORD>(k.KerbAllDynamicRangeRetract.GetValue()) << 24;
  const int valveA = 2 * module + 1;
  const int valveB = 2 * module + 2;
  WriteTraceIfEnabled(Level(eTraceInfo), "%s on valves %d and %d: %s", name, valveA, valveB,
                      info.GetStateText(info.m_nConnectionState).c_str());
  // Without a control box stack no device handler is made, but the channels below still get their
  // valves and drives are still published.
  if (m_pStack) {
    AddDeviceHandler(std::make_shared<CGX739DeviceHandler>(
        *m_pStack, 1u << module, info, CValveInterfacePair{valveA, configuration},
        CValveInterfacePair{valveB, configuration},
        CValveModuleDeviceHandler::CChannelList{{valveA, false}, {valveB, false}}));
  }
  ControllerChannel* a = ChannelOfKind(kindA);
  ControllerChannel* b = ChannelOfKind(kindB);
  // The default valve stays out of the active list, so time-outs and zero drives do not address
  // it. Its one channel is shared between modules, and the last module that names it sets its
  // valve number.
  if (kindA != eDefaultValve) m_vecActive.push_back(a);
  if (kindB != eDefaultValve) m_vecActive.push_back(b);
  a->valveIndex = static_cast<unsigned char>(valveA);
  b->valveIndex = static_cast<unsigned char>(valveB);
}

void CKerbAndGutterControlSystemInterface::ProcessMessage(
    std::shared_ptr<const CCalibrationMeasureupSolution> payload) {
  // New dimensions (a mould change, a new measure-up) are not driven on until the operator says so.
  const bool changed = m_pMeasureup && payload != m_pMeasureup;
  // The comparison above must be done before this move empties the payload pointer. The first
  // measure-up to arrive does not cause a hold, since nothing could have been driven from an
  // earlier one.
  m_pMeasureup = std::move(payload);
  if (changed) HoldAtZero("the machine's dimensions changed");
}

void CKerbAndGutterControlSystemInterface::HoldAtZero(const char* reason) {
  // Logged once on entering the hold, yet the zero drives below go out on each call, so a repeated
  // cause stops the valves again.
  if (!m_bHeldAtZero)
    WriteTraceIfEnabled(Level(eTraceWarning), "Valve drives held at zero until the operator releases them: %s", reason);
  m_bHeldAtZero = true;
  PublishZeroDrives(GetCurrentTickCount());
}

void CKerbAndGutterControlSystemInterface::ProcessMessage(std::shared_ptr<const CDirectValveDrive> payload) {
  if (!payload) return;
  // An empty message ends direct drive for all controllers at once, without waiting for their
  // lifetimes to run out.
  if (payload->IsEmpty()) {
    for (CDirectEntry& entry : m_directDrives) entry = CDirectEntry{};
    WriteTraceIfEnabled(Level(eTraceInfo), "Leaving direct valve drive mode for all controllers");
    return;
  }
  const int32_t controller = payload->GetController();
  if (controller >= static_cast<int32_t>(m_directDrives.size())) return;
  const bool renewal = m_directDrives[controller].drive != nullptr;
  // Storing the current tick restarts the lifetime that DriveController checks, so the sender has
  // to repeat the message to keep the valve driven. A renewal is not logged.
  m_directDrives[controller] = CDirectEntry{payload, GetCurrentTickCount()};
  if (!renewal)
    WriteTraceIfEnabled(Level(eTraceInfo), "Entering direct valve drive mode for controller %d", controller);
}

// Lets changed gains and limits take effect without building the interface again.
void CKerbAndGutterControlSystemInterface::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  if (payload && payload->GetEvent() == static_cast<EConfigurationChange>(kRebuildChannels)) BuildChannels();
}

void CKerbAndGutterControlSystemInterface::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  // Releasing does not check the cause of the hold. If the last solution is already too old, the
  // next time-out or solution sets the hold again.
  if (payload && static_cast<unsigned>(payload->GetEvent()) == kReengageEvent && m_bHeldAtZero) {
    m_bHeldAtZero = false;
    WriteTraceIfEnabled(Level(eTraceInfo), "Valve drives released by the operator");
  }
}

void CKerbAndGutterControlSystemInterface::ProcessMessage(std::shared_ptr<const CDimensionsStatus> payload) {
  // Any status other than valid and running holds the drives; a return to valid does not release
  // them.
  if (!payload || payload->m_nStatus == CDimensionsStatus::kValidAndRunning) return;
  HoldAtZero(payload->m_nStatus == CDimensionsStatus::kPositioningFailed ? "positioning failed"
                                                                         : "the dimensions are incomplete");
}

void CKerbAndGutterControlSystemInterface::ProcessMessage(std::shared_ptr<const CGuidableLine> payload) {
  // Without a design there is nothing to follow; a design loaded later is not driven on until
  // the operator says so.
  if (payload && payload->IsPlaceholder()) HoldAtZero("the design was unloaded");
}

// Accepts an ordinary deviation, an absent one, or one of two special values: no new value and off
// the string line. Appends one entry to the container and returns the drive before limiting, so
// the result can exceed the magnitude that is sent.
int32_t CKerbAndGutterControlSystemInterface::DriveController(DWORD now, double value, ControllerChannel& channel,
                                                              CValveDriveContainer& container) {
  // Off the string line the setting's fixed drive is sent. It passes by direct drive, scale, null
  // point and the held value, none of which is changed.
  if (value == kOffStringLine) {
    const int32_t drive = GetPavingKeys().KerbAllOffStringLineDrive.GetValue() & 0xFF;
    container.Append(CValveDriveEntry{channel.valveIndex, 1, drive, 0});
    return drive;
  }
  double used = 0;
  if (value == kNoNewValue) {
    // A held value lasts only briefly after it arrived; then the valve comes to rest.
    used = channel.hold && now - channel.lastTick < kHoldMs ? channel.lastValue : 0;
  } else if (!IsPresent(value)) {
    // The zero is remembered too, so that a following time-out cannot bring back the deviation
    // from before the value went missing.
    channel.lastValue = 0;
    channel.lastTick = now;
  } else {
    used = value;
    channel.lastValue = value;
    channel.lastTick = now;
  }

  int32_t drive = 0;
  int32_t maxLimit = MaxLimit(channel.maxDrive);
  int32_t minLimit = MinLimit(channel.minDrive);
  // A kind outside the table has no direct drive entry and goes by its deviation.
  CDirectEntry* direct = channel.kind >= 0 && channel.kind < static_cast<int32_t>(m_directDrives.size())
                             ? &m_directDrives[channel.kind]
                             : nullptr;
  // The unsigned difference stays right when the tick counter wraps round. An entry that has
  // expired is dropped first, so this same call already goes back to the deviation.
  if (direct && direct->drive && now - direct->tick >= kDirectDriveLifetimeMs) {
    WriteTraceIfEnabled(Level(eTraceWarning), "Direct valve drive for controller %d not renewed: ended", channel.kind);
    *direct = CDirectEntry{};
  }
  if (direct && direct->drive) {
    // A direct drive takes the place of the deviation and ignores inversion and null point.
    // Clamping comes before the cast because converting a double beyond the integer range is
    // undefined.
    drive = static_cast<int32_t>(std::clamp(direct->drive->GetDrive(), -1e6, 1e6));
    maxLimit = kDirectDriveLimit;
    minLimit = -kDirectDriveLimit;
  } else if (channel.scale == 0 && channel.kind != eDefaultValve) {
    drive = 0;
  } else {
    // Each direction has its own full drive. With a minimum drive of -150 and scale 2, a deviation
    // of -0.25 gives -0.25 * 150 * 2 = -75; a deviation of zero leaves just the null point.
    const double full = used > 0 ? channel.maxDrive : -channel.minDrive;
    const double raw = std::trunc(used * full * channel.scale);
    drive = static_cast<int32_t>(std::clamp(raw, -1e6, 1e6));
    // Inversion comes before the null point so that the bias keeps its sign: 100 with a null point
    // of 10 becomes -100 + 10 = -90, not -110.
    if (channel.inverted) drive = -drive;
    drive += channel.nullPoint;
  }
  // Zero shares direction 1 with negative drives; its magnitude is 0 then.
  const int32_t direction = drive > 0 ? 2 : 1;
  // Turns the signed drive into a positive magnitude within the limit of its direction: -300
  // against a minimum limit of -255 is sent as 255.
  const int32_t magnitude = drive > 0 ? std::min(drive, maxLimit) : -std::max(drive, minLimit);
  container.Append(CValveDriveEntry{channel.valveIndex, direction, magnitude & 0xFF, 0});
  return drive;
}

void CKerbAndGutterControlSystemInterface::DriveAndPublish(DWORD now,
                                                           std::initializer_list<std::pair<int32_t, double>> values) {
  // A solution after a second without one (the I/O manager thread stalled, so no time-out ran
  // meanwhile) is a lost positioning too.
  if (m_bSolutionSeen && !m_bHeldAtZero && now - m_dwLastSolutionTick >= kLostPositioningMs)
    HoldAtZero("no positioning solution");
  // Noted during a hold as well, so when the operator releases the drives while solutions are
  // arriving, they are not held again for lost positioning.
  m_bSolutionSeen = true;
  m_dwLastSolutionTick = now;
  CValveDriveContainer container;
  for (const auto& [kind, value] : values) {
    ControllerChannel& channel = *ChannelOfKind(kind);
    // The off-string-line value passes through even during a hold, which lets a machine stop still
    // put out its set drive.
    if (m_bHeldAtZero && value != kOffStringLine)
      AppendZero(now, channel, container);
    else
      DriveController(now, value, channel, container);
  }
  g_lastValveOutputTick.store(now);
  PublishValveDrives(container);
}

void CKerbAndGutterControlSystemInterface::AppendZero(DWORD now, ControllerChannel& channel,
                                                      CValveDriveContainer& container) {
  // No drive at all, not even the null point, and nothing left to hold.
  channel.lastValue = 0;
  channel.lastTick = now;
  container.Append(CValveDriveEntry{channel.valveIndex, 1, 0, 0});
}

// Leaves the solution tick and the output tick as they are, so sending zeros does not pass for
// positioning at work.
void CKerbAndGutterControlSystemInterface::PublishZeroDrives(DWORD now) {
  CValveDriveContainer container;
  for (ControllerChannel* channel : m_vecActive) AppendZero(now, *channel, container);
  PublishValveDrives(container);
}

void CKerbAndGutterControlSystemInterface::ProcessTimeout(DWORD tick) {
  // Before the first solution there is nothing to lose, hence the check of m_bSolutionSeen. When
  // the hold starts here, the loop below already sends zeros.
  if (m_bSolutionSeen && !m_bHeldAtZero && tick - m_dwLastSolutionTick >= kLostPositioningMs)
    HoldAtZero("no positioning solution");
  CValveDriveContainer container;
  for (ControllerChannel* channel : m_vecActive) {
    if (m_bHeldAtZero)
      AppendZero(tick, *channel, container);
    else
      DriveController(tick, kNoNewValue, *channel, container);
  }
  PublishValveDrives(container);
}

double CKerbAndGutterControlSystemInterface::SlopeDeviation(const CGuidableElementLocation& result,
                                                            const C3DSolution& solution) const {
  double s = CrossSlopeTangent(CrossSlopesAt(result).first);
  // A line without a cross slope is taken as level, so the slope channel still works towards the
  // offset setting.
  if (!IsPresent(s)) s = 0;
  // When the machine travels against the line its right side is the line's left, so the design
  // slope changes sign. The offset is added afterwards because it belongs to the machine.
  if (IsHeadingReversed(solution.m_dHeading, result.m_dDirection)) s = -s;
  s += std::tan(GetPavingKeys().SlopeOffset.GetValue());
  const C3DCoord& x = solution.m_frames[0].m_xAxis;
  return std::atan(s - x.z / std::sqrt(x.x * x.x + x.y * x.y)) * 180.0 / M_PI;
}

// The extra height at the front that the pitch offset asks for: the distance along the design
// between mould exit and front sensor, times the tangent of the offset. For 2 m on level design
// and an offset of 0.01 rad it is about 0.02 m.
double CKerbAndGutterControlSystemInterface::FrontElevationPitchCorrection(const C3DSolution& solution) const {
  const C3DCoord& y = solution.m_frames[0].m_yAxis;
  const double pitch = std::atan(y.z / std::sqrt(y.x * y.x + y.y * y.y));
  const double d = GetPavingKeys().KerbFrontElevationSensorOffsetDistance.GetValue();
  const double h = d * std::cos(pitch);
  const C3DCoord p = m_pMeasureup->m_moldExit;
  const double front =
      GetEngine()->DesignElevationAtFramePoint(m_nFrontGradeHandle, p + C3DCoord{0, d, 0}, solution.m_frames, 0);
  const double rear = GetEngine()->DesignElevationAtFramePoint(m_nRearGradeHandle, p, solution.m_frames, 0);
  // Without design under both points the correction is absent, and ComputeDeviations then sets no
  // front grade.
  if (!IsPresent(front) || !IsPresent(rear)) return kNoValue;
  const double delta = front - rear;
  // The horizontal distance h and the design's height difference are the two sides of a right
  // triangle; the root is the length along the design.
  return std::sqrt(delta * delta + h * h) * std::tan(GetPavingKeys().PitchOffset.GetValue());
}

CKerbAndGutterControlSystemInterface::CDeviations CKerbAndGutterControlSystemInterface::ComputeDeviations(
    const C3DSolution& solution) {
  CDeviations d;
  const std::shared_ptr<C3DPositioningEngine>& engine = GetEngine();
  // The helpers called below use the measure-up, the engine and frame 0 without checking them
  // again, so this test guards them too.
  if (!m_pMeasureup || !engine || solution.m_frames.empty()) return d;
  CPavingKeys& k = GetPavingKeys();
  const C3DCoord p = m_pMeasureup->m_moldExit;

  // The rear point is looked up before the front one because the curvature needs both directions.
  double rearDirection = kNoValue;
  CGuidableElementLocation rear;
  // Control points lie along the machine's Y axis from the mould exit, the rear one behind it and
  // the front one ahead: an exit at y = -1 with a rear offset of 1 gives y = -2.
  const C3DCoord r = p - C3DCoord{0, k.CurrentRearSteering.ControlPointOffset.GetValue(), 0};
  if (engine->GetLineGuidanceAtFramePoint(m_nRearSteeringHandle, r, solution, 0, rear)) {
    d.rearSteering = rear.m_dOffset;
    // Slope is taken where the rear control point meets the line, so without a rear result there
    // is no slope deviation either.
    d.slope = SlopeDeviation(rear, solution);
    rearDirection = rear.m_dDirection;
  }
  CGuidableElementLocation front;
  const double frontOffset = k.CurrentFrontSteering.ControlPointOffset.GetValue();
  const C3DCoord f = p + C3DCoord{0, frontOffset, 0};
  if (engine->GetLineGuidanceAtFramePoint(m_nFrontSteeringHandle, f, solution, 0, front)) {
    double frontDirection = front.m_dDirection;
    // The checks come first because subtracting a turn from 1e308 changes nothing and the loops
    // would not end, and a zero offset cannot be divided by. Example: rear 0.1 and front 6.2 rad
    // bring the front to -0.083, and over 2 m the curvature is 0.183 / 2 = 0.092 per metre.
    if (!IsPresent(rearDirection) || !IsPresent(frontDirection) || frontOffset == 0) {
      m_outputState.m_dCurvature = 0;
    } else {
      while (frontDirection < rearDirection - M_PI) frontDirection += 2 * M_PI;
      while (frontDirection >= rearDirection + M_PI) frontDirection -= 2 * M_PI;
      m_outputState.m_dCurvature = (rearDirection - frontDirection) / frontOffset;
    }
    // Stores the direction as looked up, not the copy shifted by whole turns. When the front
    // lookup fails, the output state keeps its earlier values.
    m_outputState.m_dFrontLineDirection = front.m_dDirection;
    d.frontSteering = front.m_dOffset;
  }
  // Only the two steering deviations change sign with this flag; slope has its own heading test,
  // and heights do not depend on it.
  if (solution.m_bDirection) {
    if (IsPresent(d.frontSteering)) d.frontSteering = -d.frontSteering;
    if (IsPresent(d.rearSteering)) d.rearSteering = -d.rearSteering;
  }
  d.rearGrade = engine->HeightAboveDesign(m_nRearGradeHandle, p, solution.m_frames, 0);
  const double frontHeight = engine->HeightAboveDesign(
      m_nFrontGradeHandle, p + C3DCoord{0, k.KerbFrontElevationSensorOffsetDistance.GetValue(), 0}, solution.m_frames,
      0);
  const double correction = FrontElevationPitchCorrection(solution);
  // Subtracting the correction makes the front settle that much above the design, since a height
  // equal to the correction gives a deviation of zero.
  if (IsPresent(frontHeight) && IsPresent(correction)) d.frontGrade = frontHeight - correction;
  return d;
}

CKerbGutterBrenmarkControlInterface::CKerbGutterBrenmarkControlInterface(
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine)
    : CKerbAndGutterControlSystemInterface(std::move(stack), std::move(engine)) {
  // One function per module, each on the odd valve: rear grade 1, front steering 3, slope 5, front
  // grade 7. Changing the module numbers would move functions to other valves.
  CreateValveModule(0, eRearGrade, eDefaultValve);
  CreateValveModule(1, eFrontSteering, eDefaultValve);
  CreateValveModule(2, eSlope, eDefaultValve);
  CreateValveModule(3, eFrontGrade, eDefaultValve);
}

void CKerbGutterBrenmarkControlInterface::ProcessSolution(const C3DSolution& solution) {
  // The rear steering deviation is computed as well but not driven, as no valve is bound to it on
  // this machine.
  const CDeviations d = ComputeDeviations(solution);
  DriveAndPublish(
      GetCurrentTickCount(),
      {{eFrontGrade, d.frontGrade}, {eRearGrade, d.rearGrade}, {eFrontSteering, d.frontSteering}, {eSlope, d.slope}});
}

CKerbGutterQuillonControlInterface::CKerbGutterQuillonControlInterface(
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine)
    : CKerbAndGutterControlSystemInterface(std::move(stack), std::move(engine)) {
  // Two functions share a module here: front grade and steering on valves 1 and 2, rear grade and
  // steering on 3 and 4, slope on 5.
  CreateValveModule(0, eFrontGrade, eFrontSteering);
  CreateValveModule(1, eRearGrade, eRearSteering);
  CreateValveModule(2, eSlope, eDefaultValve);
}

void CKerbGutterQuillonControlInterface::ProcessSolution(const C3DSolution& solution) {
  const CDeviations d = ComputeDeviations(solution);
  DriveAndPublish(GetCurrentTickCount(), {{eFrontGrade, d.frontGrade},
                                          {eRearGrade, d.rearGrade},
                                          {eFrontSteering, d.frontSteering},
                                          {eRearSteering, d.rearSteering},
                                          {eSlope, d.slope}});
}

CKerbGutterVarnetControlInterface::CKerbGutterVarnetControlInterface(
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine)
    : CKerbAndGutterControlSystemInterface(std::move(stack), std::move(engine)) {
  CreateValveModule(0, eFrontGrade, eFrontSteering);
  CreateValveModule(1, eRearGrade, eRearSteering);
  CreateValveModule(2, eSlope, eDefaultValve);
  const CMold& mold = GetMoldWorkingCopy();
  // With no mould bound the flag is false, and the slope is driven in the normal way.
  m_bWetDryMold = mold.IsBound() && mold.IsWetDryMold.Get();
}

void CKerbGutterVarnetControlInterface::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  // This event only reads the mould flag again; other events, and a null payload, go on to the
  // base class, which handles the rebuild.
  if (payload && payload->GetEvent() == static_cast<EConfigurationChange>(1)) {
    const CMold& mold = GetMoldWorkingCopy();
    m_bWetDryMold = mold.IsBound() && mold.IsWetDryMold.Get();
    return;
  }
  CKerbAndGutterControlSystemInterface::ProcessMessage(payload);
}

void CKerbGutterVarnetControlInterface::ProcessSolution(const C3DSolution& solution) {
  const DWORD now = GetCurrentTickCount();
  // During a machine stop no deviations are computed, so curvature and line direction stay as they
  // were, and each channel gets the off-string-line drive even while the drives are held.
  if (m_bMachineStop) {
    DriveAndPublish(now, {{eFrontGrade, kOffStringLine},
                          {eRearGrade, kOffStringLine},
                          {eFrontSteering, kOffStringLine},
                          {eRearSteering, kOffStringLine},
                          {eSlope, kOffStringLine}});
    return;
  }
  const CDeviations d = ComputeDeviations(solution);
  // With a wet/dry mould the slope gets a deviation of zero rather than none, so its valve rests
  // at the null point and can still be driven directly.
  DriveAndPublish(now, {{eFrontGrade, d.frontGrade},
                        {eRearGrade, d.rearGrade},
                        {eFrontSteering, d.frontSteering},
                        {eRearSteering, d.rearSteering},
                        {eSlope, m_bWetDryMold ? 0.0 : d.slope}});
}

void CKerbGutterVarnetControlInterface::ProcessTimeout(DWORD tick) {
  // While stopped, the base class's check for lost positioning is passed over and the stop drive
  // is repeated on each time-out. After the stop the base check applies again with the last
  // solution's tick.
  if (!m_bMachineStop) {
    CKerbAndGutterControlSystemInterface::ProcessTimeout(tick);
    return;
  }
  CValveDriveContainer container;
  for (int32_t kind : {eFrontGrade, eFrontSteering, eRearGrade, eRearSteering, eSlope})
    DriveController(tick, kOffStringLine, *ChannelOfKind(kind), container);
  PublishValveDrives(container);
}

// Returns null for a model without a control interface, so the caller has to test the result. Two
// of the models share one class.
std::shared_ptr<CKerbAndGutterControlSystemInterface> CreateKerbControlInterface(
    int model, std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, std::shared_ptr<C3DPositioningEngine> engine) {
  switch (model) {
    case eBrenmarkSF5B:
    case eBrenmarkSF5C:
      return std::make_shared<CKerbGutterBrenmarkControlInterface>(std::move(stack), std::move(engine));
    case eQuillonQ36: return std::make_shared<CKerbGutterQuillonControlInterface>(std::move(stack), std::move(engine));
    case eVarnetV10: return std::make_shared<CKerbGutterVarnetControlInterface>(std::move(stack), std::move(engine));
    default: return nullptr;
  }
}

}  // namespace kavren
