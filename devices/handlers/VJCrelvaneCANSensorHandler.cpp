/*
 * Runs a laser receiver on one side of the lift: it decodes strike messages, keeps the receiver's
 * bench in step with the vertical offset and serves bench, average and upgrade requests.
 * DecodeSensorData fills m_reading, which PublishReading passes to the data callback; error words
 * open timed windows that choose the error status. The first strike from a known model starts a
 * bench restore, and readings are published once that is finished. Bench requests are judged by
 * the same m_reading, so they advance as strikes arrive. A no-data time-out resets this state, and
 * the next strike starts over.
 */
#include "devices/handlers/VJCrelvaneCANSensorHandler.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/handlers/LiftSensorServices.h"
#include "devices/sensors/RawLaserStrike.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarningTrace{GetDefaultTraceCategory(), eTraceWarning};

// Marks an absent value and is compared exactly, so code has to test for it before doing
// arithmetic with a strike or a bench.
constexpr double kNone = CVJCrelvaneCANSensorHandler::kNoValue;
constexpr uint16_t kMaxStrikeWord = 64000;
// The receiver's window is 0.26 m long and it gives its absolute strike as a distance from the
// window's centre; a strike is that distance less the bench, which is never kBenchLimit or more
// away. A word beyond these is no strike the receiver can have seen (a corrupt or foreign word)
// and must not reach the blade control as one.
constexpr double kWindowHalfLength = 0.13;
constexpr double kMaxStrike = kWindowHalfLength + CVJCrelvaneCANSensorHandler::kBenchLimit;
constexpr double kWordTolerance = 1e-9;  // the words are 0.1 mm steps: only rounding is allowed for
constexpr uint16_t kWindowAWord = 65189;
constexpr uint16_t kWindowBWords[] = {65109, 65114, 65194};
constexpr DWORD kWindowCMs = 1000;
constexpr DWORD kStatusHoldMs = 250;
constexpr double kOnBench = 0.002;
constexpr double kShiftThreshold = 0.0001;
constexpr DWORD kUpgradeQuietMs = 60000;
// Room of each strike history: the interval's milliseconds, within these bounds.
constexpr size_t kMinHistoryCapacity = 64;
constexpr size_t kMaxHistoryCapacity = 65536;

// The word 32000 is zero and one step is 0.1 mm: 32500 gives 0.05 m and 31000 gives -0.1 m.
double Decode(uint16_t word) { return (static_cast<int>(word) - 32000) / 10000.0; }

std::string NameFor(int systemDevice) {
  switch (GetLiftSensorMachineFacts().GetMastSideSensorKind(systemDevice == 51 ? 0 : 1)) {
    case 1: return "LR - Left";
    case 2: return "LR - Right";
    case 3: return "LR - Center";
    default: return "VJ755";
  }
}

// The record carries its final flag set, as the device assembly builds it for a laser receiver.
CDeviceHandlerConnectionInfo MakeInfo(int systemDevice, bool assumedPresent) {
  const CSoftwareVersionPair required{{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 0}};
  return CDeviceHandlerConnectionInfo(systemDevice, required, CDeviceHandlerConnectionInfo::kNoPreferredAddress,
                                      NameFor(systemDevice), devices::GetFeatureState(systemDevice), assumedPresent, 1);
}

// The key can stay unbound when the setting is not found. Users of these keys test IsBound and
// fall back on a default or do without.
store::CKeyID<double> DoubleKey(const std::string& name) {
  store::CKeyID<double> key;
  key.Find(store::GetAppSettings(), name);
  return key;
}
store::CKeyID<int> IntKey(const std::string& name) {
  store::CKeyID<int> key;
  key.Find(store::GetAppSettings(), name);
  return key;
}

}  // namespace

void CVJCrelvaneCANSensorHandler::Window::Open(DWORD tick, DWORD length) {
  // Asked before the members change. If a window opened at 1000 is still active at 1100,
  // Open(1100, 250) keeps the start at 1000 and moves the end to 1350; a lapsed window gets a new
  // start.
  if (!IsActive(tick)) m_dwStart = tick;
  m_bOpen = true;
  m_dwEnd = tick + length;
}

