/*
 * Runs one electric mast over J1939: it turns the mast's broadcasts into an extension with a
 * status, and works requests by sending move and set-point commands. OnHandleRequest accepts a
 * request and usually starts the motion; IsSubclassRequestComplete then judges later readings and
 * answers. Laser readings and the other mast's readings come in through OnLaserData and
 * SetOtherMastData. The bench ties it together: the mast belongs at m_dBenchSetPoint minus the
 * applied vertical offset, and m_dTarget holds the extension last aimed for. A movement request
 * that ends without being answered done has its mast stopped.
 */
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"

#include <cmath>
#include <string>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/handlers/LiftSensorServices.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

constexpr double kNone = CUW755CrelvaneCANSensorHandler::kNoValue;
// Position changes below this do not count as movement, so jitter does not keep a stalled mast
// looking alive.
constexpr double kMovementThreshold = 0.0005;
// How close to its target the mast must stand to count as arrived.
constexpr double kOnTarget = 0.001;
constexpr double kNearTop = 0.025;
constexpr double kBelowBottom = -0.002;
constexpr double kOnBeam = 0.01;
constexpr double kBottomReadingLimit = 0.05;
constexpr int kCalibrationCount = 5;
// System device numbers: the masts are 49 and 50, and the laser receivers of the same sides 51 and
// 52.
constexpr int kLeftMast = 49;
constexpr int kRightMast = 50;
constexpr int kLeftReceiver = 51;
constexpr int kRightReceiver = 52;
constexpr DWORD kOtherBenchTimeoutMs = 5000;

// Gives null when there is no registry, so callers test one pointer for both a missing registry
// and a missing section.
CKelvorRegKey* Section(CKelvorRegKey* (CRegistry::*accessor)() const) {
  CRegistry* registry = GetRegistry();
  return registry ? (registry->*accessor)() : nullptr;
}
double ReadDouble(CKelvorRegKey* (CRegistry::*accessor)() const, const CRegEntryID& id) {
  CKelvorRegKey* key = Section(accessor);
  return key ? key->GetDouble(id) : kNone;
}

int SideOf(int systemDevice) { return systemDevice == kLeftMast ? 0 : 1; }

// The limit depends on what the mast carries. A total station is tested first, then a GNSS
// antenna, and the laser limit is the fallback.
double ReadMaxExtension() {
  const CLiftSensorMachineFacts facts = GetLiftSensorMachineFacts();
  if (facts.m_nMastSensorType == eTotalStation)
    return ReadDouble(&CRegistry::GetUW755RegKey, regid::UW755::MaxQYJEMExtension);
  if (facts.m_bGNSSAntennaOnMast) return ReadDouble(&CRegistry::GetUW755RegKey, regid::UW755::MaxGPSEMExtension);
  return ReadDouble(&CRegistry::GetUW755RegKey, regid::UW755::MaxLaserEMExtension_20070508);
}

const CRegEntryID& BottomKey(int side) {
  return side == 0 ? regid::UW755::LeftElectricMastExtensionAtBottom : regid::UW755::RightElectricMastExtensionAtBottom;
}

CDeviceHandlerConnectionInfo MakeInfo(int systemDevice, bool assumedPresent) {
  std::string name = systemDevice == kLeftMast ? "UW755 - Left" : "UW755 - Right";
  const int location = GetLiftSensorMachineFacts().m_nCurrentMastMountingLocation;
  // On mounting locations 3 and 7 the left mast device stands for a centre mast, so just its name
  // changes; it still works as side 0.
  if (systemDevice == kLeftMast && (location == 3 || location == 7)) name = "UW755 - Center";
  const CSoftwareVersionPair required{{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 0}};
  return CDeviceHandlerConnectionInfo(systemDevice, required, 4, name, devices::GetFeatureState(systemDevice),
                                      assumedPresent, 0);
}

}  // namespace

// Wire format: counts of 1/100000 above kPositionOffset, with the fraction cut off. An absolute of
// 1.5 is sent as 150000 plus the offset, and DecodePosition takes it back.
uint32_t CUW755CrelvaneCANSensorHandler::EncodePosition(double absolute) {
  return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(absolute * 100000 + kPositionOffset)));
}

double CUW755CrelvaneCANSensorHandler::DecodePosition(uint32_t raw) {
  return (static_cast<double>(raw) - kPositionOffset) / 100000;
}

CUW755CrelvaneCANSensorHandler::CUW755CrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port,
                                                               unsigned functionInstanceBits, DWORD noDataTimeoutMs,
                                                               DataCallback callback,
                                                               const CDeviceHandlerConnectionInfo& info,
                                                               int systemDevice, int otherSystemDevice)
    : CCrelvaneCANSensorDeviceHandler(functionInstanceBits, noDataTimeoutMs, kMastPgn, info),
      m_dataCallback(std::move(callback)),
      m_nSystemDevice(systemDevice) {
  // The expected NAME and both readings are set up before CreateStack connects the handler to the
  // bus.
  m_expectedNAME = kMastNAME;
  m_reading.SetKind(systemDevice);
  m_reading.SetStatus(eNoData);
  m_otherMastReading.SetKind(otherSystemDevice);
  m_otherMastReading.SetStatus(eNoData);
  const int side = SideOf(systemDevice);
  m_dLinkedCalibrationOffset = GetLinkedCalibrationOffset();
  m_dLinkedElevationAdjustment =
      ReadDouble(&CRegistry::GetDimensionsRegKey, regid::Dimensions::LinkedElevationOffsetAdjustment);
  m_dMaxExtension = ReadMaxExtension();
  m_dAppliedVerticalOffset = CLiftGuidanceView::GetLaserLiftVerticalOffset(side);
  const double bottom = ReadDouble(&CRegistry::GetUW755RegKey, BottomKey(side));
  // Without a stored bottom the offset is 0, so the extension equals the absolute reading until a
  // bottom calibration is done.
  m_dBottomOffset = bottom == kNone ? 0 : bottom;
  if (CKelvorRegKey* navigation = Section(&CRegistry::GetNavigationRegKey))
    m_bLastBenchWasLinked = navigation->GetBool(regid::Navigation::ElectricMastsLastBenchWasLinked);
  CreateStack(port, 500, true);
  // Starts unbenched even if a bench height is stored. That height includes the laser receiver's
  // offset, so it is restored by the kLaserReceiverAddress request, once the receiver type can be
  // found.
  m_dBenchSetPoint = kNone;
  m_connectionInfo.SetDataValid(false, false);
  SubscribeToMessage<CConfigurationChangeMessage>(this);
}

CUW755CrelvaneCANSensorHandler::~CUW755CrelvaneCANSensorHandler() {
  // The stop has to go out while the handler and its stack still exist.
  StopIfMoving();
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
}

// --- Commands to the mast -------------------------------------------------------------------

bool CUW755CrelvaneCANSensorHandler::SendToMast(const uint8_t* data, uint32_t length) {
  BYTE address = GetDeviceAddress();
  // After a loss the stack no longer knows the address; a stop still goes to where the mast was.
  if (address >= J1939::kNullAddress) address = m_bMastAddress;
  // False means nothing was sent, because there is no stack or neither a current nor a remembered
  // address.
  if (!m_pStack || address >= J1939::kNullAddress) return false;
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, Crelvane::kProprietaryAPgn, address);
  message.Append(data, length);
  return m_pStack->SendMessage(message);
}

