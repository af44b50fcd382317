/*
 * Turns a paver's total station, mast tilt and screed slope readings into screed positions.
 * OnTargetData drops repeated readings and impossible moves, feeds the heading buffer and then
 * starts the position processing; tilt and slope readings just update the state that
 * CalculateSolution combines with the heading and the mast dimensions. Bench and lean calibration
 * start from bus requests, gather samples over many heartbeats or readings, and store their
 * offsets in the settings. CreateDeviceHandlers must follow the constructor, which sets the mast
 * flags it uses. Missing values travel as kNoValue, and a reading that stops changing ends as no
 * data.
 */
#include "Kavren/paver/PaverSensorSet.h"

#include <algorithm>
#include <cmath>

#include "Kavren/devices/FerncrestLink.h"
#include "Kavren/devices/RawCANHandlers.h"
#include "Kavren/kerb/SiteNetworkProxyLibrary.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/Paver2DControlSystemOffsets.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/paver/PaverRequests.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/settings/MastGeometry.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/heading/J1939GrunoDeviceHandler.h"
#include "devices/j1939handler/IdentificationStates.h"
#include "devices/sensors/GrunoDualChannelData.h"
#include "devices/sensors/GrunoGyroData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/totalstation/LurdoDeviceHandler.h"
#include "devices/totalstation/QXJOnFernCrestAgent.h"
#include "devices/totalstation/TamsoBabbleAgent.h"
#include "devices/totalstation/TamsoDeviceHandler.h"
#include "devices/totalstation/TamsoRadioDeviceHandler.h"
#include "gnc/BladeBasisSolver.h"

namespace kavren {

namespace {

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// NaN and infinity count as absent too, so a failed calculation is treated like a missing reading.
bool Present(double v) { return v != kNoValue && std::isfinite(v); }
// For corrections and offsets, where a missing value means that nothing is to be corrected.
double OrZero(double v) { return Present(v) ? v : 0.0; }
bool PresentXY(const C3DCoord& p) { return Present(p.x) && Present(p.y); }
const C3DCoord kNull{kNoValue, kNoValue, kNoValue};

// Diagnostics block entries, at the places every reader of the block takes them from: the
// screed's slope is the cross slope, a mast's lean in its slope and its lean back its pitch.
enum EDiagnosticsEntry : size_t {
  eScreedSlope = 0,
  eLeftLeanIn = 5,
  eLeftLeanBack = 6,
  eRightLeanIn = 7,
  eRightLeanBack = 8,
};

// The angle of the frame's x axis above the horizontal: an axis of (0.8, 0, 0.6) gives atan2(0.6,
// 0.8), about 0.64 rad. Using the horizontal length makes the result independent of the heading.
double RollOf(const CMachineFrame& frame) {
  const C3DCoord& x = frame.m_xAxis;
  return std::atan2(x.z, std::hypot(x.x, x.y));
}

constexpr char kLeftTargetPrefix[] = "Machine.Paver.ZWJ.DeviceHandler.LeftNK255.";
constexpr char kRightTargetPrefix[] = "Machine.Paver.ZWJ.DeviceHandler.RightNK255.";
constexpr int32_t kRadioEcuKind = 52;

CDeviceHandlerConnectionInfo MakeRecord(int32_t kind, const std::string& name, int32_t expectation, BYTE address) {
  return CDeviceHandlerConnectionInfo(kind, CSoftwareVersionPair::UnknownTwoPart(), address, name, expectation, false,
                                      0);
}

// The mast tilt sensors and the radio ECU answer to these NAMEs (manufacturer 139, industry
// group 3).
J1939_NAME MakeSensorName(uint8_t function, bool arbitraryAddressCapable) {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = function;
  fields.arbitraryAddressCapable = arbitraryAddressCapable;
  return J1939::MakeName(fields);
}
J1939_NAME TiltSensorName() { return MakeSensorName(0x86, false); }
J1939_NAME RadioEcuName() { return MakeSensorName(0x81, true); }

// A mast tilt sensor: identified by its software version, then connected, delivering its slope
// channels and rates.
class CMastTiltSensorHandler final : public CJ1939GrunoDeviceHandler {
 public:
  CMastTiltSensorHandler(const CDeviceHandlerConnectionInfo& info, CJ1939_ControlBoxHandlerStack& stack,
                         unsigned instance, const CGrunoSettingsKeys& settings, GyroSink gyro, DualChannelSink tilt)
      : CJ1939GrunoDeviceHandler(info, stack, TiltSensorName(), instance, nullptr, settings, std::move(gyro), false,
                                 std::move(tilt), false) {}