CVJCrelvaneCANSensorHandler::CVJCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port,
                                                         unsigned functionInstanceBits, DWORD, DataCallback callback,
                                                         const std::string& keyPrefix, int systemDevice,
                                                         bool assumedPresent)
    : CCrelvaneCANSensorDeviceHandler(functionInstanceBits, kNoDataTimeoutMs, kStrikePgn,
                                      MakeInfo(systemDevice, assumedPresent)),
      m_dataCallback(std::move(callback)),
      m_nSystemDevice(systemDevice),
      m_savedBenchKey(DoubleKey(keyPrefix + "LastSavedBenchAbsoluteStrikeHeight")),
      m_goodThresholdKey(IntKey(keyPrefix + "GoodStrikeThreshold")),
      m_badThresholdKey(IntKey(keyPrefix + "BadStrikeThreshold")),
      m_reading(systemDevice, kNone, kNone, eNoData, 0),
      m_nOwnUIEvent(systemDevice == 51 ? 104 : 105) {
  m_expectedNAME = kReceiverNAME;
  const store::CKeyID<int> interval = IntKey(keyPrefix + "ErrorCountInterval");
  m_dwErrorCountInterval = interval.IsBound() ? static_cast<DWORD>(interval.GetValue()) : 3000;
  // Room for one strike per millisecond: an interval of 3000 gives 3001 entries, while one of 10
  // is raised to 64.
  const size_t historyCapacity =
      std::clamp<size_t>(m_dwErrorCountInterval + 1, kMinHistoryCapacity, kMaxHistoryCapacity);
  m_badStrikes.Resize(historyCapacity);
  m_goodStrikes.Resize(historyCapacity);
  CreateStack(port, 500, true);
  const int side = GetSide();
  const CLiftSensorMachineFacts facts = GetLiftSensorMachineFacts();
  m_bOnElectricMast = facts.IsMastUW755(side);
  // Readings count as valid from the start only if a bench is known, either from the guidance view
  // or, on an electric mast, from the saved extension. Otherwise PublishReading reports them as
  // eNotBenched.
  bool benched = CLiftGuidanceView::GetLaserReferenceOffset(side) != kNone;
  if (!benched && m_bOnElectricMast) {
    CRegistry* registry = GetRegistry();
    const double saved = registry ? registry->GetNavigationRegKey()->GetDouble(
                                        side == 0 ? regid::Navigation::LeftElectricMastExtensionAt1DBench
                                                  : regid::Navigation::RightElectricMastExtensionAt1DBench)
                                  : kNone;
    benched = saved != kNone;
  }
  m_connectionInfo.SetDataValid(benched, false);
  SubscribeToMessage<CUIEventMessage>(this);
}

// The bus was given a pointer to this object in the constructor, so it has to be withdrawn before
// the object goes.
CVJCrelvaneCANSensorHandler::~CVJCrelvaneCANSensorHandler() { UnsubscribeFromMessage<CUIEventMessage>(this); }

double CVJCrelvaneCANSensorHandler::GetVerticalOffset() const {
  return CLiftGuidanceView::GetLaserLiftVerticalOffset(GetSide());
}

bool CVJCrelvaneCANSensorHandler::IsOnElectricMast() const { return m_bOnElectricMast; }

bool CVJCrelvaneCANSensorHandler::SendToReceiver(const uint8_t* data, uint32_t length) {
  return SendToDevice(Crelvane::kProprietaryAPgn, data, length);
}

void CVJCrelvaneCANSensorHandler::SaveBench(double bench) {
  if (m_savedBenchKey.IsBound()) m_savedBenchKey.SetValue(bench, nullptr);
}

// --- Strikes --------------------------------------------------------------------------------

int CVJCrelvaneCANSensorHandler::BadShare(DWORD tick) {
  // Strikes that have left the interval are dropped first. They lie in order of arrival, so the
  // loop can stop at the first one young enough, and the unsigned subtraction gives the right age
  // across a wrap of the tick counter.
  for (CRingBuffer<DWORD>* history : {&m_badStrikes, &m_goodStrikes}) {
    while (history->GetCount() != 0 && tick - history->At(0) >= m_dwErrorCountInterval) history->DropOldest();
  }
  const size_t total = m_badStrikes.GetCount() + m_goodStrikes.GetCount();
  // A whole percentage, rounded down: 1 bad strike among 11 gives 9 and stays below the default
  // limit of 10, while 1 among 10 reaches it. An empty history counts as 0 and avoids a division
  // by zero.
  return total == 0 ? 0 : static_cast<int>(m_badStrikes.GetCount() * 100 / total);
}