// Records what was commanded as well as sending it. The direction flags let DecodeSensorData stop
// the mast at the matching limit, and m_uMoveCommands lets ProcessMessage tell whether a new
// request moved the mast. Following the laser sets neither direction flag.
void CUW755CrelvaneCANSensorHandler::SendMoveCommand(BYTE code) {
  const uint8_t data[8] = {0xDF, 0x54, code, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
  SendToMast(data, 8);
  m_bMovingUp = code == eMoveRaise;
  m_bMovingDown = code == eMoveLower;
  // A stop leaves the movement tick and the command count alone, since it starts no motion.
  if (code == eMoveStop) {
    m_bMoveCommanded = false;
    return;
  }
  // Starts the movement clock at the command, so a mast that needs a moment to get going is not
  // taken for stalled.
  m_dwLastMovementTick = GetCurrentTickCount();
  m_bMoveCommanded = true;
  ++m_uMoveCommands;
}

void CUW755CrelvaneCANSensorHandler::SendSetPoint(double extension) {
  // The mast works in absolute positions and the handler in extensions above the calibrated
  // bottom. With a bottom offset of 0.02, an extension of 1.5 is sent as 1.52.
  const uint32_t value = EncodePosition(m_dBottomOffset + extension);
  const uint8_t data[8] = {0xDF,
                           0x57,
                           static_cast<uint8_t>(value),
                           static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16),
                           static_cast<uint8_t>(value >> 24),
                           0xFF,
                           0xFF};
  SendToMast(data, 8);
  m_dwLastMovementTick = GetCurrentTickCount();
  // The direction comes from the last reading, so callers must invalidate the reading after this
  // call, not before. With no reading both flags stay false.
  const double current = m_reading.m_dValue;
  m_bMovingUp = current != kNone && extension > current;
  m_bMovingDown = current != kNone && extension < current;
  m_bMoveCommanded = true;
  ++m_uMoveCommands;
}

void CUW755CrelvaneCANSensorHandler::StopIfMoving() {
  // Bit 4 is the mast's own moving flag. It catches a mast that moves although no command is on
  // record here.
  if (m_bMoveCommanded || (m_reading.m_bFlags & 4)) SendStop();
}

void CUW755CrelvaneCANSensorHandler::SendLRAddress() {
  // Nothing to pass on yet. The address is sent both when a request brings it and when the mast
  // claims its bus address, so either may come first.
  if (m_bLaserReceiverAddress == J1939::kNullAddress) return;
  WriteTraceIfEnabled(kInfo, "%s: EM SendLRAddress %x", GetName().c_str(), m_bLaserReceiverAddress);
  const uint8_t data[3] = {0xDF, 0x55, m_bLaserReceiverAddress};
  SendToMast(data, 3);
}

// --- The mast's broadcasts ------------------------------------------------------------------

bool CUW755CrelvaneCANSensorHandler::DecodeSensorData(DWORD tick, const CJ1939Message& message) {
  // Turns one broadcast into a reading, then its status, then any stop at a limit, and at last the
  // callback. The order matters: the average and the callback must see the status of this reading.
  if (message.GetLength() != 8) return false;
  const uint8_t* d = message.GetData();
  // Bytes 2 to 5, lowest first. The top byte is cast before the shift so that it cannot run into
  // the sign bit of an int.
  const uint32_t raw = d[2] | d[3] << 8 | d[4] << 16 | static_cast<uint32_t>(d[5]) << 24;
  const double absolute = DecodePosition(raw);
  // The second value stays absolute, which bottom calibration needs; the first is measured from
  // the calibrated bottom.
  m_reading.m_dSecondValue = absolute;
  m_reading.m_dValue = absolute - m_dBottomOffset;
  // Bit 1 means at the lower limit, bit 2 at the upper limit and bit 4 moving.
  m_reading.m_bFlags = d[6];
  m_reading.SetTimeStamp(tick);
  // The first broadcast just sets the reference and does not count as movement.
  if (m_dLastPosition == kNone) {
    m_dLastPosition = absolute;
  } else if (std::fabs(absolute - m_dLastPosition) >= kMovementThreshold) {
    // The reference moves on only when the threshold is reached, so slow creep adds up: steps of
    // 0.0002 count as movement at the third, with 0.0006.
    m_dLastPosition = absolute;
    m_dwLastMovementTick = tick;
    // The mast has moved, so an earlier stall is over and the full number of re-sends is available
    // again.
    m_nStallResends = 0;
  }
  const LONG type = m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0;
  // Counts bottom readings in a row; a single reading without the bottom flag starts the count
  // again.
  if (type == LiftRequest::kBottomCalibration) m_nCalibrationCount = (d[6] & 1) ? m_nCalibrationCount + 1 : 0;
  EvaluateStatus(tick, m_reading.GetStatus());
  // Stops just at the limit the mast is heading for. A mast that leaves the top downwards still
  // shows bit 2 for a while and must not be stopped by it.
  if ((m_bMovingUp && (d[6] & 2)) || (m_bMovingDown && (d[6] & 1))) SendStop();
  if (IsDeviceReady()) {
    // Readings taken off the bench, out of range or without linked calibration do not enter the
    // average.
    if (type == LiftRequest::kAverage && m_reading.GetStatus() == eValid) m_average.AddMeasurement(m_reading.m_dValue);
    if (m_dataCallback) m_dataCallback(m_reading);
  }
  return true;
}

// Tests run from the most basic lack to the finest one and the first match decides, so a missing
// bench hides an out-of-range position. The previous status is passed in so that an error is
// logged on the change, not on every broadcast.
void CUW755CrelvaneCANSensorHandler::EvaluateStatus(DWORD tick, int previous) {
  const bool linked = CLiftGuidanceView::IsLiftLiftLinked();
  // Still means no movement for a full second. The unsigned difference stays right when the tick
  // counter wraps.
  const bool still = tick - m_dwLastMovementTick > 999;
  const double value = m_reading.m_dValue;
  const bool onMast = GetLiftSensorMachineFacts().IsLaserOnElectricMast();
  const LONG type = m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0;
  // Linked guidance cannot relate the two masts without the calibrated offset between them.
  if (linked && m_dLinkedCalibrationOffset == kNone) {
    m_reading.SetStatus(eNoLinkedCalibration);
    return;
  }
  if (onMast) {
    if (!IsBenched()) {
      m_reading.SetStatus(type == LiftRequest::kBenchLeft || type == LiftRequest::kBenchRight ? eBenching
                                                                                              : eNeedsBench);
      return;
    }
    // A bench made while unlinked is not good enough once the lifts are linked.
    if (!m_bLastBenchWasLinked && linked) {
      m_reading.SetStatus(eNeedsBench);
      return;
    }
    // With a bench set-point of 1.5 and an applied offset of 0.2 the mast belongs at 1.3. At 1.302
    // it is off its bench, but this is reported only once it stands still, as it may be on its
    // way.
    if (std::fabs((m_dBenchSetPoint - m_dAppliedVerticalOffset) - value) >= kOnTarget && still) {
      m_reading.SetStatus(eNotAtBench);
      return;
    }
  }
  // Above the maximum, more than 0.002 below the bottom, at the upper limit, or holding a refused
  // offset: each alone is out of range. An unknown maximum skips the first test.
  if ((m_dMaxExtension != kNone && value > m_dMaxExtension) || value < kBelowBottom || (m_reading.m_bFlags & 2) ||
      m_bOffsetRefused) {
    if (previous != eOutOfRange) WriteTraceIfEnabled(kError, "%s: EM out-of-range (%f)", GetName().c_str(), value);
    m_reading.SetStatus(eOutOfRange);
    return;
  }
  // The mast came to rest away from the last target. While it still moves this is no error.
  if (onMast && m_dTarget != kNone && std::fabs(value - m_dTarget) > kOnTarget && still) {
    if (previous != eOutOfRange) {
      WriteTraceIfEnabled(kError, "%s: EM failed to reach requested set-point (%f)", GetName().c_str(), m_dTarget);
    }
    m_reading.SetStatus(eOutOfRange);
    return;
  }
  m_reading.SetStatus(eValid);
}

// Forgets the old position at the start of a move, so that a request is not judged by where the
// mast stood before. Clearing the flags also keeps an old limit flag from ending it. The next
// broadcast fills the reading again.
void CUW755CrelvaneCANSensorHandler::InvalidateReading(DWORD tick) {
  m_reading.SetStatus(eNoData);
  m_reading.m_dValue = m_reading.m_dSecondValue = kNone;
  m_reading.m_bFlags = 0;
  m_reading.SetTimeStamp(tick);
  m_reading.SetKind(m_nSystemDevice);
}