  void OnDeviceEvent(int event) override {
    // Success while the software version is being asked for means the sensor has answered, so the
    // handler goes straight to connected. It returns at once so that the base class does not act
    // on the same event; any other event goes to the base class.
    if (!m_connectionInfo.m_bAssumedPresent && event == eDeviceSucceededEvent &&
        GetCurrentStateAs<CGetSoftwareVersionState>()) {
      TransitionTo<CJ1939GrunoConnectedState>();
      return;
    }
    CJ1939GrunoDeviceHandler::OnDeviceEvent(event);
  }
};

void RespondWithValues(const std::shared_ptr<const CRequest>& request, LONG status, double first, double second) {
  PublishResponse(new CMastLeanCalibrationResponse(request->GetId(), status, first, second));
}

}  // namespace

// ---- CCoordRing ----

void CCoordRing::SetCapacity(size_t capacity) {
  // At least one slot is kept, because pushing and popping take indices modulo the storage size.
  // Earlier contents are dropped.
  m_storage.assign(std::max<size_t>(capacity, 1), kNull);
  m_nHead = 0;
  m_nSize = 0;
}

void CCoordRing::push_back(const C3DCoord& p) {
  // A full ring gives up its oldest entry. With 3 slots, head 1 and size 3, the pop moves the head
  // to 2 and the size to 2, and the new point goes to (2 + 2) % 3 = 1, the slot just freed.
  if (m_nSize == m_storage.size()) pop_front();
  m_storage[(m_nHead + m_nSize) % m_storage.size()] = p;
  ++m_nSize;
}

void CCoordRing::pop_front() {
  // Popping an empty ring does nothing, which keeps the unsigned size from wrapping below zero.
  if (m_nSize == 0) return;
  m_nHead = (m_nHead + 1) % m_storage.size();
  --m_nSize;
}

// ---- COrientationBuffer ----

void COrientationBuffer::Configure(double minSeparation, int minPositions, int maxPositions) {
  m_dMinSeparation = Present(minSeparation) ? minSeparation : 0.0;
  // A heading is the vector between two positions, so fewer than two can never give one.
  m_nMinPositions = static_cast<size_t>(std::max(minPositions, 2));
  m_nMaxPositions = static_cast<size_t>(std::max(maxPositions, minPositions));
  // One slot more than the maximum, because Push appends the new position before it removes the
  // oldest.
  m_positions.SetCapacity(m_nMaxPositions + 1);
}

// Keeps a trail of positions at least the minimum separation apart; the vector from the oldest to
// the newest gives the heading.
void COrientationBuffer::Push(double x, double y) {
  if (!Present(x) || !Present(y)) return;
  const C3DCoord p{x, y, 0};
  if (m_positions.empty()) {
    m_positions.push_back(p);
    return;
  }
  const C3DCoord& newest = m_positions.back();
  const double s = std::hypot(x - newest.x, y - newest.y);
  if (s > kRestartDistance) {
    // A jump (a new target, a wrong lock): the old positions say nothing about this heading.
    m_positions.clear();
    m_positions.push_back(p);
    return;
  }
  // The newest stored position stays the reference, so slow creep adds up: with a separation of
  // 0.10 m and steps of 0.04 m, the third step, at 0.12 m, is stored.
  if (s < m_dMinSeparation) return;
  if (m_positions.size() > 1) {
    const C3DCoord& second = m_positions[m_positions.size() - 2];
    // Compares the new step with the last stored one. A negative dot product means more than 90
    // degrees between them: after (0,0) and (1,0), a move to (0.5,0) gives -0.5 * 1 = -0.5.
    const double dot = (x - newest.x) * (newest.x - second.x) + (y - newest.y) * (newest.y - second.y);
    if (dot < 0) {
      // The machine reversed: mirror the history through the newest position so that the
      // heading stays available, and remember the direction.
      const C3DCoord n = newest;
      // For stored x values 0 and 1 and a new one of 0.5, mirroring through 1 turns 0 into 2. The
      // trail then reads 2, 1, 0.5 and points the new way with its full length. Without this the
      // oldest-to-newest vector would shrink and swing while the machine backs up.
      for (size_t i = 0; i < m_positions.size(); ++i) {
        C3DCoord& e = m_positions[i];
        e.x = 2 * n.x - e.x;
        e.y = 2 * n.y - e.y;
      }
      m_bDirection = !m_bDirection;
    }
  }
  m_positions.push_back(p);
  if (m_positions.size() > m_nMaxPositions) m_positions.pop_front();
}

// The direction of travel, from the oldest to the newest stored position and not normalised. It is
// absent until the minimum number of positions is stored.
C3DCoord COrientationBuffer::GetStateHeadingVector() const {
  if (m_positions.size() < m_nMinPositions) return kNull;
  return C3DCoord{m_positions.back().x - m_positions.front().x, m_positions.back().y - m_positions.front().y, 0};
}

// The direction the machine faces: the travel vector, turned round while the direction flag says
// it is reversing. A reversal flips both the trail and the flag, so this heading stays continuous.
C3DCoord COrientationBuffer::GetHeadingVector() const {
  C3DCoord h = GetStateHeadingVector();
  // An absent vector must not be negated, or -kNoValue would pass as a present value.
  if (m_bDirection && PresentXY(h)) {
    h.x = -h.x;
    h.y = -h.y;
  }
  return h;
}

// ---- CPositionAverager ----

void CPositionAverager::SetWindow(int length) {
  m_nLength = static_cast<size_t>(std::max(length, 1));
  // Add pushes before it takes the oldest point out of the sums. Without the spare slot the ring
  // would drop that point by itself and its share would stay in the sums.
  m_window.SetCapacity(m_nLength + 1);
  Clear();
}

void CPositionAverager::Clear() {
  m_window.clear();
  m_nAbsent = 0;
  m_adSum[0] = m_adSum[1] = m_adSum[2] = 0;
}

void CPositionAverager::Add(const C3DCoord& p) {
  const bool present = Present(p.x) && Present(p.y) && Present(p.z);
  // A point with one missing coordinate is stored as wholly absent, so the window holds either
  // complete points or kNull.
  m_window.push_back(present ? p : kNull);
  if (present) {
    m_adSum[0] += p.x;
    m_adSum[1] += p.y;
    m_adSum[2] += p.z;
  } else {
    ++m_nAbsent;
  }
  if (m_window.size() > m_nLength) {
    const C3DCoord& old = m_window.front();
    // Testing x is enough, because Add stores an absent point with all three coordinates absent.
    // The test must match the branch taken when the point came in, or the sums and the absent
    // count would drift.
    if (old.x == kNoValue) {
      --m_nAbsent;
    } else {
      m_adSum[0] -= old.x;
      m_adSum[1] -= old.y;
      m_adSum[2] -= old.z;
    }
    m_window.pop_front();
  }
}

C3DCoord CPositionAverager::GetAverage() const {
  // One absent point blocks the average until it leaves the window: with a length of 3, that is
  // for its own Add and the next two. A window that is not yet full is averaged over the points it
  // has.
  if (m_window.empty() || m_nAbsent > 0) return kNull;
  const double n = static_cast<double>(m_window.size());
  return C3DCoord{m_adSum[0] / n, m_adSum[1] / n, m_adSum[2] / n};
}

// ---- CMastDimensions ----

bool CMastDimensions::IsValid() const {
  return Present(x) && std::fabs(x) <= 10000 && Present(y) && std::fabs(y) <= 10000 && Present(width) &&
         width >= 1e-9 && width <= 10000 && Present(lever) && std::fabs(lever) <= 10000 && Present(h) && h >= -10000 &&
         h <= -1e-9 && Present(leanBackAtMeasureUp) && Present(leanInAtMeasureUp);
}

// ---- CPaverSensorSet ----

CPaverSensorSet::CPaverSensorSet(CPositionProcessingHandler* handler)
    : C3DSensorSet(handler), m_strProgramFolder(GetProgramFolder()) {
  ReadSettings();
  CPavingKeys& keys = GetPavingKeys();
  m_nMastSelected = keys.PaverMastSelected.GetValue();
  const int position = keys.PaverMastPosition.GetValue();
  // 2 marks the selected mast, 1 the other mast when both are fitted (position 3), and 0 a side
  // not in use. Left selected with position 3 gives left 2 and right 1; left selected with
  // position 1 gives left 2 and right 0.
  m_nLeftFlag = m_nMastSelected == 1 ? 2 : (m_nMastSelected == 2 && position == 3 ? 1 : 0);
  m_nRightFlag = m_nMastSelected == 2 ? 2 : (m_nMastSelected == 1 && position == 3 ? 1 : 0);
  // Needs m_nMastSelected, which picks the side whose bench keys are read.
  LoadBenchValues();

  // A tilt sensor is required for each side in use, the unselected mast's included. A solution is
  // refused while any required sensor is not ready.
  std::vector<int> required{kTotalStationKind, kScreedSlopeKind};
  if (m_nRightFlag != 0) required.push_back(kRightTiltKind);
  if (m_nLeftFlag != 0) required.push_back(kLeftTiltKind);
  SetRequiredSensors(required);

  LoadMastDimensions();
  m_pStateManager = std::make_unique<CPaverStateManager>();

  // Subscribing comes last, because a message may arrive from here on and the handlers use the
  // dimensions and the state manager set up above.
  SubscribeToMessage<CIOManagerHeartbeat>(this);
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
  SubscribeToMessage<CPaver2DControlSystemOffsets>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CUIEvent>(this);
}

CPaverSensorSet::~CPaverSensorSet() {
  // The subscriptions end first, so that no message reaches the object while its parts are being
  // taken down.
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CPaver2DControlSystemOffsets>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CIOManagerHeartbeat>(this);
  LeaveProxyThread();
  if (m_pTotalStation) {
    // The callback holds a bare this pointer, and the agents are known to the total station as raw
    // pointers. Both are cut here, before the objects behind them are released.
    m_pTotalStation->SetDataCallback(nullptr);
    m_pTotalStation->SetAgents(nullptr, nullptr);
  }
  // The handlers go before the buses they work on (the members are released in reverse order:
  // radio ECU, radio, agent, total station, tilt sensors, targets, then the buses).
  m_vecSensors.clear();
}

// Creates what the given buses allow: the total station in any case, the targets, tilt sensors and
// radio parts with a stack, and the slope sensor with a raw router.
void CPaverSensorSet::CreateDeviceHandlers(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                           std::shared_ptr<CCANFrameRouter> rawRouter) {
  CPavingKeys& keys = GetPavingKeys();
  // The handlers are given a plain reference to the stack, so this shared pointer keeps it alive
  // for as long as they need it.
  m_pStack = stack;
  m_pRawRouter = rawRouter;
  if (stack) {
    // The mast targets: the selected mast's is the active one.
    const char* prefixes[2] = {kLeftTargetPrefix, kRightTargetPrefix};
    // Both targets get a handler whichever mast is selected; role 2 marks the active one and role
    // 1 the standby. ApplySensorSwap can then change the roles without creating anything.
    for (int index = 0; index < 2; ++index) {
      const int side = index + 1;
      m_apTargets[index] = std::make_shared<CLurdoDeviceHandler>(
          *stack, static_cast<unsigned>(side),
          MakeRecord(CLurdoDeviceHandler::kSystemDevice, index == 0 ? "NK255 Left" : "NK255 Right",
                     m_nMastSelected == side ? 2 : 1, CLurdoDeviceHandler::kDefaultAddress),
          prefixes[index]);
      AddSensor(m_apTargets[index]);
    }
    CreateTiltSensorHandlers(stack);
  }

  m_pTotalStation = std::make_shared<CTamsoDeviceHandler>("Tamso");
  m_pTotalStation->SetDataCallback([this](const CQYJSensorData& data) { OnTargetData(data); });
  AddSensor(m_pTotalStation);

  if (stack) {
    // The instrument link runs over the machine's radio; the site network only where its proxy
    // library is installed beside the program.
    m_pSiteNetworkAgent = std::make_shared<CQXJOnQYXAgent>(m_pTotalStation.get(), "QXJOnQYXAgent");
    m_pRadioLinkAgent = std::make_shared<CQXJOnFernCrestAgent>(*stack, m_pTotalStation.get(),
                                                               CQXJOnFernCrestAgent::MakeConnectionInfo(1));
    m_pTotalStation->SetAgents(m_pRadioLinkAgent.get(),
                               HasSiteNetworkProxyLibrary(m_strProgramFolder) ? m_pSiteNetworkAgent.get() : nullptr);
    AddSensor(m_pRadioLinkAgent);

    m_pRadio = std::make_shared<CTamsoRadioDeviceHandler>(
        *stack, CTamsoRadioDeviceHandler::MakeConnectionInfo(1, "ZUJ8735"),
        CTamsoRadioDeviceHandler::MakeNameTemplate(), 1u,
        CTamsoRadioDeviceHandler::MakeQWKSettings(keys.TamsoRadioChannel.GetValue(),
                                                  keys.TamsoRadioNetworkID.GetValue()),
        false);
    ConnectTamsoRadio(*m_pRadio, *m_pTotalStation);
    AddSensor(m_pRadio);

    m_pRadioEcu = std::make_shared<CKavrenFerncrestDeviceHandler>(
        MakeRecord(kRadioEcuKind, "RadioECU", 1, CDeviceHandlerConnectionInfo::kNoPreferredAddress), *stack,
        RadioEcuName(), 1u, nullptr,
        [](DWORD maxAgeMs) { return KeepLatestMessage::GetLatest<C3DSolution>(maxAgeMs).Get(); }, false);
    AddSensor(m_pRadioEcu);
  }

  if (rawRouter) {
    // The same handler class and sensor kind serve both leveling systems; the setting changes just
    // the name shown.
    const bool ledraMatic = keys.PaverMachineControlInterface.GetValue() == eLedraMatic;
    const CDeviceHandlerConnectionInfo info(kScreedSlopeKind, CSoftwareVersionPair::UnknownTwoPart(),
                                            CDeviceHandlerConnectionInfo::kNoPreferredAddress,
                                            ledraMatic ? "Digi Slope" : "KV855", 2, false, 0);
    AddSensor(std::make_shared<CKV855DeviceHandler>(
        std::move(rawRouter), info, [this](const CTypicalSensorData& data) { OnScreedSlope(data); }, false));
  }
}

// Creates a handler for each side whose flag is not 0 and does nothing without a stack. The side
// number doubles as the handler's instance and is captured by value, so a reading arrives with the
// side it belongs to.
void CPaverSensorSet::CreateTiltSensorHandlers(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack) {
  if (!stack) return;
  m_pStack = stack;
  for (int index = 0; index < 2; ++index) {
    const int side = index + 1;
    if (GetSideFlag(side) == 0) continue;
    m_apTiltSensors[index] = std::make_shared<CMastTiltSensorHandler>(
        MakeRecord(side == 1 ? kLeftTiltKind : kRightTiltKind, side == 1 ? "Left Mast Tilt" : "Right Mast Tilt", 2,
                   CDeviceHandlerConnectionInfo::kNoPreferredAddress),
        *stack, static_cast<unsigned>(side), m_tiltSettings,
        [this, side](const CGrunoGyroData& data) { OnGyroData(side, data); },
        [this, side](const CGrunoDualChannelData& data) { OnTiltData(side, data); });
    AddSensor(m_apTiltSensors[index]);
  }
}

J1939_NAME CPaverSensorSet::GetTiltSensorName(uint8_t functionInstance) {
  J1939::NameFields fields = J1939::SplitName(TiltSensorName());
  fields.functionInstance = functionInstance;
  return J1939::MakeName(fields);
}

void CPaverSensorSet::OnGyroData(int side, const CGrunoGyroData& data) {
  // Rates are kept for the selected mast alone.
  if ((side != 1 && side != 2) || m_nMastSelected != side) return;
  const int index = side - 1;
  if (!data.IsValid()) {
    // Old rates are not kept after an invalid reading; they become absent.
    m_aGyro[index] = {kNoValue, kNoValue, kNoValue};
    return;
  }
  double back = kNoValue, in = kNoValue, yaw = kNoValue;
  // Turns the sensor's pitch, roll and yaw rates into the mast's back, in and yaw rates according
  // to how the sensor is mounted.
  m_aGyroConverters[index].Convert(data.m_dPitchRate, data.m_dRollRate, data.m_dYawRate, back, in, yaw);
  m_aGyro[index] = {back, in, yaw};
}

// Called while the set is constructed. The configuration messages handled further down reload the
// dimensions or reset the bench and leave these values alone.
void CPaverSensorSet::ReadSettings() {
  CPavingKeys& keys = GetPavingKeys();
  // The mast tilt sensors' handler settings are the paver's own angle-sensor keys (the handler
  // sends the sensor no start-up configuration, so the reporting rate stays with those keys).
  m_tiltSettings.m_filterCutoff = keys.PaverAngleSensorHandler.GrunoAntiAliasFilterCutoffFrequency;
  m_tiltSettings.m_filterPoles = keys.PaverAngleSensorHandler.GrunoAntiAliasFilterNumberPoles;
  m_tiltSettings.m_useDualAxisMode = keys.PaverAngleSensorHandler.UseDualAxisMode;
  for (int side : {1, 2}) {
    const auto orientation = static_cast<EDualAxisSensorOrientation>(
        side == 1 ? keys.PaverMountingLeftOrientation.GetValue() : keys.PaverMountingRightOrientation.GetValue());
    const bool upsideDown =
        (side == 1 ? keys.PaverMountingLeftUpsideDown.GetValue() : keys.PaverMountingRightUpsideDown.GetValue()) != 0;
    m_aTiltConverters[side - 1] = CDualAxisOrientationConverter(orientation, upsideDown);
    m_aGyroConverters[side - 1] = CGyroOrientationConverter(orientation, upsideDown);
  }
  m_orientation.Configure(keys.PaverOrientationBufferMinPositionSeparationMetres.GetValue(),
                          keys.PaverOrientationBufferMinPositions.GetValue(),
                          keys.PaverOrientationBufferMaxPositions.GetValue());
  for (CPositionAverager& averager : m_aAveragers) averager.SetWindow(keys.PaverDisplayPositionFilterLength.GetValue());
  // In each pair the first value corrects the lean back (pitch) and the second the lean in
  // (slope), the order in which OnTiltData subtracts them.
  m_aCalibrationOffsets[0] = {OrZero(keys.PaverCalibrationLeftPitchOffset.GetValue()),
                              OrZero(keys.PaverCalibrationLeftSlopeOffset.GetValue())};
  m_aCalibrationOffsets[1] = {OrZero(keys.PaverCalibrationRightPitchOffset.GetValue()),
                              OrZero(keys.PaverCalibrationRightSlopeOffset.GetValue())};
  m_dwTriggerSampleCount = static_cast<DWORD>(std::max(keys.PaverCalibrationTriggerSampleCount.GetValue(), 1));
  m_dCalibrationMaxVariance = keys.PaverCalibrationMaxVariance.GetValue();
  const int rate = keys.SpeedFilterSamplingFrequency.GetValue();
  // FeedSpeed divides by this rate, so a setting of zero or less is replaced by 10.
  m_dSpeedRate = rate > 0 ? rate : 10;
  m_dSpeedMin = OrZero(keys.SpeedFilterMinSpeed.GetValue());
  // Kept absent when not set, which FeedSpeed takes as no upper limit; the minimum instead falls
  // back to 0.
  m_dSpeedMax = keys.SpeedFilterMaxSpeed.GetValue();
  InitialiseLowPassFilter(&m_speedFilter, keys.SpeedFilterCutoffFrequency.GetValue(), m_dSpeedRate);
  InitialiseLowPassFilter(&m_slopeFilter, keys.PaverKV855XSlopeCutoff.GetValue(), 10.0);
}

void CPaverSensorSet::LoadBenchValues() {
  CPavingKeys& keys = GetPavingKeys();
  // With neither mast selected, the values already held stay unchanged.
  if (m_nMastSelected == 1) {
    m_dBenchOffset = keys.PaverLeft3DBenchOffset.GetValue();
    m_dBenchPointHeight = keys.PaverLeftBenchPointHeight.GetValue();
  } else if (m_nMastSelected == 2) {
    m_dBenchOffset = keys.PaverRight3DBenchOffset.GetValue();
    m_dBenchPointHeight = keys.PaverRightBenchPointHeight.GetValue();
  }
}

// Rebuilds both masts from the settings, decides whether the dimensions can be used and publishes
// the outcome (0 valid, 2 not). It runs at construction and again after each dimensions change.
void CPaverSensorSet::LoadMastDimensions() {
  CPavingKeys& keys = GetPavingKeys();
  m_bDimensionsValid = false;
  const int position = keys.PaverMastPosition.GetValue();
  const double width = keys.PaverScreedWidth.GetValue();
  const double inward = keys.PaverDesignPlaneCreationPointInwardsDistance.GetValue();
  const double tipToTow = keys.PaverDistanceFromScreedTipToTowPoint.GetValue();
  const double towToSteering = keys.PaverDistanceFromTowPointToSteeringPoint.GetValue();
  bool valid = true;
  for (int side : {1, 2}) {
    CMastDimensions& mast = m_aMasts[side - 1];
    // Cleared before the position is checked, so a mast no longer fitted does not keep its old
    // numbers.
    mast = CMastDimensions{};
    // Position 1 is the left mast, 2 the right one and 3 both.
    const bool load = side == 1 ? (position == 1 || position == 3) : (position == 2 || position == 3);
    if (!load) continue;
    const CPavingKeys::CMastKeys& mastKeys = side == 1 ? keys.PaverLeftMast : keys.PaverRightMast;
    // The screed reference seen from the target: across to the mast-side screed end, along to
    // the trailing edge, down to the screed. The right mast's across value comes mirrored, so
    // the sign says which way is "across the screed".
    const C3DCoord reference = GetReferenceFromTarget(side);
    const double sign = side == 1 ? 1.0 : -1.0;
    mast.loaded = true;
    mast.selected = side == m_nMastSelected;
    mast.x = reference.x;
    mast.y = reference.y;
    mast.h = reference.z;
    mast.width = width;
    // The signed distance across to the far screed end. With a width of 5 m, a left mast with x =
    // -0.3 gets 4.7 and a right mast with x = 0.3 gets -4.7, so CalculateSolution can use one
    // formula for both sides.
    mast.lever = Present(reference.x) && Present(width) ? reference.x + sign * width : kNoValue;
    mast.adjustment = sign * OrZero(inward);
    // The distance along the machine to the steering point: 3.0 from tip to tow point, 1.5 from
    // there to steering and a reference y of -0.4 give 4.1. The tip distance must be present; the
    // other two count as 0 when missing.
    mast.tipToSteering = Present(tipToTow) ? tipToTow + OrZero(towToSteering) + OrZero(reference.y) : kNoValue;
    mast.leanBackAtMeasureUp = mastKeys.MastLeanBackAtMeasureUp.GetValue();
    mast.leanInAtMeasureUp = mastKeys.MastLeanInAtMeasureUp.GetValue();
    valid = valid && mast.IsValid();
  }
  // The width set for the screed has to agree with the one derived from the tow arms.
  const double derived = GetScreedWidthFromTowArms();
  // The check for a loaded mast is needed because valid is still true when the loop skipped both
  // sides.
  valid = valid && (m_aMasts[0].loaded || m_aMasts[1].loaded) && Present(width) && Present(derived) &&
          std::fabs(width - derived) <= 1e-9 && Present(tipToTow) && tipToTow >= 0;
  m_bDimensionsValid = valid;
  (new CMessage<CDimensionsStatus>(MakePooled<CDimensionsStatus>(valid ? 0 : 2)))->Publish();
}

bool CPaverSensorSet::IsPositioningReady() const {
  return m_bDimensionsValid && m_pStateManager->CanCalculatePosition() && AllRequiredSensorsReady();
}

void CPaverSensorSet::OnTargetData(const CQYJSensorData& data) {
  const DWORD now = GetCurrentTickCount();
  // A repeat has the same measurement time and the same target. It still runs the expiry of the
  // other sensors below, so a frozen station does not keep an old lean alive.
  if (m_lastTarget.Repeats({data.m_dwMeasurementTime, data.m_target})) {
    // The instrument's last measurement again: nothing has been measured, so nothing is solved,
    // and a station that goes on repeating it is frozen.
    if (!m_bTargetRepeating) {
      m_bTargetRepeating = true;
      // The time runs from the first repeat. The unsigned subtraction below stays right when the
      // tick counter wraps.
      m_dwTargetRepeatSince = now;
    } else if (now - m_dwTargetRepeatSince >= kStaleReadingMs &&
               GetSensorStatus(kTotalStationKind) != eSensorDataNoData) {
      WriteTraceIfEnabled(Level(eTraceInfo), "Total station reading unchanged for %u ms: no data",
                          static_cast<unsigned>(now - m_dwTargetRepeatSince));
      SetSensorStatus(CSensorData(kTotalStationKind, eSensorDataNoData, now));
    }
    ExpireStaleReadings(now);
    return;
  }
  m_bTargetRepeating = false;
  // A measured place where the paver cannot have been is not the target tracked: nothing of it is
  // taken, and the total station reads out of range until its readings are back on the track.
  const C3DCoord& place = data.m_target;
  // An invalid or incomplete reading skips the track check and goes on, so that its own status is
  // reported below.
  if (data.IsValid() && Present(place.x) && Present(place.y) && Present(place.z) &&
      !FollowsTrack(place, data.GetTimeStamp())) {
    SetSensorStatus(CSensorData(kTotalStationKind, eSensorDataOutOfRange, now));
    ExpireStaleReadings(now);
    return;
  }
  CSensorData status = data;
  status.SetKind(kTotalStationKind);
  SetSensorStatus(status);
  ExpireStaleReadings(now);
  m_latestTarget = data;
  m_correctedTarget = data.m_target;
  // Just the height is corrected, up by the bench offset and down by the 2D system's offset:
  // 100.20 with offsets of 0.05 and 0.02 becomes 100.23. SampleBench undoes exactly this sum.
  if (Present(m_correctedTarget.z)) m_correctedTarget.z += OrZero(m_dBenchOffset) - OrZero(m_d2DOffset);
  // The new position goes into the trail first, since the state manager is handed the buffer as
  // well as the reading.
  m_orientation.Push(data.m_target.x, data.m_target.y);
  m_pStateManager->OnTargetData(data, m_orientation);
  ProcessPosition();
}

// Decides whether a place can be where the paver is now, given the last accepted place. Accepting
// a reading moves the track on; refusing one leaves the track alone and holds the jump until a
// reading fits again.
bool CPaverSensorSet::FollowsTrack(const C3DCoord& place, DWORD tick) {
  // Stamps compared as signed differences: one older than the last never opens a gap.
  const int32_t gap = m_bReadingSeen ? static_cast<int32_t>(tick - m_dwLastReadingTick) : 0;
  // Refused readings move this time on too, so the gap measures silence of the station. A wrong
  // target that goes on being reported therefore does not open a new track by itself.
  if (!m_bReadingSeen || gap > 0) m_dwLastReadingTick = tick;
  m_bReadingSeen = true;
  const auto startTrack = [&] {
    m_bTrack = true;
    m_bJumpHeld = false;
    m_trackPlace = place;
    m_trackVelocity = {0, 0, 0};
    m_dwTrackTick = tick;
    return true;
  };
  // After a long enough silence the paver may be anywhere, so the next reading is accepted as it
  // is, with no velocity.
  if (!m_bTrack || gap >= static_cast<int32_t>(kNewTrackGapMs)) {
    if (m_bJumpHeld)
      WriteTraceIfEnabled(Level(eTraceWarning), "Total station: target readings start a new track after a gap");
    return startTrack();
  }
  // Seconds since the last accepted reading, not the last one received. The floor of 1 ms keeps
  // the velocity division below away from zero and negative times.
  const double dt = std::max<int32_t>(static_cast<int32_t>(tick - m_dwTrackTick), 1) / 1000.0;
  // The farthest the paver can have gone in that time, plus the scatter of a target reading.
  double reach = kTopSpeed * dt + kTargetScatter;
  C3DCoord expected = m_trackPlace;
  if (m_bJumpHeld) {
    // Where the paver would be at its last speed, give or take one reading's largest move.
    expected = expected + m_trackVelocity * dt;
    // While a jump is held, the reach no longer grows with time. It would otherwise become wide
    // enough to let the wrong target in.
    reach = kTopSpeed * kNominalReadingMs / 1000.0 + kTargetScatter;
  }
  const double distance = Length(place - expected);
  // Written as a negated comparison so that a NaN distance is refused as well.
  if (!(distance <= reach)) {
    // The warning is written for the first refused reading of a jump and not for those that
    // follow.
    if (!m_bJumpHeld)
      WriteTraceIfEnabled(Level(eTraceWarning),
                          "Total station: a target %.2f m from the last one after %.0f ms cannot be a move of the "
                          "paver: no solution until the readings agree again",
                          distance, dt * 1000.0);
    m_bJumpHeld = true;
    return false;
  }
  if (m_bJumpHeld)
    WriteTraceIfEnabled(Level(eTraceInfo), "Total station: the target readings agree with the track again");
  m_bJumpHeld = false;
  // Taken before the place is moved on: 0.05 m in 0.5 s gives 0.1 m/s. It is used to predict the
  // place while a jump is held.
  m_trackVelocity = (place - m_trackPlace) * (1.0 / dt);
  m_trackPlace = place;
  m_dwTrackTick = tick;
  return true;
}

void CPaverSensorSet::StartNewTrack() {
  // Without a track, the next complete reading is accepted wherever it lies.
  m_bTrack = false;
  m_bJumpHeld = false;
  // The slope's travel is measured from the new place.
  m_slopeSteadyPlace = kNull;
  WriteTraceIfEnabled(Level(eTraceInfo), "Total station: the paver was moved; target readings start a new track");
}

// Builds the axes from a heading, a pitch and a cross slope. On failure it returns false and
// leaves the caller's frame unchanged.
bool CPaverSensorSet::SolveFrame(const C3DCoord& heading, double pitch, double crossSlope, const C3DCoord& origin,
                                 CMachineFrame& frame) const {
  CBladeBasisSolver solver;
  // The heading is used as a level vector; all tilt comes from the two angles.
  solver.m_forward = C3DCoord{heading.x, heading.y, 0};
  solver.m_dMachinePitch = pitch;
  solver.m_dCrossSlope = crossSlope;
  CBladeBasis basis;
  if (solver.Solve(&basis) != 0) {
    WriteTraceIfEnabled(Level(eTraceInfo), "Could not solve");
    return false;
  }
  if (!Present(basis.m_x.x) || !Present(basis.m_y.x) || !Present(basis.m_z.x)) return false;
  frame.m_origin = origin;
  frame.m_xAxis = basis.m_x;
  frame.m_yAxis = basis.m_y;
  frame.m_zAxis = basis.m_z;
  return true;
}

// Returns the filtered speed and takes a new measurement at most once per sampling period. Calls
// in between, or with an absent point, return the last speed.
double CPaverSensorSet::FeedSpeed(const C3DCoord& point, DWORD tick) {
  if (!PresentXY(point)) return m_dSpeed;
  const double period = 1000.0 / m_dSpeedRate;
  // The first point just gives a starting place, as a speed needs two.
  if (!PresentXY(m_lastSpeedPoint)) {
    m_lastSpeedPoint = point;
    m_dwLastSpeedTick = tick;
    return m_dSpeed;
  }
  const DWORD elapsed = tick - m_dwLastSpeedTick;
  // At a rate of 10 the period is 100 ms and the tolerance 1 ms: 99 ms still waits (99 + 1 <= 100)
  // and 100 ms is measured. The zero test protects the division below.
  if (static_cast<double>(elapsed) + static_cast<int>(10 / m_dSpeedRate) <= period || elapsed == 0) return m_dSpeed;
  const double speed = std::hypot(point.x - m_lastSpeedPoint.x, point.y - m_lastSpeedPoint.y) * 1000.0 / elapsed;
  if (Present(m_dSpeedMax) && speed > m_dSpeedMax) {
    // A speed above the limit is not taken as movement. The filter restarts from 0, so the value
    // leaves no trace in later results.
    ResetLowPassFilter(&m_speedFilter, 0.0);
    m_dSpeed = 0;
  } else {
    // Speeds under the minimum enter the filter as 0, so position noise at standstill does not
    // show as slow travel.
    m_dSpeed = ApplyLowPassFilter(&m_speedFilter, speed < m_dSpeedMin ? 0.0 : speed);
  }
  // The reference moves on after a measurement and stays put on the early returns, so the distance
  // and the elapsed time cover the same stretch.
  m_lastSpeedPoint = point;
  m_dwLastSpeedTick = tick;
  return m_dSpeed;
}

// Computes one solution from the latest stored readings. Any missing precondition returns false
// before the averagers, the end points and the solution count are touched.
bool CPaverSensorSet::CalculateSolution(C3DSolution& solution) {
  if (!m_bDimensionsValid) return false;
  // One frame each for the machine and the two masts; the mast not selected keeps an empty frame.
  solution.m_frames.assign(3, CMachineFrame{});
  if (!m_pStateManager->CanCalculatePosition()) return false;
  // A required sensor without data (silent, stale) gives no solution.
  if (!AllRequiredSensorsReady()) return false;
  const C3DCoord heading = m_orientation.GetHeadingVector();
  if (!PresentXY(heading) || !Present(m_correctedTarget.z)) return false;
  if (m_nMastSelected != 1 && m_nMastSelected != 2) return false;
  const int index = m_nMastSelected - 1;
  const CMastDimensions& mast = m_aMasts[index];
  if (!mast.loaded) return false;

  // With x as first argument the angle runs from the y axis towards x: a heading of (1, 0) gives
  // pi/2.
  solution.m_dHeading = std::atan2(heading.x, heading.y);
  CMachineFrame& body = solution.m_frames[C3DSolution::kMachineFrame];
  if (!SolveFrame(heading, 0.0, m_dScreedSlope, m_correctedTarget, body)) return false;
  // The mast dimensions belong to the lean at measure-up, so just the change since then turns the
  // frame: 0.030 now and 0.010 at measure-up give 0.020.
  const double leanBack = OrZero(m_adLeanBack[index]) - mast.leanBackAtMeasureUp;
  const double leanIn = OrZero(m_adLeanIn[index]) - mast.leanInAtMeasureUp;
  CMachineFrame& frame = solution.m_frames[index == 0 ? C3DSolution::kLeftMastFrame : C3DSolution::kRightMastFrame];
  if (!SolveFrame(heading, leanBack, leanIn, m_correctedTarget, frame)) return false;
  if (m_pTotalStation) {
    // Passes the mast's present direction to the total station, turned from its direction at
    // measure-up by the frame just solved.
    const C3DCoord axis = MapFrameDirection(frame, GetMastAxisAtMeasureUp(m_nMastSelected));
    if (IsCoordPresent(axis)) m_pTotalStation->SetMastUnitVector(axis);
  }

  // Uses the point of the previous solution, because this one's averaged point does not exist yet.
  // The first solution therefore has no point to offer and leaves the speed as it was.
  solution.m_dSpeed = FeedSpeed(m_previousSpeedSource, GetCurrentTickCount());
  solution.m_bDirection = m_orientation.GetDirection();

  // The roll between mast and screed. The points are expressed in the mast's frame, in which the
  // screed line is tilted by this angle.
  const double d = RollOf(frame) - RollOf(body);
  // Factors for going along the tilted screed line: W * c2 across and W * cs down. With d = 0 that
  // is W and 0; with d = 0.1 and W = 5 it is about 4.95 across and 0.497 down.
  const double c2 = std::cos(d) * std::cos(d), cs = std::cos(d) * std::sin(d);
  // L and the adjustment carry the side's sign, so the design plane is drawn in at both ends: L =
  // 4.7 and adjustment 0.1 run from 0.1 to 4.6, and on the right mast from -0.1 to -4.6.
  const double W = mast.width, L = mast.lever, La = mast.lever - mast.adjustment;
  const double h = mast.h, x = mast.x, y = mast.y;
  auto at = [&frame](double a, double b, double c) { return MapFramePoint(frame, C3DCoord{a, b, c}); };
  if (index == 0) {
    solution.m_points[eLeftEnd] = at(x, y, h);
    solution.m_points[eRightEnd] = at(x + W * c2, y, h - W * cs);
  } else {
    // The same line as for the left mast, followed the other way, so both the across and the
    // height terms change sign.
    solution.m_points[eLeftEnd] = at(x - W * c2, y, h + W * cs);
    solution.m_points[eRightEnd] = at(x, y, h);
  }
  solution.m_points[eMastSideEnd] = solution.m_points[index == 0 ? eLeftEnd : eRightEnd];
  solution.m_points[eCrossSlopeAtMast] = at(0, 0, h);
  solution.m_points[eCrossSlopeAcross] = at(L * c2, 0, h - L * cs);
  solution.m_points[eScreedModelAtMast] = at(0, y, h);
  solution.m_points[eScreedModelAcross] = at(L * c2, y, h - L * cs);
  solution.m_points[eDesignPlaneAtMast] = at(mast.adjustment, 0, h);
  solution.m_points[eDesignPlaneAcross] = at(La * c2, 0, h - La * cs);
  solution.m_points[eGuidancePoint] = at(x, mast.tipToSteering, h);

  // Points enter the averagers once per completed solution, so epochs without a solution leave no
  // gap in the windows.
  m_aAveragers[0].Add(solution.m_points[eLeftEnd]);
  m_aAveragers[1].Add(solution.m_points[eRightEnd]);
  m_aAveragers[2].Add(solution.m_points[eScreedModelAtMast]);
  m_aAveragers[3].Add(solution.m_points[eScreedModelAcross]);
  m_aAveragers[4].Add(at(mast.adjustment, y, h));
  solution.m_points[eLeftEndAveraged] = m_aAveragers[0].GetAverage();
  solution.m_points[eRightEndAveraged] = m_aAveragers[1].GetAverage();
  solution.m_points[eScreedModelAtMastAveraged] = m_aAveragers[2].GetAverage();
  solution.m_points[eScreedModelAcrossAveraged] = m_aAveragers[3].GetAverage();
  solution.m_points[eDesignPlaneAveraged] = m_aAveragers[4].GetAverage();
  // The speed is taken from this solution's averaged screed model point at the next epoch.
  m_previousSpeedSource = solution.m_points[eScreedModelAtMastAveraged];
  // Kept for SampleBench, which runs on the heartbeat and has no solution at hand.
  m_lastEnds[0] = solution.m_points[eLeftEnd];
  m_lastEnds[1] = solution.m_points[eRightEnd];
  // Lets the bench tell a fresh solution from one it has already sampled.
  ++m_dwSolutionCount;
  return true;
}

void CPaverSensorSet::PublishSensorDiagnostics(const C3DSolution& solution) {
  static_cast<void>(solution);
  // Publishes when a tilt or slope reading has arrived since the last publication, so an unchanged
  // block is not sent again.
  if (!m_bDiagnosticsChanged) return;
  (new CMessage<CSensorDiagnosticsData>(MakePooled<CSensorDiagnosticsData>(m_diagnostics)))->Publish();
  m_bDiagnosticsChanged = false;
}

// Sends nothing itself. It marks the block as changed, so several readings between two calls of
// PublishSensorDiagnostics go out as one message.
void CPaverSensorSet::PublishDiagnosticsBlock() { m_bDiagnosticsChanged = true; }

// Acts on tilt sensors that have lost their data: the leans become absent, and a calibration
// running on that sensor is aborted, since its samples would no longer be continuous.
void CPaverSensorSet::OnSensorStatus(const CSensorData& data) {
  if (data.GetStatus() != eSensorDataNoData) return;
  for (int side : {1, 2}) {
    const int kind = side == 1 ? kLeftTiltKind : kRightTiltKind;
    if (data.GetKind() != kind) continue;
    m_abTiltSeen[side - 1] = false;
    m_adLeanBack[side - 1] = kNoValue;
    m_adLeanIn[side - 1] = kNoValue;
    if (m_pCalibrationRequest && m_pCalibrationRequest->GetSensorKind() == kind) AbortLeanCalibration();
  }
}

void CPaverSensorSet::DropTilt(int side, int status) {
  CSensorData record(side == 1 ? kLeftTiltKind : kRightTiltKind, eSensorDataNoData, GetCurrentTickCount());
  // Handled as no data first, whatever the final status, so an out-of-range tilt also clears the
  // leans and ends its calibration. The real status is set afterwards.
  OnSensorStatus(record);
  record.SetStatus(status);
  SetSensorStatus(record);
}

void CPaverSensorSet::ExpireStaleReadings(DWORD tick) {
  for (int side : {1, 2}) {
    const int index = side - 1;
    // Applies to sides in use that have delivered a new reading before. Clearing the fresh flag
    // below makes a silent sensor expire once, not at each heartbeat.
    if (GetSideFlag(side) == 0 || !m_abTiltFresh[index] || tick - m_adwTiltFreshTick[index] < kStaleReadingMs) continue;
    WriteTraceIfEnabled(Level(eTraceInfo), "%s mast tilt: nothing new for %u ms: no data", side == 1 ? "Left" : "Right",
                        static_cast<unsigned>(tick - m_adwTiltFreshTick[index]));
    m_abTiltFresh[index] = false;
    DropTilt(side, eSensorDataNoData);
  }
}

void CPaverSensorSet::OnTiltData(int side, const CGrunoDualChannelData& data) {
  if (side != 1 && side != 2) return;
  const int index = side - 1;
  if (data.IsValid()) {
    // A frozen sensor repeats its reading, time and values: not a new lean.
    if (m_aLastTilt[index].Repeats({data.GetTimeStamp(), data.m_dChannelA, data.m_dChannelB})) return;
    m_abTiltFresh[index] = true;
    m_adwTiltFreshTick[index] = GetCurrentTickCount();
  } else {
    // After an interruption the next valid reading counts as new, even if it equals the last one.
    m_aLastTilt[index].Forget();
  }
  CSensorData status = data;
  status.SetKind(side == 1 ? kLeftTiltKind : kRightTiltKind);
  SetSensorStatus(status);
  OnSensorStatus(status);
  // For a mast without dimensions the status is still reported, but its lean is not used.
  if (!m_aMasts[index].loaded || !data.IsValid()) return;
  m_abTiltSeen[index] = true;
  double back = kNoValue, in = kNoValue;
  m_aTiltConverters[index].Convert(data.m_dChannelA, data.m_dChannelB, back, in);
  if (!Present(back) || !Present(in)) return;
  if (std::fabs(back) > kMaxMastLeanRadians || std::fabs(in) > kMaxMastLeanRadians) {
    WriteTraceIfEnabled(Level(eTraceInfo), "%s mast tilt out of range: %g, %g rad", side == 1 ? "Left" : "Right", back,
                        in);
    DropTilt(side, eSensorDataOutOfRange);
    return;
  }
  const int kind = side == 1 ? kLeftTiltKind : kRightTiltKind;
  if (m_pCalibrationRequest && m_pCalibrationRequest->GetSensorKind() == kind) {
    // The samples are the converted angles before the stored offsets are subtracted. Otherwise the
    // old correction would end up inside the new one.
    m_calibrationFirst.AddMeasurement(back);
    m_calibrationSecond.AddMeasurement(in);
    // Both buffers are filled and reset together, so one count stands for both.
    if (m_calibrationFirst.m_dwCount >= m_dwTriggerSampleCount) {
      // Without a variance limit the samples are accepted as steady.
      const bool steady =
          !Present(m_dCalibrationMaxVariance) || (m_calibrationFirst.GetVariance() <= m_dCalibrationMaxVariance &&
                                                  m_calibrationSecond.GetVariance() <= m_dCalibrationMaxVariance);
      if (steady) {
        FinishLeanCalibration();
      } else {
        // The mast moved while sampling: start the samples again.
        m_calibrationFirst.Reset();
        m_calibrationSecond.Reset();
      }
    }
  }
  // If the calibration finished just above, this reading is already corrected with the new
  // offsets.
  back -= m_aCalibrationOffsets[index].first;
  in -= m_aCalibrationOffsets[index].second;
  m_adLeanBack[index] = back;
  m_adLeanIn[index] = in;
  m_diagnostics.m_aEntries[side == 1 ? eLeftLeanBack : eRightLeanBack] = {back, data.GetTimeStamp()};
  m_diagnostics.m_aEntries[side == 1 ? eLeftLeanIn : eRightLeanIn] = {in, data.GetTimeStamp()};
  PublishDiagnosticsBlock();
}

void CPaverSensorSet::OnScreedSlope(const CTypicalSensorData& data) {
  CSensorData status = data;
  status.SetKind(kScreedSlopeKind);
  // The sensor's own status is set first; the range and freeze checks below replace it when the
  // value cannot be used.
  SetSensorStatus(status);
  if (!data.IsValid() || !Present(data.m_dValue)) {
    m_dScreedSlope = kNoValue;
    m_lastSlope.Forget();
    return;
  }
  if (std::fabs(data.m_dValue) > kMaxScreedSlopeRadians) {
    WriteTraceIfEnabled(Level(eTraceInfo), "Screed slope out of range: %g rad", data.m_dValue);
    status.SetStatus(eSensorDataOutOfRange);
    SetSensorStatus(status);
    m_dScreedSlope = kNoValue;
    // Forgetting the value makes the next usable reading start a new steady period instead of
    // continuing the old one.
    m_lastSlope.Forget();
    return;
  }
  // The remembered value is kept here, unlike in the cases above, so that a different value is
  // what ends the freeze.
  if (IsScreedSlopeFrozen(data.m_dValue, GetCurrentTickCount())) {
    status.SetStatus(eSensorDataNoData);
    SetSensorStatus(status);
    m_dScreedSlope = kNoValue;
    return;
  }
  // The diagnostics carry the raw slope, while the solution uses the filtered one.
  m_diagnostics.m_aEntries[eScreedSlope] = {data.m_dValue, data.GetTimeStamp()};
  if (!m_bSlopeStarted) {
    // Starting the filter at the first reading avoids a slow climb from 0 that would look like a
    // changing slope.
    ResetLowPassFilter(&m_slopeFilter, data.m_dValue);
    m_bSlopeStarted = true;
  }
  m_dScreedSlope = ApplyLowPassFilter(&m_slopeFilter, data.m_dValue);
  PublishDiagnosticsBlock();
}

// An unchanged slope is normal while the paver stands still. It counts as frozen when it has
// stayed the same for long enough and the paver has travelled far enough meanwhile.
bool CPaverSensorSet::IsScreedSlopeFrozen(double value, DWORD tick) {
  const C3DCoord at = m_bTrack ? m_trackPlace : kNull;
  if (!m_lastSlope.Repeats(value)) {
    if (m_bSlopeFrozen) WriteTraceIfEnabled(Level(eTraceInfo), "Screed slope changes again");
    m_bSlopeFrozen = false;
    m_dwSlopeSteadySince = tick;
    m_slopeSteadyPlace = at;
    return false;
  }
  if (m_bSlopeFrozen) return true;
  // No place was known when the value first came, or the track was restarted, so travel is counted
  // from the place known now.
  if (!PresentXY(m_slopeSteadyPlace)) {
    m_slopeSteadyPlace = at;
    return false;
  }
  // The straight distance from where the value was first seen; without a track it is 0, and the
  // slope cannot be declared frozen.
  const double travelled = PresentXY(at) ? std::hypot(at.x - m_slopeSteadyPlace.x, at.y - m_slopeSteadyPlace.y) : 0.0;
  if (tick - m_dwSlopeSteadySince < kScreedSlopeFrozenMs || !(travelled >= kScreedSlopeFrozenTravelMetres))
    return false;
  WriteTraceIfEnabled(Level(eTraceInfo), "Screed slope unchanged at %g rad for %u ms over %.2f m of travel: no data",
                      value, static_cast<unsigned>(tick - m_dwSlopeSteadySince), travelled);
  m_bSlopeFrozen = true;
  return true;
}

// ---- messages ----

void CPaverSensorSet::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) {
  // The heartbeat comes even when the sensors are silent, so this is where a sensor that stopped
  // sending is noticed.
  ExpireStaleReadings(payload->m_dwTick);
  if (m_pBenchRequest) SampleBench(payload->m_dwTick);
}