void CVJCrelvaneCANSensorHandler::NoteStrike(CRingBuffer<DWORD>& history, DWORD tick) {
  // The flag keeps a history that stays full from logging again at every further strike.
  if (history.Push(tick) && !m_bHistoryFullLogged) {
    m_bHistoryFullLogged = true;
    WriteTraceIfEnabled(kWarningTrace, "%s: strike history full (%u strikes) - the oldest strikes are not counted",
                        GetName().c_str(), static_cast<unsigned>(history.GetCapacity()));
  }
}

// Window A goes before B, and B before C. With none active the status is left alone, and false
// tells the caller so.
bool CVJCrelvaneCANSensorHandler::UpdateErrorStatus(DWORD tick) {
  if (m_windowA.IsActive(tick)) {
    m_reading.SetStatus(eWindowA);
  } else if (m_windowB.IsActive(tick)) {
    m_reading.SetStatus(eWindowB);
  } else if (m_windowC.IsActive(tick)) {
    m_reading.SetStatus(eWindowC);
  } else {
    return false;
  }
  return true;
}

bool CVJCrelvaneCANSensorHandler::DecodeSensorData(DWORD tick, const CJ1939Message& message) {
  if (message.GetLength() != 8) return false;
  const uint8_t* d = message.GetData();
  const BYTE model = GetModel();
  // Waits until the model is known, because the bench commands differ between models. A VJ755 is
  // first sent a bench of zero, and the stored positions follow it. The flag stays set until a
  // no-data time-out, so this is not repeated for later strikes.
  if (!m_bFirstDataSeen && (model == kModelVJ755 || model == kModelVJ735)) {
    m_bFirstDataSeen = true;
    if (model == kModelVJ755) {
      const uint8_t benchHere[4] = {0xDE, 0x20, 0x00, 0x00};
      SendToReceiver(benchHere, 4);
      m_dLastValidBench = m_dBenchPosition = 0;
    }
    m_bRestorePending = true;
  }
  m_reading.SetTimeStamp(tick);
  // Cleared before decoding, so that a path which finds no usable strike cannot pass on the
  // previous values.
  m_reading.m_dValue = m_reading.m_dSecondValue = kNone;
  // Both words come low byte first: 0x00 0x7D is 32000, a strike of zero.
  const uint16_t strike = static_cast<uint16_t>(d[0] | d[1] << 8);
  const uint16_t absolute = static_cast<uint16_t>(d[5] | d[6] << 8);
  const int good = m_goodThresholdKey.IsBound() ? m_goodThresholdKey.GetValue() : 0;
  const int bad = m_badThresholdKey.IsBound() ? m_badThresholdKey.GetValue() : 10;
  const bool absoluteGiven = absolute < kMaxStrikeWord;
  // Either word can refuse the message: an absolute word of 33301 decodes to 0.1301 m, beyond the
  // half window, even if the strike itself is in range. If no absolute strike is given, the strike
  // is tested alone.
  if (strike <= kMaxStrikeWord &&
      (std::fabs(Decode(strike)) > kMaxStrike + kWordTolerance ||
       (absoluteGiven && std::fabs(Decode(absolute)) > kWindowHalfLength + kWordTolerance))) {
    // Outside the window: an error of the kind window C stands for, counted for the diagnostics.
    ++m_nOutOfRangeReadings;
    // Logged for the first of a run of refused strikes; the next strike in range clears the flag.
    // The count goes on regardless.
    if (!m_bOutOfRangeLogged)
      WriteTraceIfEnabled(kWarningTrace, "%s: strike %lf outside the receiver's window refused (%d so far)",
                          GetName().c_str(), Decode(strike), m_nOutOfRangeReadings);
    m_bOutOfRangeLogged = true;
    // A refused strike enters neither history, so it does not change the share of bad strikes.
    m_windowC.Open(tick, kWindowCMs);
    m_reading.SetStatus(eWindowC);
  } else if (strike <= kMaxStrikeWord) {
    m_bOutOfRangeLogged = false;
    NoteStrike(m_goodStrikes, tick);
    // A good strike is still withheld while too many recent ones were bad. With the default of 0,
    // a single bad strike within the interval is enough to hold values back.
    if (BadShare(tick) <= good) {
      m_reading.m_dValue = Decode(strike);
      if (absoluteGiven) {
        m_reading.m_dSecondValue = Decode(absolute);
        // An absolute strike of 0.05 with a strike of 0.02 gives a bench of 0.03. If a later
        // message has a strike of 0.01 but no absolute one, the sum below supplies 0.04.
        m_dLastValidBench = m_reading.m_dSecondValue - m_reading.m_dValue;
        // While the wanted bench is out of range, m_dBenchPosition keeps that wanted position, so
        // that a later shift goes on from it and can come back within the limit.
        if (!m_bBenchOutOfRange) m_dBenchPosition = m_dLastValidBench;
      } else {
        m_reading.m_dSecondValue = m_dLastValidBench == kNone ? kNone : m_reading.m_dValue + m_dLastValidBench;
      }
      m_reading.SetStatus(m_bBenchOutOfRange ? eBenchOutOfRange : eValid);
    }
    if (BadShare(tick) > good) UpdateErrorStatus(tick);
  } else {
    bool windowB = false;
    for (uint16_t word : kWindowBWords) windowB = windowB || strike == word;
    if (strike == kWindowAWord) {
      m_windowA.Open(tick, m_dwErrorCountInterval);
      NoteStrike(m_badStrikes, tick);
    } else if (windowB) {
      m_windowB.Open(tick, m_dwErrorCountInterval);
      NoteStrike(m_badStrikes, tick);
    } else {
      // Other error words open a shorter window and are not counted as bad strikes.
      m_windowC.Open(tick, kWindowCMs);
    }
    // Between the good and the bad threshold the status is left as it was, so that an occasional
    // error word does not make it flicker.
    if (BadShare(tick) >= bad) UpdateErrorStatus(tick);
  }
  if (m_bRestorePending) {
    // On an electric mast the bench is fixed at zero. Without a saved bench nothing is sent, and
    // the restore ends with the bench unknown.
    const double bench = m_bOnElectricMast ? 0 : (m_savedBenchKey.IsBound() ? m_savedBenchKey.GetValue() : kNone);
    // The receiver must take the bench before any reading refers to it: the next message tries
    // again.
    if (bench != kNone && !SendBenchCommand(bench)) return true;
    m_dLastValidBench = m_dBenchPosition = bench;
    m_bRestorePending = false;
    // Brings the restored bench up to the present vertical offset at once. The strike in this
    // message was measured before the restore, so it is not published.
    ShiftBenchForOffset();
    return true;
  }
  PublishReading();
  return true;
}