void CUW755CrelvaneCANSensorHandler::OnNoDataTimeout(DWORD tick) {
  // Must come before InvalidateReading, which clears the moving flag that StopIfMoving tests.
  StopIfMoving();  // a mast the handler cannot see must not go on moving
  InvalidateReading(tick);
  if (m_dataCallback) m_dataCallback(m_reading);
}

void CUW755CrelvaneCANSensorHandler::OnLaserData(const CLiftSensorData& reading) {
  m_laserReading = reading;
  // Laser statuses 0 and 11 are the ones that carry a usable strike. The last one is kept through
  // bad readings, for find-strike to judge and to choose its direction.
  if (reading.GetStatus() == 0 || reading.GetStatus() == 11) m_dLastValidStrike = reading.m_dValue;
  CheckFindStrike();
}

// Runs on each laser reading, so the stop goes out as soon as the beam is met instead of at the
// next request check. It acts just while a search is moving up or down.
void CUW755CrelvaneCANSensorHandler::CheckFindStrike() {
  if (!m_pFindStrike || (m_nSearchState != eMoveRaise && m_nSearchState != eMoveLower)) return;
  if (m_dLastValidStrike == kNone) return;
  if (std::fabs(m_dLastValidStrike - m_pFindStrike->m_dStrike) < m_pFindStrike->m_dTolerance) {
    SendStop();
    // State 1 marks the search as over; IsSubclassRequestComplete then answers the request.
    m_nSearchState = 1;
  }
}

void CUW755CrelvaneCANSensorHandler::SetOtherMastData(const CSensorData& reading) {
  m_otherMastReading.SetStatus(reading.GetStatus());
  m_otherMastReading.SetTimeStamp(reading.GetTimeStamp());
  m_otherMastReading.SetKind(reading.GetKind());
  // Status, time and kind are taken from any reading, the measured values just from one of the
  // type that has them.
  if (const auto* typical = dynamic_cast<const CTypicalSensorData*>(&reading)) {
    m_otherMastReading.m_dValue = typical->m_dValue;
    m_otherMastReading.m_dSecondValue = typical->m_dSecondValue;
    m_otherMastReading.m_bFlags = typical->m_bFlags;
    m_otherMastReading.m_average = typical->m_average;
  }
}

// --- Bench ----------------------------------------------------------------------------------

const CRegEntryID& CUW755CrelvaneCANSensorHandler::BenchHeightKey() const {
  return GetSide() == 0 ? regid::Navigation::LeftElectricMastExtensionAt1DBench
                        : regid::Navigation::RightElectricMastExtensionAt1DBench;
}

double CUW755CrelvaneCANSensorHandler::GetLaserReceiverOffset() const {
  // The receiver type is told by the preferred address of the laser receiver on this side. For
  // other addresses, or no receiver, the offset is unknown and the mast cannot be benched.
  const auto info = devices::FindDeviceHandlerInfo(GetSide() == 0 ? kLeftReceiver : kRightReceiver);
  if (!info) return kNone;
  if (info->m_bPreferredAddress == 6) return 0.065024;
  if (info->m_bPreferredAddress == 28) return 0.076835;
  return kNone;
}

// Makes the given extension the bench. The set-point is stored with the vertical offset added
// back, so any later offset can simply be subtracted: extension 1.2 under offset 0.3 gives 1.5,
// and a later offset of 0.5 puts the mast at 1.0. False means no bench was made.
bool CUW755CrelvaneCANSensorHandler::BenchHere(double extension) {
  const double receiverOffset = GetLaserReceiverOffset();
  // Checked first, so an unknown receiver leaves an existing bench as it was.
  if (receiverOffset == kNone) {
    WriteTraceIfEnabled(kInfo, "Error benching EM - Could not determine LR type.");
    return false;
  }
  if (extension == kNone) {
    m_dBenchSetPoint = kNone;
    return false;
  }
  // The offset is read afresh, because the set-point below is right only for the offset in force
  // now.
  m_dAppliedVerticalOffset = GetLaserLiftVerticalOffset();
  m_dBenchSetPoint = m_dAppliedVerticalOffset + extension;
  m_bLastBenchWasLinked = CLiftGuidanceView::IsLiftLiftLinked();
  // The stored height includes the receiver offset; the kLaserReceiverAddress request takes it off
  // again when it restores the bench.
  SetElectricMastExtensionAt1DBench(GetSide(), m_dBenchSetPoint + receiverOffset);
  if (CKelvorRegKey* navigation = Section(&CRegistry::GetNavigationRegKey))
    navigation->SetBool(regid::Navigation::ElectricMastsLastBenchWasLinked, m_bLastBenchWasLinked, eLogAlways);
  return true;
}

void CUW755CrelvaneCANSensorHandler::ClearBench() {
  m_dBenchSetPoint = kNone;
  m_connectionInfo.SetDataValid(false, false);
  // The stored height goes too, otherwise a restart would bring the dropped bench back.
  SetElectricMastExtensionAt1DBench(GetSide(), kNone);
}

void CUW755CrelvaneCANSensorHandler::SetBenched(bool benched) {
  m_connectionInfo.SetDataValid(benched, true);
  // UI event 104 tells the left laser receiver, 105 the right one.
  const auto event = static_cast<ESimpleUIEvent>(GetSide() == 0 ? 104 : 105);
  (new CMessage<CUIEventMessage>(std::make_shared<const CUIEventMessage>(CUIEventMessage{event, benched ? 1u : 0u})))
      ->Publish();
}

double CUW755CrelvaneCANSensorHandler::GetLaserLiftVerticalOffset() const {
  return CLiftGuidanceView::GetLaserLiftVerticalOffset(GetSide());
}

// Moves a benched mast to suit the offset; an unbenched one has no reference and stays put.
void CUW755CrelvaneCANSensorHandler::ApplyVerticalOffset(double offset) {
  if (!IsBenched()) return;
  // This mast now moves on its own, so its bench no longer counts as linked. If the lifts are
  // linked later, EvaluateStatus asks for a new bench.
  if (!CLiftGuidanceView::IsLiftLiftLinked()) m_bLastBenchWasLinked = false;
  m_dTarget = m_dBenchSetPoint - offset;
  SendSetPoint(m_dTarget);
}

// The stored calibration is left minus right, which is what the left mast adds to the right one's
// extension. A missing adjustment counts as 0, a missing calibration gives no offset.
double CUW755CrelvaneCANSensorHandler::GetLinkedOffset() const {
  if (m_dLinkedCalibrationOffset == kNone) return kNone;
  return m_dLinkedCalibrationOffset + (m_dLinkedElevationAdjustment == kNone ? 0 : m_dLinkedElevationAdjustment);
}

void CUW755CrelvaneCANSensorHandler::PublishAverage(DWORD tick) {
  m_reading.SetTimeStamp(tick);
  // The averaged status marks the published reading; the next broadcast works out the normal
  // status again.
  m_reading.SetStatus(eAveraged);
  m_reading.m_average = m_average;
  m_average.Log((GetName() + " ave").c_str());
  if (m_dataCallback) m_dataCallback(m_reading);
}

// --- Requests -------------------------------------------------------------------------------

bool CUW755CrelvaneCANSensorHandler::IsMovementRequest(LONG type) {
  // These requests may leave the mast moving, so they need a stop when they are displaced or
  // cleared before being done. A new request type that moves the mast belongs here too.
  switch (type) {
    case LiftRequest::kRaise:
    case LiftRequest::kLower:
    case LiftRequest::kReturnToBench:
    case LiftRequest::kBottomCalibration:
    case LiftRequest::kLinkedCalibration:
    case LiftRequest::kBenchTransfer:
    case LiftRequest::kVerticalOffset:
    case LiftRequest::kBenchLeft:
    case LiftRequest::kBenchRight:
    case LiftRequest::kFindStrike: return true;
    default: return false;
  }
}