void CPaverSensorSet::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  switch (payload->GetType()) {
    case eMastLeanCalibrationRequest: StartLeanCalibration(payload); break;
    case e3DBenchRequest:
    case e3DBenchRequestAlternative: StartBench(payload); break;
    case ePositioningReadyRequest: RespondToRequest(payload, IsPositioningReady() ? 0 : 1); break;
    default: break;
  }
}

void CPaverSensorSet::ProcessMessage(std::shared_ptr<const CRequestUpdate> payload) {
  if (!payload->m_pRequest) return;
  // Compares the request object itself, so an update for another request does not end this one.
  // Update kinds 0 and 1 both cancel a bench, but just kind 0 aborts a calibration.
  if (m_pBenchRequest && payload->m_pRequest.get() == m_pBenchRequest.get() &&
      (payload->m_lUpdateKind == 0 || payload->m_lUpdateKind == 1)) {
    EndBench(eBenchCancelled);
    return;
  }
  if (m_pCalibrationRequest && payload->m_pRequest.get() == m_pCalibrationRequest.get() && payload->m_lUpdateKind == 0)
    AbortLeanCalibration();
}

void CPaverSensorSet::ProcessMessage(std::shared_ptr<const CPaver2DControlSystemOffsets> payload) {
  const int side = payload->m_nSelectedSide;
  // Sides 0 and 1 index the message's array; any other side leaves the last offset in use.
  if (side == 0 || side == 1) m_d2DOffset = payload->m_aSides[static_cast<size_t>(side)].m_dOffset;
}