bool CVJCrelvaneCANSensorHandler::ProcessOtherMessage(DWORD tick, const CJ1939Message& message) {
  if (message.GetPGN() != kStatusPgn) return false;
  NoteDataReceived(tick);
  // A status message matters only once strikes have stopped for 250 ms. Window C is then opened,
  // so an error status is found, while a window A or B that is still active keeps its priority.
  if (tick - m_reading.GetTimeStamp() < kStatusHoldMs) return true;
  m_windowC.Open(tick, kStatusHoldMs);
  if (UpdateErrorStatus(tick)) {
    // The new time stamp also holds back the next status messages, so the error is not published
    // again for each of them.
    m_reading.SetTimeStamp(tick);
    m_reading.m_dValue = m_reading.m_dSecondValue = kNone;
    PublishReading();
  }
  return true;
}

void CVJCrelvaneCANSensorHandler::PublishRawStrike() {
  (new CMessage<CRawLaserStrike>(MakePooled<const CRawLaserStrike>(m_reading.m_dSecondValue, m_nSystemDevice)))
      ->Publish();
}

void CVJCrelvaneCANSensorHandler::PublishReading() {
  // Without a bench, valid and error statuses alike give way to eNotBenched; only eNoData is kept.
  // Bench requests therefore have to accept eNotBenched as well.
  if (m_reading.GetStatus() != eNoData && !m_connectionInfo.m_bDataValid) m_reading.SetStatus(eNotBenched);
  PublishRawStrike();
  // The raw strike has gone out by now even for a device that is not ready; averaging and the
  // callback wait for readiness.
  if (!IsDeviceReady()) return;
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == LiftRequest::kAverage && m_reading.GetStatus() == eValid)
    m_average.AddMeasurement(m_reading.m_dValue);
  if (m_dataCallback) m_dataCallback(m_reading);
}