void CUW755CrelvaneCANSensorHandler::Answer(const std::shared_ptr<const CRequest>& request, LONG status, bool benched) {
  if (!request) return;
  // Remembered so that clearing or displacing a finished request does not send the mast another
  // stop.
  if (status == eResponseDone) m_dwAnsweredDoneId = request->GetId();
  PublishResponse(new CEMResponse(request->GetId(), status, benched));
}

void CUW755CrelvaneCANSensorHandler::ProcessMessage(std::shared_ptr<const CRequest> request) {
  // Taken before the base class runs, because that call may replace the current request.
  const std::shared_ptr<const CRequest> previous = m_pCurrentRequest;
  // An unchanged count afterwards means the new request sent no command of its own. If it did, a
  // stop here would halt the new motion.
  const unsigned moves = m_uMoveCommands;
  CCrelvaneCANSensorDeviceHandler::ProcessMessage(std::move(request));
  // A movement request displaced by one that did not move the mast itself.
  if (previous && previous != m_pCurrentRequest && IsMovementRequest(previous->GetType()) &&
      previous->GetId() != m_dwAnsweredDoneId && moves == m_uMoveCommands) {
    StopIfMoving();
  }
}

// However a movement request ends, by time-out, failure or cancel, the mast is stopped unless it
// was answered done. State that belongs to the request is dropped before the base class lets go of
// it.
void CUW755CrelvaneCANSensorHandler::ClearCurrentRequest() {
  if (m_pCurrentRequest && IsMovementRequest(m_pCurrentRequest->GetType()) &&
      m_pCurrentRequest->GetId() != m_dwAnsweredDoneId) {
    StopIfMoving();
  }
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == LiftRequest::kFindStrike) EndFindStrike();
  m_pBenchTransfer.reset();
  m_pLinkedAdjustment.reset();
  CCrelvaneCANSensorDeviceHandler::ClearCurrentRequest();
}

// The right mast carries the linked adjustment: a lower mast lifts the right side of the blade
// under the beam. Its bench moves with it, so that it stays benched at the new position; the
// left mast keeps its own. Only linked guidance follows the two masts together.
int CUW755CrelvaneCANSensorHandler::TakeLinkedAdjustment(
    const std::shared_ptr<const CLinkedEMAdjustmentRequest>& request, DWORD tick) {
  // Zero leaves the request alone: the left mast keeps its place, and unlinked masts have nothing
  // to adjust.
  if (GetSide() != 1 || !CLiftGuidanceView::IsLiftLiftLinked()) return 0;
  const std::string handlerName = GetName();
  const char* name = handlerName.c_str();
  const int id = static_cast<int>(request->GetId());
  m_dTarget = kNone;
  // The check for a finite increment keeps NaN out of the range test below, where every comparison
  // with it would be false.
  if (!IsBenched() || !std::isfinite(request->m_dIncrement)) {
    WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) Can't apply the linked elevation adjustment - mast not Benched",
                        name, id);
    Answer(request, eResponseFailed);
    return 2;
  }
  // With bench 1.5, applied offset 0.2 and increment 0.1 the mast goes from 1.3 down to 1.2.
  const double target = m_dBenchSetPoint - m_dAppliedVerticalOffset - request->m_dIncrement;
  if (target < m_dBottomOffset || (m_dMaxExtension != kNone && target > m_dMaxExtension)) {
    WriteTraceIfEnabled(kError,
                        "%s: (Req. ID = %d) Can't apply the linked elevation adjustment (%f) - it results in a "
                        "setpoint (%f) outside of mast limits",
                        name, id, request->m_dIncrement, target);
    Answer(request, eLiftOutOfMastRange);
    return 2;
  }
  // The bench is moved before the mast, so that bench minus offset equals the target and the mast
  // counts as benched when it arrives.
  if (!BenchHere(target)) {
    Answer(request, eResponseFailed);
    return 2;
  }
  // Tells IsSubclassRequestComplete that this kBenchTransfer request waits for a set-point and is
  // not a real bench transfer.
  m_pLinkedAdjustment = request;
  m_dTarget = target;
  SendSetPoint(target);
  InvalidateReading(tick);
  return 1;
}

// Watches a move to m_dTarget and returns true once it has answered. Arrival within 0.001 is
// success, movement means wait, and a mast at rest short of the target is a failure that also
// marks it unbenched.
bool CUW755CrelvaneCANSensorHandler::ServiceSetPoint(DWORD tick, int requestId, const char* change) {
  // The reading was invalidated when the move began, so wait for a fresh one.
  if (!HasData()) return false;
  if (m_dTarget != kNone && std::fabs(m_reading.m_dValue - m_dTarget) < kOnTarget) {
    SetBenched(true);
    m_bOffsetRefused = false;
    Answer(eResponseDone, true);
    return true;
  }
  if (MovedRecently(tick)) return false;
  SetBenched(false);
  WriteTraceIfEnabled(kError,
                      "%s: (Req. ID = %d) Failed to adjust mast set-point to match change in %s - mast appears to "
                      "have stalled short of desired set-point (%f)",
                      GetName().c_str(), requestId, change, m_dTarget);
  Answer(eResponseFailed);
  return true;
}

int CUW755CrelvaneCANSensorHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  const LONG type = request->GetType();
  WriteTraceIfEnabled(kInfo, "%s: Received request (type = %d, ID = %d)", GetName().c_str(), static_cast<int>(type),
                      static_cast<int>(request->GetId()));
  // While firmware is being loaded no request is taken.
  if (IsFirmwareUpgradeRunning() || IsFirmwareUpgradeInProgress()) return 0;
  if (type == CFirmwareUpgradeRequest::kType) {
    const auto* upgrade = dynamic_cast<const CFirmwareUpgradeRequest*>(request.get());
    if (!upgrade || upgrade->m_target.m_nSystemDevice != m_nSystemDevice) return 0;
    StopIfMoving();  // the mast is left alone while its firmware changes
    return StartFirmwareUpgrade(request) ? 1 : 0;
  }
  if (const auto* sided = dynamic_cast<const CSideSpecificRequest*>(request.get())) {
    // A request for the other side is ended here at once, answered done.
    if (!sided->IsForSide(GetSide())) {
      RespondToRequest(request, eResponseDone);
      return 2;
    }
  }
  // The laser receiver's address is taken even before the mast is connected; it is kept and sent
  // when the mast claims its address.
  if (type != LiftRequest::kLaserReceiverAddress &&
      m_connectionInfo.m_nConnectionState != CDeviceHandlerConnectionInfo::eConnected) {
    return 0;
  }
  // Clears what the previous request left. This must precede the handlers, since calibration and
  // averaging set their own time-out.
  m_bCancelled = false;
  m_dwRequestTimeoutMs = kRequestTimeoutMs;
  const DWORD tick = GetCurrentTickCount();
  if (IsOwnBenchRequest(type)) {
    // The old bench is dropped at the start, so a failed attempt leaves the mast unbenched, not on
    // an outdated height.
    ClearBench();
    SendMoveCommand(eMoveFollowLaser);
    InvalidateReading(tick);
    return 1;
  }
  if (IsOtherBenchRequest(type)) {
    // The other mast's bench concerns this one just while the lifts are linked.
    if (!CLiftGuidanceView::IsLiftLiftLinked()) return 0;
    ClearBench();
    // Makes ServiceOtherBench send its first set-point even if the other mast is not moving.
    // Nothing is sent to the mast here.
    m_bFollowStarted = false;
    m_dwRequestTimeoutMs = kOtherBenchTimeoutMs;
    return 1;
  }
  return HandleCommonRequest(request);
}

// The acceptance of the requests that are not a side's bench, one row a request type. A handler
// answers 1 when it takes the request, 2 when it has ended it, 0 when it leaves it to others.
struct CUW755RequestRows {
  using U = CUW755CrelvaneCANSensorHandler;
  // Lives for a single handler call. It refers to the caller's request and name string, so a
  // handler must not keep it.
  struct Req {
    const std::shared_ptr<const CRequest>& request;
    LONG type;
    int id;
    DWORD tick;
    const char* name;  // the handler's name, for the log
  };
  using Handler = int (*)(U& h, const Req& r);
  struct Row {
    LONG type;
    Handler handler;
  };
  static const Row kRows[];