void CPaverSensorSet::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  const int change = static_cast<int>(payload->GetEvent());
  if (change == kReloadDimensionsChange) LoadMastDimensions();
  if (change == kBenchResetChange) ResetBench();
}

void CPaverSensorSet::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  const int event = static_cast<int>(payload->GetEvent());
  if (event == kDirectionToggleEvent) {
    m_orientation.ToggleDirection();
    // The averaged points were computed for the opposite heading, and mixing them with new ones
    // would give places between the two.
    for (CPositionAverager& averager : m_aAveragers) averager.Clear();
  } else if (event == kSensorSwapEvent) {
    ApplySensorSwap();
  }
}

// Switches to the mast named in the settings without building new handlers. A value other than 1
// or 2 changes nothing.
void CPaverSensorSet::ApplySensorSwap() {
  WriteTraceIfEnabled(Level(eTraceInfo), "PaverSensorSet received eApplySensorSwap");
  const int selected = GetPavingKeys().PaverMastSelected.GetValue();
  if (selected != 1 && selected != 2) return;
  // The selected mast's target becomes the active one (role 2), the other the standby (role 1);
  // the total station's readings keep coming to OnTargetData and now stand for the new side.
  CLurdoDeviceHandler* active = m_apTargets[selected - 1].get();
  // With selected 1 the active index is 0 and the standby 1; with selected 2 they are 1 and 0.
  CLurdoDeviceHandler* standby = m_apTargets[2 - selected].get();
  // The standby role is given first, so the two targets are not both active during the change. A
  // handler already in its role is left alone.
  if (standby && standby->GetConnectionInfo().m_nExpectation != 1) standby->SetExpectation(1);
  if (active && active->GetConnectionInfo().m_nExpectation != 2) active->SetExpectation(2);
  m_nMastSelected = selected;
  // The target is now the other mast's, a screed's width from the last one.
  StartNewTrack();
  m_aMasts[0].selected = selected == 1;
  m_aMasts[1].selected = selected == 2;
  // The bench offset belongs to one mast, so the new side's values replace the old ones before the
  // next target is corrected.
  LoadBenchValues();
}