// Goes straight to the callback, without the readiness and bench checks of PublishReading, so the
// average is delivered even if the device has dropped out meanwhile.
void CVJCrelvaneCANSensorHandler::PublishAverage(DWORD tick) {
  m_reading.SetTimeStamp(tick);
  m_reading.SetStatus(eAveraged);
  m_reading.m_average = m_average;
  m_average.Log((GetName() + " ave").c_str());
  if (m_dataCallback) m_dataCallback(m_reading);
}

// --- Bench ----------------------------------------------------------------------------------

bool CVJCrelvaneCANSensorHandler::SendBenchCommand(double bench) {
  WriteTraceIfEnabled(kInfo, "%s: SendBenchCommand %lf", GetName().c_str(), bench);
  if (bench == kNone) return false;
  // A bench at or beyond the limit is not sent. The flag makes DecodeSensorData mark strikes as
  // eBenchOutOfRange until a bench within the limit is asked for.
  if (std::fabs(bench) >= kBenchLimit) {
    m_bBenchOutOfRange = true;
    return false;
  }
  m_bBenchOutOfRange = false;
  const BYTE model = GetModel();
  if (model == kModelVJ735) {
    // This model is sent the distance from its last valid bench, so that bench must be known. The
    // VJ755 below is sent the position itself.
    if (m_dLastValidBench == kNone) return false;
    WriteTraceIfEnabled(kInfo, "VJ735 bench : m_LastValidBench=%lf,AbsoluteBenchPos=%lf", m_dLastValidBench, bench);
    const double d = m_dLastValidBench - bench;
    // The same distance is sent twice, in steps of 0.1 mm around 32000 and of 0.1 micrometre
    // around 2097152000. A distance of 0.0625 m gives 32625 and 2097777000.
    const uint16_t shortForm = static_cast<uint16_t>(static_cast<int32_t>(std::trunc(d * 10000 + 32000)));
    const uint32_t longForm = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(d * 10000000 + 2097152000)));
    const uint8_t data[8] = {0xDF,
                             0x54,
                             static_cast<uint8_t>(shortForm),
                             static_cast<uint8_t>(shortForm >> 8),
                             static_cast<uint8_t>(longForm),
                             static_cast<uint8_t>(longForm >> 8),
                             static_cast<uint8_t>(longForm >> 16),
                             static_cast<uint8_t>(longForm >> 24)};
    return SendToReceiver(data, 8);
  }
  if (model == kModelVJ755) {
    // The low 16 bits of the two's complement value.
    const uint16_t value = static_cast<uint16_t>(static_cast<int32_t>(std::trunc(bench * 100000)));
    // The value is in steps of 0.01 mm, low byte first: -0.0625 m is -6250, or 0xE796, sent as
    // 0x96 0xE7.
    const uint8_t data[4] = {0xDE, 0x20, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return SendToReceiver(data, 4);
  }
  return false;
}