  static int Raise(U& h, const Req& r) {
    h.m_dTarget = kNone;
    // The distance to the top cannot be judged without a reading.
    if (!h.HasData()) {
      WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) Can't raise EM when not receiving sensor data", r.name, r.id);
      h.Answer(r.request, eResponseFailed);
      return 2;
    }
    h.m_dTarget = h.m_dMaxExtension;
    // Within 0.025 of the top counts as raised: with a maximum of 3.0, a mast at 2.98 is answered
    // without moving.
    if (h.m_dMaxExtension != kNone && h.m_dMaxExtension - h.m_reading.m_dValue < kNearTop) {
      h.Answer(r.request, eResponseDone);
      return 2;
    }
    // With no known maximum the mast is told to raise and runs until it reports its upper limit.
    if (h.m_dMaxExtension == kNone) {
      h.SendMoveCommand(U::eMoveRaise);
    } else {
      h.SendSetPoint(h.m_dMaxExtension);
    }
    h.InvalidateReading(r.tick);
    return 1;
  }

  static int Lower(U& h, const Req& r) {
    h.SendMoveCommand(U::eMoveLower);
    h.InvalidateReading(r.tick);
    // Gives this request its full number of re-sends, whatever an earlier one used up.
    h.m_nStallResends = 0;
    return 1;
  }

  static int ReturnToBench(U& h, const Req& r) {
    if (h.m_connectionInfo.m_nExpectation != 2) {
      // Nothing to move: answered here once, and not held for a second answer.
      h.Answer(r.request, eResponseDone, true);
      return 2;
    }
    h.m_dTarget = kNone;
    if (!h.IsBenched()) {
      WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) Can't return EM to Bench - mast not Benched", r.name, r.id);
      h.Answer(r.request, eResponseFailed);
      return 2;
    }
    // The offset in force now is used, not the one last applied, so the mast returns to where the
    // guidance wants it.
    const double offset = h.GetLaserLiftVerticalOffset();
    const double target = h.m_dBenchSetPoint - offset;
    if (target < h.m_dBottomOffset || (h.m_dMaxExtension != kNone && target > h.m_dMaxExtension)) {
      WriteTraceIfEnabled(kError,
                          "%s: (Req. ID = %d) Can't return EM to Bench (%f) - current Vertical Offset (%f) results in "
                          "a setpoint (%f) outside of mast limits",
                          r.name, r.id, h.m_dBenchSetPoint, offset, target);
      h.Answer(r.request, eLiftOutOfMastRange);
      return 2;
    }
    h.m_dTarget = target;
    h.m_dAppliedVerticalOffset = offset;
    // Without a reading the mast is treated as being elsewhere and the set-point is sent.
    if (!h.HasData() || std::fabs(h.m_reading.m_dValue - target) >= kOnTarget) {
      h.SendSetPoint(target);
      h.InvalidateReading(r.tick);
      return 1;
    }
    h.SetBenched(true);
    h.m_bOffsetRefused = false;
    h.Answer(r.request, eResponseDone, true);
    return 2;
  }

  static int BottomCalibration(U& h, const Req& r) {
    h.SendMoveCommand(U::eMoveLower);
    h.InvalidateReading(r.tick);
    // Bottom readings from before this request must not count towards the five in a row.
    h.m_nCalibrationCount = 0;
    h.m_nStallResends = 0;
    h.m_dwRequestTimeoutMs = U::kCalibrationTimeoutMs;
    return 1;
  }

  static int LinkedCalibration(U& h, const Req& r) {
    // The mast follows the beam by itself; the offset is worked out once it stands still.
    h.SendMoveCommand(U::eMoveFollowLaser);
    h.InvalidateReading(r.tick);
    return 1;
  }

  static int BenchTransfer(U& h, const Req& r) {
    // Two kinds of request share this type. The linked adjustment is tested first, and what
    // remains must be a bench transfer.
    if (auto linked = std::dynamic_pointer_cast<const CLinkedEMAdjustmentRequest>(r.request))
      return h.TakeLinkedAdjustment(linked, r.tick);
    auto bench = std::dynamic_pointer_cast<const CBenchRequest>(r.request);
    CKelvorRegKey* navigation = Section(&CRegistry::GetNavigationRegKey);
    const int lastSide = navigation ? navigation->GetByte(regid::Navigation::ElectricMastsLastBenchSide) : -1;
    // The side benched last already has its bench, so the other side takes the transfer. With no
    // navigation section the side reads as -1, which excludes neither mast.
    if (!bench || !CLiftGuidanceView::IsLiftLiftLinked() || lastSide == h.GetSide()) return 0;
    h.m_pBenchTransfer = bench;
    return 1;
  }

  static int LaserReceiverAddress(U& h, const Req& r) {
    // Bits 8 to 15 of the argument name the mast's function instance and the low byte is the
    // receiver's address: 0x0226 is address 0x26 for instance 2.
    if (((r.request->GetArgument() >> 8) & 0xFF) != h.GetFunctionInstance()) return 0;
    h.m_bLaserReceiverAddress = static_cast<BYTE>(r.request->GetArgument());
    if (h.GetDeviceAddress() < J1939::kNullAddress) h.SendLRAddress();
    const double receiverOffset = h.GetLaserReceiverOffset();
    if (receiverOffset == kNone) {
      WriteTraceIfEnabled(kError, "%s: Error restoring EM bench height - Could not determine LR type.", r.name);
      return 2;
    }
    CKelvorRegKey* navigation = Section(&CRegistry::GetNavigationRegKey);
    const double saved = navigation ? navigation->GetDouble(h.BenchHeightKey()) : kNone;
    if (saved != kNone) {
      // Undoes the sum made in BenchHere: a stored 1.565024 with a receiver offset of 0.065024
      // gives a set-point of 1.5.
      h.m_dBenchSetPoint = saved - receiverOffset;
      h.m_connectionInfo.SetDataValid(true, false);
    }
    return 2;
  }

  // A find-strike under way ends, failed, when an offset overrides it.
  static void EndOverriddenFindStrike(U& h, const Req& r) {
    h.EndFindStrike();
    h.SendStop();
    WriteTraceIfEnabled(kWarning,
                        "%s: (Req. ID = %d) Failed to service eFindStrike request as overridden with subsequent %d "
                        "request before complete",
                        r.name, static_cast<int>(h.m_pCurrentRequest->GetId()), static_cast<int>(r.type));
    // Answered before clearing, because clearing drops the current request.
    h.Answer(h.m_pCurrentRequest, eResponseFailed);
    // Calls the base version directly: the stop and the end of the search, which this class's own
    // version would add, have been done above.
    h.CCrelvaneCANSensorDeviceHandler::ClearCurrentRequest();
  }

  // Whether the mast cannot take the offset's set-point: out of its range, or this or (linked) the
  // other mast not benched. Logs why.
  static bool RefusesOffset(U& h, const Req& r, double offset, double setPoint) {
    // No set-point means no bench, and is refused like one outside the mast's range.
    if (setPoint == kNone || setPoint < h.m_dBottomOffset ||
        (h.m_dMaxExtension != kNone && setPoint > h.m_dMaxExtension)) {
      WriteTraceIfEnabled(kError,
                          "%s: (Req. ID = %d) EM can't support req. Vertical Offset (%f) as it would result in an "
                          "out-of-range mast set-point (%f) ",
                          r.name, r.id, offset, setPoint);
      return true;
    }
    const int status = h.m_reading.GetStatus();
    const int other = h.m_otherMastReading.GetStatus();
    if (status == U::eNotAtBench || status == U::eNeedsBench) {
      WriteTraceIfEnabled(kError,
                          "%s: (Req. ID = %d) EM can't support req. Vertical Offset (%f) as mast sensor state is %d",
                          r.name, r.id, offset, status);
      return true;
    }
    // Linked masts have to take an offset together, so an unbenched other mast refuses it for this
    // one as well.
    if (CLiftGuidanceView::IsLiftLiftLinked() && (other == U::eNotAtBench || other == U::eNeedsBench)) {
      WriteTraceIfEnabled(kError,
                          "%s: (Req. ID = %d) EM can't support req. Vertical Offset (%f) as system is in Linked-Lift "
                          "mode and other mast sensor state is %d",
                          r.name, r.id, offset, other);
      return true;
    }
    return false;
  }

  static int VerticalOffset(U& h, const Req& r) {
    auto offsetRequest = std::dynamic_pointer_cast<const CVerticalOffsetRequest>(r.request);
    if (!offsetRequest || CLiftGuidanceView::GetSensorType(h.GetSide()) != CLiftGuidanceView::kSensorLaser) return 0;
    const LONG current = h.m_pCurrentRequest ? h.m_pCurrentRequest->GetType() : 0;
    // Relies on the numeric order of the request types: a value from kRaise to kBenchTransfer
    // counts as a movement. It is read before an overridden find-strike clears the current
    // request.
    const bool movementInProgress = current >= LiftRequest::kRaise && current <= LiftRequest::kBenchTransfer;
    if (current == LiftRequest::kFindStrike) EndOverriddenFindStrike(h, r);
    const double offset = offsetRequest->GetOffset(h.GetSide());
    const double setPoint = h.m_dBenchSetPoint == kNone ? kNone : h.m_dBenchSetPoint - offset;
    if (!RefusesOffset(h, r, offset, setPoint)) {
      h.m_dAppliedVerticalOffset = offset;
      h.m_bOffsetRefused = false;
      // The offset is recorded but the running movement is not disturbed.
      if (movementInProgress) return 0;
      h.ApplyVerticalOffset(offset);
      // The plain request is held until ServiceSetPoint sees the mast arrive; the at-once kind is
      // finished when the set-point has been sent.
      return r.type == LiftRequest::kVerticalOffset ? 1 : 2;
    }
    if (movementInProgress) {
      // Zero leaves the running movement in charge; the refusal shows up in the status instead.
      h.m_bOffsetRefused = true;
      return 0;
    }
    // A refused offset at once is not answered: it ends here (its time-out cancelled), and the
    // refusal shows as the out-of-range status until a later offset, bench or return.
    if (r.type == LiftRequest::kVerticalOffsetAtOnce) {
      h.m_bOffsetRefused = true;
      return 2;
    }
    // A benched mast was refused for range or state, and is answered as out of range; without a
    // bench it is a plain failure.
    h.Answer(r.request, h.IsBenched() ? LONG(eLiftOutOfMastRange) : LONG(eResponseFailed));
    return 2;
  }

  static int Average(U& h, const Req& r) {
    h.m_average.Reset();
    // The argument is in seconds, and the time-out lies one second beyond the averaging time. For
    // 5, collecting ends after 5000 ms and the time-out of 6000 ms is not reached first.
    h.m_dwRequestTimeoutMs = (r.request->GetArgument() + 1) * 1000;
    return 1;
  }

  static int FindStrike(U& h, const Req& r) {
    auto find = std::dynamic_pointer_cast<const CFindStrikeRequest>(r.request);
    // Side 2 addresses both masts.
    if (!find || (find->m_nSide != h.GetSide() && find->m_nSide != 2)) return 0;
    h.m_pFindStrike = find;
    // With no strike known, or one below the wanted value, the search starts upwards.
    const BYTE direction =
        h.m_dLastValidStrike == kNone || h.m_dLastValidStrike < find->m_dStrike ? U::eMoveRaise : U::eMoveLower;
    // While a search runs, the state holds the move code of its direction.
    h.m_nSearchState = direction;
    h.m_nReversals = 0;
    // The last strike may already be close enough; the request then ends here without a search.
    h.CheckFindStrike();
    if (h.m_nSearchState == 1) {
      h.EndFindStrike();
      RespondToRequest(r.request, eResponseDone);
      // RespondToRequest does not go through Answer, so the done id is noted by hand.
      h.m_dwAnsweredDoneId = r.request->GetId();
      return 2;
    }
    h.SendMoveCommand(direction);
    return 1;
  }
};