// Clears the selected mast's bench values in memory and in the settings. An absent offset then
// counts as 0 in the height correction.
void CPaverSensorSet::ResetBench() {
  m_dBenchOffset = kNoValue;
  m_dBenchPointHeight = kNoValue;
  CPavingKeys& keys = GetPavingKeys();
  // Both keys are collected in one change set and stored with a single commit.
  store::CChangeSet set;
  if (m_nMastSelected == 1) {
    keys.PaverLeft3DBenchOffset.SetValue(kNoValue, &set);
    keys.PaverLeftBenchPointHeight.SetValue(kNoValue, &set);
  } else if (m_nMastSelected == 2) {
    keys.PaverRight3DBenchOffset.SetValue(kNoValue, &set);
    keys.PaverRightBenchPointHeight.SetValue(kNoValue, &set);
  }
  set.Commit();
}

// ---- 3D bench ----

void CPaverSensorSet::StartBench(const std::shared_ptr<const CRequest>& request) {
  auto bench = std::dynamic_pointer_cast<const CPaver3DBenchRequest>(request);
  // A request of a bench kind that is not the bench class is refused in the same way as one that
  // comes before positioning is ready.
  if (!bench || !IsPositioningReady()) {
    RespondToRequest(request, eBenchFailed);
    WriteTraceIfEnabled(Level(eTraceError), "System not able to perform 3D bench.");
    return;
  }
  m_pBenchRequest = std::move(bench);
  m_dBenchPointHeight = m_pBenchRequest->m_dBenchPointHeight;
  m_pBenchStatistics = std::make_unique<CAveragingDoubleBuffer>();
  // Only solutions made from now on count.
  m_dwLastBenchSolution = m_dwSolutionCount;
}