bool CVJCrelvaneCANSensorHandler::SendBenchHereCommand() {
  WriteTraceIfEnabled(kInfo, "%s: SendBenchHereCommand", GetName().c_str());
  const BYTE model = GetModel();
  if (model == kModelVJ755) {
    const uint8_t data[4] = {0xDE, 0x20, 0x00, 0x00};
    const bool sent = SendToReceiver(data, 4);
    // The strike in hand was measured against the old bench. If it stayed,
    // IsSubclassRequestComplete could take it for the result of this command.
    m_reading.m_dValue = kNone;
    return sent;
  }
  if (model == kModelVJ735) {
    const double absolute = m_reading.m_dSecondValue;
    // A known absolute strike has to lie within the bench limit; an unknown one does not stop the
    // command.
    if (absolute != kNone && std::fabs(absolute) >= kBenchLimit) return false;
    const uint8_t data[8] = {0xDF, 0x54, 0x13, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
    return SendToReceiver(data, 8);
  }
  return false;
}

bool CVJCrelvaneCANSensorHandler::ShiftBenchForOffset() {
  if (!m_connectionInfo.m_bDataValid || CLiftGuidanceView::IsSonicSensor(GetSide()) || m_bOnElectricMast) return false;
  // Only the change since the last shift is applied: an offset of 0.05 with 0.03 already applied
  // moves the bench by 0.02.
  const double d = GetVerticalOffset() - m_dLastAppliedVerticalOffset;
  // Smaller changes are not lost: the applied offset stays as it was, so they add up until they
  // reach the threshold.
  if (std::fabs(d) < kShiftThreshold) return false;
  if (m_dBenchPosition != kNone) m_dBenchPosition += d;
  m_dLastAppliedVerticalOffset += d;
  if (m_dLastValidBench != kNone && m_dBenchPosition != kNone && SendBenchCommand(m_dBenchPosition)) {
    // Moved only once the command has gone out, because the next VJ735 command is calculated from
    // this position.
    m_dLastValidBench += d;
  }
  return true;
}

// --- Requests -------------------------------------------------------------------------------

int CVJCrelvaneCANSensorHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  if (IsFirmwareUpgradeRunning() || IsFirmwareUpgradeInProgress()) return 0;
  // In the branches below, 1 leaves the request running for IsSubclassRequestComplete, 2 is
  // returned when it is already dealt with, and 0 when nothing was done.
  const LONG type = request->GetType();
  if (type == CFirmwareUpgradeRequest::kType) {
    const auto* upgrade = dynamic_cast<const CFirmwareUpgradeRequest*>(request.get());
    if (!upgrade || upgrade->m_target.m_nSystemDevice != m_nSystemDevice) return 0;
    return StartFirmwareUpgrade(request) ? 1 : 0;
  }
  if (IsOwnBenchRequest(type)) {
    if (m_bOnElectricMast || !IsDeviceReady()) return 0;
    if (SendBenchHereCommand()) return 1;
    RespondToRequest(request, eLiftBenchRefused);
    return 2;
  }
  if (type == LiftRequest::kAverage) {
    m_average.Reset();
    // The argument is in seconds. The time-out is one second longer than the averaging, so that
    // the result can be published first: an argument of 5 averages for 5000 ms and times out at
    // 6000 ms.
    m_dwRequestTimeoutMs = (request->GetArgument() + 1) * 1000;
    return 1;
  }
  if (type == LiftRequest::kReceiverVerticalOffset && dynamic_cast<const CVerticalOffsetRequest*>(request.get())) {
    return ShiftBenchForOffset() ? 2 : 0;
  }
  return 0;
}

bool CVJCrelvaneCANSensorHandler::IsSubclassRequestComplete(DWORD tick) {
  if (!m_pCurrentRequest) return false;
  const LONG type = m_pCurrentRequest->GetType();
  if (type == LiftRequest::kAverage) {
    // A device that is no longer ready ends the averaging early, and what has been gathered is
    // published.
    if (IsDeviceReady() && tick - m_pCurrentRequest->GetCreatedTick() <= DWORD(m_pCurrentRequest->GetArgument()) * 1000)
      return false;
    PublishAverage(tick);
    return true;
  }
  if (!IsOwnBenchRequest(type)) return false;
  const int status = m_reading.GetStatus();
  // A first bench runs while the status is still eNotBenched, and a new bench is a way out of
  // eBenchOutOfRange, so both are accepted. The value is tested too, because a status can outlast
  // it.
  if ((status != eValid && status != eBenchOutOfRange && status != eNotBenched) || m_reading.m_dValue == kNone)
    return false;
  const double value = m_reading.m_dValue;
  // The bench counts as reached when a strike reads within 2 mm of zero, not when the command has
  // been sent.
  if (std::fabs(value) <= kOnBench) {
    // The new bench was made with this offset in effect. If it were not recorded,
    // ShiftBenchForOffset would apply the offset a second time.
    m_dLastAppliedVerticalOffset = GetVerticalOffset();
    m_bBenchOutOfRange = false;
    m_connectionInfo.SetDataValid(true, true);
    SaveBench(m_dLastValidBench);
    RespondToRequest(m_pCurrentRequest, eResponseDone);
    return true;
  }
  if (GetModel() != kModelVJ755) return false;  // the VJ735 benches itself
  // After a successful command the request stays open until a later strike confirms the bench.
  if (SendBenchCommand(value)) {
    m_dLastValidBench = m_dBenchPosition = value;
    return false;
  }
  // The last valid bench is sent again before the refusal; if it is within the limit, this also
  // clears m_bBenchOutOfRange.
  if (m_dLastValidBench != kNone) SendBenchCommand(m_dLastValidBench);
  RespondToRequest(m_pCurrentRequest, eLiftBenchRefused);
  return true;
}