// The first row with a matching type handles the request; a type without a row is left to others.
// Both vertical offset types share a handler, which tells them apart itself.
const CUW755RequestRows::Row CUW755RequestRows::kRows[] = {
    {LiftRequest::kRaise, Raise},
    {LiftRequest::kLower, Lower},
    {LiftRequest::kReturnToBench, ReturnToBench},
    {LiftRequest::kBottomCalibration, BottomCalibration},
    {LiftRequest::kLinkedCalibration, LinkedCalibration},
    {LiftRequest::kBenchTransfer, BenchTransfer},
    {LiftRequest::kLaserReceiverAddress, LaserReceiverAddress},
    {LiftRequest::kVerticalOffset, VerticalOffset},
    {LiftRequest::kVerticalOffsetAtOnce, VerticalOffset},
    {LiftRequest::kAverage, Average},
    {LiftRequest::kFindStrike, FindStrike},
};

int CUW755CrelvaneCANSensorHandler::HandleCommonRequest(const std::shared_ptr<const CRequest>& request) {
  const LONG type = request->GetType();
  const std::string handlerName = GetName();
  const CUW755RequestRows::Req r{request, type, static_cast<int>(request->GetId()), GetCurrentTickCount(),
                                 handlerName.c_str()};
  for (const CUW755RequestRows::Row& row : CUW755RequestRows::kRows) {
    if (row.type == type) return row.handler(*this, r);
  }
  return 0;
}

// Kind 5 turns a running find-strike round, kind 0 ends the current request early. Other kinds are
// not handled.
int CUW755CrelvaneCANSensorHandler::ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request,
                                                                 LONG updateKind) {
  const DWORD tick = GetCurrentTickCount();
  if (updateKind == 5) {
    if (!m_pFindStrike || m_nSearchState == 0) return 0;
    if (m_nSearchState != 1) {
      m_nSearchState = m_nSearchState == eMoveRaise ? eMoveLower : eMoveRaise;
      SendMoveCommand(static_cast<BYTE>(m_nSearchState));
    }
    return 1;
  }
  if (updateKind != 0) return 0;
  if (request->GetType() == LiftRequest::kAverage) {
    // An average ended early still publishes what it has collected.
    PublishAverage(tick);
    return 2;
  }
  if (request->GetType() == LiftRequest::kFindStrike) m_nSearchState = 1;
  // The request is not answered yet. It stays current until a fresh reading shows the mast at
  // rest, and is then answered as cancelled.
  m_bCancelled = true;
  SendStop();
  InvalidateReading(tick);
  // Gives the stop a full time-out of its own.
  m_dwRequestStart = tick;
  return 1;
}

// The time-out measures time without movement, not total time: as long as the mast moves, the
// start is pushed forward. A cancelled request gets no such extension.
bool CUW755CrelvaneCANSensorHandler::IsRequestTimeoutEnabled(DWORD tick) {
  if (!m_pCurrentRequest) return true;
  const LONG type = m_pCurrentRequest->GetType();
  if (type == CFirmwareUpgradeRequest::kType) return false;
  if (HasData() && MovedRecently(tick) && !m_bCancelled) {
    m_dwRequestStart = tick;
    return false;
  }
  // Just logs why the bench is about to time out; the result is the same for all types.
  if (type == LiftRequest::kBenchLeft || type == LiftRequest::kBenchRight) {
    if (m_bCancelled) {
      WriteTraceIfEnabled(kInfo, "%s: Bench canceled.", GetName().c_str());
    } else {
      WriteTraceIfEnabled(kError,
                          "%s: (Req. ID = %d) Bench failed. Strike = %.8lg, mast sensor state = %d, mast extension = "
                          "%f, mast moving = %s",
                          GetName().c_str(), static_cast<int>(m_pCurrentRequest->GetId()), m_dBenchStrike,
                          m_reading.GetStatus(), m_reading.m_dValue, (m_reading.m_bFlags & 4) ? "Yes" : "No");
    }
  }
  return true;
}