// Called on each heartbeat while a bench runs. It collects samples until the time is up and then
// evaluates them and ends the bench.
void CPaverSensorSet::SampleBench(DWORD tick) {
  if (!Present(m_dBenchPointHeight)) return;
  // Time counts from the creation of the request, not from the first sample. Sampling still takes
  // place when exactly kBenchDurationMs has passed.
  if (tick - m_pBenchRequest->GetCreatedTick() < kBenchDurationMs + 1) {
    // The heartbeat is not tied to the solutions, so a solution already sampled is skipped instead
    // of being counted twice.
    if (m_dwSolutionCount == m_dwLastBenchSolution) return;
    m_dwLastBenchSolution = m_dwSolutionCount;
    double z = kNoValue;
    if (m_nMastSelected == 1) {
      z = m_lastEnds[0].z;
    } else if (m_nMastSelected == 2) {
      z = m_lastEnds[1].z;
    } else {
      WriteTraceIfEnabled(Level(eTraceFatal), "Invalid Mast Side Selected: (%d)", m_nMastSelected);
      return;
    }
    // Takes the bench and 2D offsets back out of the solved height: 98.53 with offsets of 0.05 and
    // 0.02 gives 98.50. The new bench offset then does not depend on the old one.
    if (Present(z)) m_pBenchStatistics->AddMeasurement(z - OrZero(m_dBenchOffset) + OrZero(m_d2DOffset));
    return;
  }
  const bool ok = DoPaver3DBenching();
  if (!ok) WriteTraceIfEnabled(Level(eTraceError), "Paver failed to 3D bench.");
  EndBench(ok ? eBenchSucceeded : eBenchFailed);
}