int CVJCrelvaneCANSensorHandler::ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request,
                                                              LONG updateKind) {
  if (updateKind != 0) return 0;
  if (IsOwnBenchRequest(request->GetType())) return 1;  // a bench goes on
  // An average that is broken off still delivers what it has gathered.
  if (request->GetType() == LiftRequest::kAverage) PublishAverage(GetCurrentTickCount());
  return 2;
}

bool CVJCrelvaneCANSensorHandler::IsRequestTimeoutEnabled(DWORD) {
  // A firmware upgrade runs without the request time-out; other requests keep it.
  return !m_pCurrentRequest || m_pCurrentRequest->GetType() != CFirmwareUpgradeRequest::kType;
}

void CVJCrelvaneCANSensorHandler::OnNoDataTimeout(DWORD tick) {
  m_reading.SetTimeStamp(tick);
  m_reading.m_dValue = m_reading.m_dSecondValue = kNone;
  m_reading.SetStatus(eNoData);
  PublishRawStrike();
  if (m_dataCallback) m_dataCallback(m_reading);
  // The bench of an electric mast is a fixed zero, so it stays valid when the receiver falls
  // silent.
  if (!m_bOnElectricMast) m_connectionInfo.SetDataValid(false, false);
  // Clearing m_bFirstDataSeen makes the next strike from a known model go through the bench
  // restore again.
  m_bBenchOutOfRange = m_bFirstDataSeen = m_bRestorePending = false;
  m_dLastValidBench = m_dBenchPosition = kNone;
  SaveBench(kNone);  // the receiver may have been changed or moved: its bench is not known any more
}

void CVJCrelvaneCANSensorHandler::ProcessMessage(std::shared_ptr<const CUIEventMessage> event) {
  // Each handler follows one event, 104 for system device 51 and 105 otherwise, so the two sides
  // do not change each other's state.
  if (!event || static_cast<int>(event->m_Event) != m_nOwnUIEvent) return;
  m_connectionInfo.SetDataValid(event->m_Param != 0, true);
}

// --- Device ---------------------------------------------------------------------------------

void CVJCrelvaneCANSensorHandler::OnBeforeVersions() {
  const J1939_NAME name = GetDeviceNAME();
  const LONG instance = J1939::SplitName(name).functionInstance;
  // Packs both numbers into one argument, with the address in the low byte: instance 2 at address
  // 0x80 gives 640.
  PublishRequest(
      new CRequest(LiftRequest::kLaserReceiverAddress, instance * 256 + GetDeviceAddress(), kAddressRequestTimeoutMs));
}

bool CVJCrelvaneCANSensorHandler::AcceptsNewId(BYTE id) {
  return id == kModelVJ755 || id == kModelVJ735 || id == m_connectionInfo.m_bPreferredAddress;
}

void CVJCrelvaneCANSensorHandler::ChangePreferredId(BYTE id) {
  CCrelvaneCANSensorDeviceHandler::ChangePreferredId(id);
  // The required versions follow the model, because the constructor has set those of the VJ755
  // before the model is known. Any other id leaves them as they are.
  if (id == kModelVJ755) {
    m_connectionInfo.m_requiredVersions = {{CSoftwareVersion::kNoBuild, 1, 50}, {CSoftwareVersion::kNoBuild, 1, 0}};
  } else if (id == kModelVJ735) {
    m_connectionInfo.m_requiredVersions = {{CSoftwareVersion::kNoBuild, 1, 88}, {CSoftwareVersion::kNoBuild, 0, 0}};
  }
  m_reading.SetKind(m_nSystemDevice);
}

CDeviceError CVJCrelvaneCANSensorHandler::DescribeFault(const CJ1939Message& message) {
  if (GetModel() != kModelVJ735) return CDeviceError(0, eTraceWarning, std::string(), 0);
  // The top bit is not part of the code: 0x82 is read as 2. An empty message gives code 0.
  const BYTE code = message.GetLength() > 0 ? message.GetData()[0] & 0x7F : 0;
  LONG level = eTraceWarning;
  // An end tick of 0 means that there has been no upgrade. Without that test, a tick count below
  // 60000 would look like the minute after one.
  if (code == 2 && GetUpgradeEndTick() != 0 && GetCurrentTickCount() - GetUpgradeEndTick() < kUpgradeQuietMs) {
    level = eTraceInfo;  // the receiver reports this after every upgrade
  } else if (code == 2 || code == 6) {
    level = eTraceError;
  }
  return CDeviceError(0, level, GetName() + " error detected", code);
}