bool CUW755CrelvaneCANSensorHandler::ServiceLower(DWORD tick, LONG requestId, bool calibration) {
  if (!HasData()) return false;
  // A plain lower is done at the bottom flag. Calibration goes on there, as it needs several
  // readings.
  if (!calibration && (m_reading.m_bFlags & 1)) {
    SendStop();
    Answer(eResponseDone);
    return true;
  }
  if (MovedRecently(tick)) return false;
  // A mast that does not move after three more lowers has stalled: it is stopped and the
  // request fails, rather than being told to lower for ever.
  if (m_nStallResends >= kMaxStallResends) {
    SendStop();
    WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) EM has stalled while lowering%s - stopped after %d re-sends.",
                        GetName().c_str(), static_cast<int>(requestId), calibration ? " for calibration" : "",
                        m_nStallResends);
    Answer(eResponseFailed);
    return true;
  }
  WriteTraceIfEnabled(kWarning,
                      calibration ? "%s: (Req. ID = %d) EM is supposed to be lowering for calibration but appears to "
                                    "have stalled, re-send lower command."
                                  : "%s: (Req. ID = %d) EM is supposed to be lowering but appears to have stalled, "
                                    "re-send lower command.",
                      GetName().c_str(), static_cast<int>(requestId));
  // SendMoveCommand restarts the movement clock, so each re-send gets its own waiting time before
  // the next is due.
  ++m_nStallResends;
  SendMoveCommand(eMoveLower);
  return false;
}

bool CUW755CrelvaneCANSensorHandler::ServiceOwnBench(DWORD tick) {
  const int id = static_cast<int>(m_pCurrentRequest->GetId());
  // The mast follows the beam on its own, so its position means nothing until it has come to rest.
  if (!HasData() || MovedRecently(tick)) return false;
  LONG answer = eResponseFailed;
  // A mast at its upper limit ran out of travel before it settled on the beam.
  if (m_reading.m_bFlags & 2) {
    WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) Bench failed as mast at max. extension.", GetName().c_str(), id);
  } else {
    // Kept for the log line written if the bench times out.
    m_dBenchStrike = m_laserReading.m_dValue;
    const int laser = m_laserReading.GetStatus();
    // At rest but not within 0.01 of the beam: keep waiting, and let the time-out end it.
    if (!((laser == 0 || laser == 11) && std::fabs(m_laserReading.m_dValue) < kOnBeam)) return false;
    if (BenchHere(m_reading.m_dValue)) {
      // Where the mast stands becomes the target, so EvaluateStatus does not compare it with an
      // older one.
      m_dTarget = m_reading.m_dValue;
      m_bOffsetRefused = false;
      // Read by the BenchTransfer handler to decide which mast has to follow.
      if (CKelvorRegKey* navigation = Section(&CRegistry::GetNavigationRegKey))
        navigation->SetByte(regid::Navigation::ElectricMastsLastBenchSide, static_cast<BYTE>(GetSide()), eLogAlways);
      answer = eResponseDone;
    } else {
      WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) Bench failed - Could not determine LR type.", GetName().c_str(),
                          id);
    }
  }
  Answer(answer, answer == eResponseDone);
  SetBenched(answer == eResponseDone);
  return true;
}

// Keeps this mast level with the one being benched: each time the other moves, a new set-point is
// sent. When this mast comes to rest on its target it is benched there.
bool CUW755CrelvaneCANSensorHandler::ServiceOtherBench(DWORD tick) {
  const int id = static_cast<int>(m_pCurrentRequest->GetId());
  if (m_otherMastReading.GetStatus() != eNoData) {
    const double position = m_otherMastReading.m_dSecondValue;
    const double linked = GetLinkedOffset();
    // Goes in on the first pass or after the other mast has moved by 0.0005, so the bus is not
    // flooded with equal set-points.
    if (linked != kNone &&
        (!m_bFollowStarted || std::fabs(position - m_dLastOtherMastPosition) >= kMovementThreshold)) {
      m_bFollowStarted = true;
      m_dLastOtherMastPosition = position;
      // With a linked offset of 0.05 for this side and the other mast at 1.2, this one goes to
      // 1.25.
      m_dTarget = linked + m_otherMastReading.m_dValue;
      SendSetPoint(m_dTarget);
      // The mast has just been sent on, so there is nothing to judge in this pass.
      return false;
    }
  }
  if (!HasData() || MovedRecently(tick) || m_dTarget == kNone) return false;
  LONG answer = eResponseFailed;
  if (m_reading.m_bFlags & 2) {
    WriteTraceIfEnabled(kError,
                        "%s: (Req. ID = %d) Bench failed in Lift-Lift-Linked mode as %s mast at max. extension.",
                        GetName().c_str(), id, GetName().c_str());
  } else if (std::fabs(m_reading.m_dValue - m_dTarget) <= kOnTarget) {
    if (BenchHere(m_reading.m_dValue)) {
      answer = eResponseDone;
    } else {
      WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) Bench failed - Could not determine LR type.", GetName().c_str(),
                          id);
    }
  } else {
    // At rest but not on target: the request stays open until the other mast moves, this one
    // arrives or time runs out.
    return false;
  }
  Answer(answer, answer == eResponseDone);
  SetBenched(answer == eResponseDone);
  return true;
}