bool CPaverSensorSet::DoPaver3DBenching() {
  if (!m_pBenchRequest || !m_pBenchStatistics || !Present(m_dBenchPointHeight)) {
    WriteTraceIfEnabled(Level(eTraceInfo), "Paver 3D bench cancelled");
    return false;
  }
  const CAveragingDoubleBuffer& stats = *m_pBenchStatistics;
  stats.Log("Paver 3D Bench Averager Data");
  const double variance = stats.GetVariance();
  const double threshold = GetPavingKeys().PaverBenchThresholdVariance.GetValue();
  const double count = static_cast<double>(stats.m_dwCount);
  // An absent variance or threshold passes this test; the next one catches the absent variance.
  if (Present(variance) && Present(threshold) && variance > threshold) {
    RespondToRequest(m_pBenchRequest, eBenchNotAccurate);
    WriteTraceIfEnabled(Level(eTraceError), "3D bench failure: averaged QYJ position not accurate [std-dev:%lf]",
                        std::sqrt(variance));
    return false;
  }
  // Too few fresh samples, or samples that are all the same (a variance of 0: one reading counted
  // again), are no measurement of the bench. Identical samples are told by their range, which a
  // rounding error in the variance cannot hide.
  if (stats.m_dwCount < kMinBenchSamples || !Present(variance) || variance == 0.0 ||
      stats.m_dMinimum == stats.m_dMaximum) {
    RespondToRequest(m_pBenchRequest, eBenchNoSamples);
    WriteTraceIfEnabled(Level(eTraceError), "3D bench failure: Not enough QYJ positions in Averager [Count = %lf]",
                        count);
    return false;
  }
  WriteTraceIfEnabled(Level(eTraceInfo), "3D bench success: QYJ position std-dev = %lf, Sample count = %lf",
                      std::sqrt(variance), count);
  const double mean = stats.GetMean();
  if (!Present(mean)) return true;
  // What has to be added to a measured height to reach the known one: a bench point at 98.55 and a
  // mean of 98.50 give 0.05, which OnTargetData adds from the next reading on.
  m_dBenchOffset = m_dBenchPointHeight - mean;
  CPavingKeys& keys = GetPavingKeys();
  if (m_nMastSelected == 1 || m_nMastSelected == 2) {
    // The offset and the height it was derived from are stored together, for the side that was
    // benched.
    store::CChangeSet set;
    (m_nMastSelected == 1 ? keys.PaverLeft3DBenchOffset : keys.PaverRight3DBenchOffset).SetValue(m_dBenchOffset, &set);
    (m_nMastSelected == 1 ? keys.PaverLeftBenchPointHeight : keys.PaverRightBenchPointHeight)
        .SetValue(m_dBenchPointHeight, &set);
    set.Commit();
    return true;
  }
  WriteTraceIfEnabled(Level(eTraceFatal), "DoPaver3DBenching() - Invalid Mast Side Selected: (%d)", m_nMastSelected);
  return false;
}