// Asked repeatedly while a request is current; true means it is finished. Cancellation is dealt
// with before the types, so a cancelled request cannot still end as done.
bool CUW755CrelvaneCANSensorHandler::IsSubclassRequestComplete(DWORD tick) {
  if (!m_pCurrentRequest) return false;
  const LONG type = m_pCurrentRequest->GetType();
  const int id = static_cast<int>(m_pCurrentRequest->GetId());
  if (type == CFirmwareUpgradeRequest::kType) return false;
  if (type == LiftRequest::kAverage) {
    // Ends when the time is up, or sooner if the device is no longer ready.
    if (IsDeviceReady() && tick - m_pCurrentRequest->GetCreatedTick() <= DWORD(m_pCurrentRequest->GetArgument()) * 1000)
      return false;
    PublishAverage(tick);
    return true;
  }
  if (m_bCancelled) {
    // Cancelling threw the reading away, so a new broadcast must show whether the mast has
    // stopped.
    if (!HasData()) return false;
    if (m_reading.m_bFlags & 4) {
      // Still moving after the stop, so it is sent again.
      SendStop();
      return false;
    }
    m_bCancelled = false;
    Answer(eLiftCancelled);
    return true;
  }
  if (MovedRecently(tick)) m_dwRequestStart = tick;
  switch (type) {
    case LiftRequest::kRaise:
      if (!HasData()) return false;
      // The upper limit ends a raise even when the maximum is unknown or set too high.
      if (m_reading.m_bFlags & 2) {
        SendStop();
        Answer(eResponseDone);
        return true;
      }
      if (m_dMaxExtension != kNone && m_dMaxExtension - m_reading.m_dValue < kNearTop) {
        Answer(eResponseDone);
        return true;
      }
      return false;
    case LiftRequest::kLower: return ServiceLower(tick, id, false);
    case LiftRequest::kReturnToBench:
    case LiftRequest::kVerticalOffset: return ServiceSetPoint(tick, id, "Vertical Offset");
    case LiftRequest::kBottomCalibration: {
      if (!HasData()) return false;
      // Five bottom readings in a row are needed, so one stray flag cannot set the zero point.
      if ((m_reading.m_bFlags & 1) && m_nCalibrationCount >= kCalibrationCount) {
        SendStop();
        // Bench heights are measured from the old bottom and mean nothing once it changes.
        ClearBench();
        const double absolute = m_reading.m_dSecondValue;
        // A bottom more than 0.05 from absolute zero is not believed. An accepted 0.012 becomes
        // the new bottom, so an absolute 1.512 then reads as 1.5.
        if (std::fabs(absolute) < kBottomReadingLimit) {
          m_dBottomOffset = absolute;
          if (CKelvorRegKey* uw755 = Section(&CRegistry::GetUW755RegKey))
            uw755->SetDouble(BottomKey(GetSide()), absolute, eLogAlways);
          WriteTraceIfEnabled(kInfo, "%s: Calibration successful, sensor reading at lower limit is %f",
                              GetName().c_str(), absolute);
          Answer(eResponseDone);
        } else {
          WriteTraceIfEnabled(kError, "%s: (Req. ID = %d) Calibration failed with an out-of-range sensor reading of %f",
                              GetName().c_str(), id, absolute);
          Answer(eResponseFailed);
        }
        return true;
      }
      if (m_reading.m_bFlags & 1) return false;  // at the bottom, counting readings
      return ServiceLower(tick, id, true);
    }
    case LiftRequest::kLinkedCalibration: {
      if (!HasData() || MovedRecently(tick)) return false;
      const int laser = m_laserReading.GetStatus();
      const int other = m_otherMastReading.GetStatus();
      // The offset is valid only while this mast is on the beam and the other one is reporting.
      if ((laser == 0 || laser == 11) && other != eNoData && std::fabs(m_laserReading.m_dValue) < kOnBeam) {
        const double difference = m_reading.m_dValue - m_otherMastReading.m_dValue;
        // Stored as left minus right whichever mast measures it: left 1.30 and right 1.25 give
        // 0.05 from either side.
        m_dLinkedCalibrationOffset = GetSide() == 0 ? difference : -difference;
        SetLinkedCalibrationOffset(m_dLinkedCalibrationOffset);
        Answer(eResponseDone);
      } else {
        WriteTraceIfEnabled(kError,
                            "%s: (Req. ID = %d) Lift-lift-linked calibration failed. (Laser state = %d, other mast "
                            "sensor state = %d,  Laser absolute height = %f)",
                            GetName().c_str(), id, laser, other, m_laserReading.m_dValue);
        Answer(eResponseFailed);
      }
      return true;
    }
    case LiftRequest::kBenchTransfer: {
      if (m_pLinkedAdjustment) return ServiceSetPoint(tick, id, "Linked Elevation Adjustment");
      if (!IsBenched() || !m_pBenchTransfer) {
        Answer(eResponseFailed);
        return true;
      }
      // The height difference is added on the left mast and subtracted on the right.
      const double d = GetSide() == 0 ? m_pBenchTransfer->m_dHeightDifference : -m_pBenchTransfer->m_dHeightDifference;
      const double target = m_dBenchSetPoint - m_dAppliedVerticalOffset + d;
      if (HasData()) SendSetPoint(target);
      // The bench moves to the target straight away and the request is answered without waiting
      // for the mast to arrive.
      BenchHere(target);
      Answer(eResponseDone);
      return true;
    }
    case LiftRequest::kFindStrike: {
      if (m_nSearchState == 1) {
        RespondToRequest(m_pCurrentRequest, eResponseDone);
        m_dwAnsweredDoneId = m_pCurrentRequest->GetId();
        EndFindStrike();
        return true;
      }
      // Only the limit in the direction of search counts, so a search starting at the other end is
      // not cut short.
      const bool atEnd = (m_nSearchState == eMoveRaise && (m_reading.m_bFlags & 2)) ||
                         (m_nSearchState == eMoveLower && (m_reading.m_bFlags & 1));
      if (!atEnd) return false;
      // The request says how many times the search may turn round at a limit before it gives up.
      if (m_pFindStrike && m_nReversals < m_pFindStrike->m_nReversals) {
        ++m_nReversals;
        m_nSearchState = m_nSearchState == eMoveRaise ? eMoveLower : eMoveRaise;
        SendMoveCommand(static_cast<BYTE>(m_nSearchState));
        return false;
      }
      SendStop();
      EndFindStrike();
      WriteTraceIfEnabled(kWarning, "%s: (Req. ID = %d) Failed to service eFindStrike request, no strike found",
                          GetName().c_str(), id);
      Answer(eResponseFailed);
      return true;
    }
    default: break;
  }
  if (IsOwnBenchRequest(type)) return ServiceOwnBench(tick);
  if (IsOtherBenchRequest(type)) return ServiceOtherBench(tick);
  return false;
}

// --- Device, faults, configuration ----------------------------------------------------------

void CUW755CrelvaneCANSensorHandler::OnDeviceAddressClaimed(DWORD tick, BYTE address, const J1939_NAME& name) {
  CCrelvaneCANSensorDeviceHandler::OnDeviceAddressClaimed(tick, address, name);
  // Kept so that a stop can still be addressed to the mast after the stack has lost it.
  m_bMastAddress = address;
  SendLRAddress();
}

void CUW755CrelvaneCANSensorHandler::OnManualRestart(DWORD tick) {
  // The stop is sent first, before the base class restarts the handler; Stop keeps the same order.
  StopIfMoving();
  CCrelvaneCANSensorDeviceHandler::OnManualRestart(tick);
}

void CUW755CrelvaneCANSensorHandler::Stop() {
  StopIfMoving();
  CCrelvaneCANSensorDeviceHandler::Stop();
}

CDeviceError CUW755CrelvaneCANSensorHandler::DescribeFault(const CJ1939Message& message) {
  // The fault code is the low seven bits of the first byte: 0x95 gives 21, which is an error. An
  // empty message gives code 0, a warning.
  const BYTE code = message.GetLength() > 0 ? message.GetData()[0] & 0x7F : 0;
  const bool severe = code == 1 || code == 2 || code == 15 || code == 21 || code == 23 || code == 30 || code == 32;
  return CDeviceError(0, severe ? eTraceError : eTraceWarning, GetName() + " error detected", code);
}

void CUW755CrelvaneCANSensorHandler::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) {
  if (!change) return;
  const int kind = static_cast<int>(change->m_Event);
  // These changes may alter what the heights refer to, so the calibration is read again and the
  // bench is dropped.
  if ((kind == 1 || kind == 11 || kind == 50) && change->m_Param == 0) {
    m_dLinkedCalibrationOffset = GetLinkedCalibrationOffset();
    ClearBench();
  } else if (kind == 51) {
    // Just the adjustment is read again; the bench stays.
    m_dLinkedElevationAdjustment =
        ReadDouble(&CRegistry::GetDimensionsRegKey, regid::Dimensions::LinkedElevationOffsetAdjustment);
  }
}

// --- Left and right -------------------------------------------------------------------------

CUW755LeftCrelvaneCANSensorHandler::CUW755LeftCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port,
                                                                       unsigned functionInstanceBits,
                                                                       DWORD noDataTimeoutMs, DataCallback callback,
                                                                       bool assumedPresent)
    : CUW755CrelvaneCANSensorHandler(port, functionInstanceBits, noDataTimeoutMs, std::move(callback),
                                     MakeInfo(kLeftMast, assumedPresent), kLeftMast, kRightMast) {}

// The mast arguments are swapped against the left class: this mast is the right one and the left
// is the other.
CUW755RightCrelvaneCANSensorHandler::CUW755RightCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port,
                                                                         unsigned functionInstanceBits,
                                                                         DWORD noDataTimeoutMs, DataCallback callback,
                                                                         bool assumedPresent)
    : CUW755CrelvaneCANSensorHandler(port, functionInstanceBits, noDataTimeoutMs, std::move(callback),
                                     MakeInfo(kRightMast, assumedPresent), kRightMast, kLeftMast) {}

double CUW755RightCrelvaneCANSensorHandler::GetLinkedOffset() const {
  const double offset = CUW755CrelvaneCANSensorHandler::GetLinkedOffset();
  // The stored offset is left minus right, so from the right mast's side it is subtracted. The
  // missing value is passed on unchanged, as its negative would look like a real offset.
  return offset == kNoValue ? kNoValue : -offset;
}