void CPaverSensorSet::EndBench(LONG result) {
  if (m_pBenchRequest) RespondToRequest(m_pBenchRequest, result);
  // Without a request the heartbeat stops sampling. The statistics go with it, and StartBench
  // creates new ones.
  m_pBenchRequest.reset();
  m_pBenchStatistics.reset();
}

// ---- mast-lean calibration ----

void CPaverSensorSet::StartLeanCalibration(const std::shared_ptr<const CRequest>& request) {
  // A calibration in progress keeps its request and its samples.
  if (m_pCalibrationRequest) return;
  auto calibration = std::dynamic_pointer_cast<const CMastLeanCalibrationRequest>(request);
  if (!calibration) return;
  const int kind = calibration->GetSensorKind();
  if (kind != kLeftTiltKind && kind != kRightTiltKind) return;
  // Stored before the sensor check, because AbortLeanCalibration sends its answer through this
  // request.
  m_pCalibrationRequest = std::move(calibration);
  m_calibrationFirst.Reset();
  m_calibrationSecond.Reset();
  const int index = kind == kLeftTiltKind ? 0 : 1;
  // Without a usable sensor no samples would come, so the request is answered as aborted at once
  // instead of waiting.
  if (!m_abTiltSeen[index]) {
    AbortLeanCalibration();
    return;
  }
  WriteTraceIfEnabled(Level(eTraceInfo), index == 0 ? "Calibrating the LEFT Gruno mast lean sensor"
                                                    : "Calibrating the RIGHT Gruno mast lean sensor");
}

// Called from OnTiltData once enough steady samples are in, with the request still set. It ends
// the calibration whether or not the means can be used.
void CPaverSensorSet::FinishLeanCalibration() {
  const double meanFirst = m_calibrationFirst.GetMean();
  const double meanSecond = m_calibrationSecond.GetMean();
  const int index = m_pCalibrationRequest->GetSensorKind() == kLeftTiltKind ? 0 : 1;
  if (Present(meanFirst) && Present(meanSecond)) {
    // The offset is what the sensor shows beyond the known lean: a mean of 0.030 with a reference
    // of 0.010 gives 0.020. First is the lean back, second the lean in.
    const double first = meanFirst - m_pCalibrationRequest->m_dFirstReference;
    const double second = meanSecond - m_pCalibrationRequest->m_dSecondReference;
    // Set in memory as well as in the settings, so the correction applies without reading the
    // settings again.
    m_aCalibrationOffsets[index] = {first, second};
    CPavingKeys& keys = GetPavingKeys();
    store::CChangeSet set;
    (index == 0 ? keys.PaverCalibrationLeftPitchOffset : keys.PaverCalibrationRightPitchOffset).SetValue(first, &set);
    (index == 0 ? keys.PaverCalibrationLeftSlopeOffset : keys.PaverCalibrationRightSlopeOffset).SetValue(second, &set);
    set.Commit();
    RespondWithValues(m_pCalibrationRequest, 0, first, second);
  } else {
    RespondWithValues(m_pCalibrationRequest, 1, kNoValue, kNoValue);
  }
  m_pCalibrationRequest.reset();
  m_calibrationFirst.Reset();
  m_calibrationSecond.Reset();
}

// Answers with status 2 and absent values if a request is open, then clears the samples. Stored
// offsets are not changed, and a call with no open request sends nothing.
void CPaverSensorSet::AbortLeanCalibration() {
  if (m_pCalibrationRequest) RespondWithValues(m_pCalibrationRequest, 2, kNoValue, kNoValue);
  m_pCalibrationRequest.reset();
  m_calibrationFirst.Reset();
  m_calibrationSecond.Reset();
}

}  // namespace kavren
