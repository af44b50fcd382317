/*
 * Holds one code per position sensor and derives from the codes two accuracy classes, the
 * permissions for guidance and control, and one message for the operator. Codes come in through
 * ReportSensorStatus or SetSensorStatus, which also lowers the classes. The permission and message
 * methods then read the codes, mostly asking IsSensorInUse whether a fault matters on this
 * machine. That answer rests on the shared facts from GetPositionStatusFacts, read at each call,
 * so the same codes can give different answers under different facts. Codes up to 2 do not block
 * guidance; higher ones are faults.
 */
#include "SharedLib/position/MachinePositionStatus.h"

#include <algorithm>
#include <initializer_list>

#include "SharedLib/position/PositionGNSSDetails.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle StatusTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

bool IsOneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool IsLiftSource(int source) { return source == eGuidanceSourceLaser || source == eGuidanceSourceSonic; }

// Sides: 0 left, 1 right.
constexpr int kLaserIndex[2] = {ePosSensorLeftLaser, ePosSensorRightLaser};
// The three index tables take the side as subscript, so the laser, sonic and mast code of one side
// are found with the same number.
constexpr int kSonicIndex[2] = {ePosSensorLeftSonic, ePosSensorRightSonic};
constexpr int kMastIndex[2] = {ePosSensorLeftEM, ePosSensorRightEM};
// The bit of each side in the controls flag words: 4 for left, 1 for right.
constexpr unsigned kSideBit[2] = {4, 1};

// Identifier pairs that read by the total-station family: ZWJ first, QYJ second.
int ByFamily(const CPositionStatusFacts& facts, int zwj, int qyj) { return facts.IsZWJFamily() ? zwj : qyj; }

// The position in the table is the code, so entries must keep their order and unused codes keep a
// place. Equal texts belong to different codes: 3 and 16 both read "No Data" but are handled by
// different rules.
const char* const kCodeTexts[] = {
    "Not Used",
    "OK",
    "Bad",
    "No Data",
    "Out Of Range",
    "Not Benched",
    "Not At Benched Position",
    "No Linked EM Calibration",
    "Unknown",
    "Unknown",
    "Invalid Machine Dimensions",
    "Invalid Bolt Hole",
    "Invalid Bucket",
    "Unknown",
    "Not Enough Movement",
    "Low Accuracy",
    "No Data",
    "No Laser Transmitter Setup",
    "Not Benched",
    "Out Of Range",
    "GPS-Laser Mismatch",
    "Too Much Tilt",
    "Rogue Strike",
    "No Machine Radio",
    "No QYJ Radio",
    "No Machine Target",
    "Check Radio Channel",
    "Multiple QYJ Detected",
    "QYJ Configuration Failed",
    "Unknown",
    "Start QYJ",
    "QYJ Battery Low",
    "Compensator Out Of Range",
    "Not Tracking Target",
    "Quick Searching",
    "Searching",
    "Not Benched",
    "P-RTK receiver is not supported in this configuration.",
    "P-RTK configuration on receiver is not supported.",
    "Unknown",
    "No Right Data",
    "No Left Data",
    "Invalid GPS Config",
    "Out of Geoid Range",
    "Old Position",
    "Autonomous",
    "Autonomous",
    "Low Accuracy",
    "Extended Low Accuracy",
    "Not Zeroed",
    "Invalid",
    "Invalid Bucket Measurements",
    "Off Design",
    "Not Enough Movement",
    "No Laser Strikes",
    "Laser out of window",
    "Laser Interference Error",
    "Laser Hardware Error",
    "Lift out of range",
    "Lift not benched",
    "Lift offset too large",
    "Slope value too large",
    "Decoupling detected",
};
// Ties the table to the upper bound 62 in GetCodeText. It catches a missing or extra entry, not
// two swapped ones.
static_assert(sizeof(kCodeTexts) / sizeof(kCodeTexts[0]) == 63);

// Subscripted by sensor index, so the order has to follow the ePosSensor values.
const char* const kSensorNames[] = {
    "Registry",
    "GPS",
    "Blade Slope",
    "Blade Pitch",
    "Machine Pitch",
    "Blade Rotation",
    "Machine Orientation",
    "Blade On Ground",
    "Left Laser",
    "Right Lift",
    "Left Sonic",
    "Right Sonic",
    "Left EM",
    "Right EM",
    "Laser Augmentation",
    "Body Cross Slope",
    "Body Pitch",
    "Boom",
    "VA Boom",
    "Stick",
    "Bucket",
    "Bucket Tilt",
    "Hex Cab Rotation",
    "KZQ Sensor",
    "HexCOR",
    "ZWJ Target",
    "Last",
};
static_assert(sizeof(kSensorNames) / sizeof(kSensorNames[0]) == 27);

struct MessageText {
  int nId;
  const char* pszText;
};

// The flashing-message texts of the identifiers the status carries.
const MessageText kMessageTexts[] = {
    {1, "High Accuracy"},
    {2, "No GPS Receiver Data"},
    {3, "Check GPS Config."},
    {4, "Out of Geoid Range"},
    {5, "Old Position"},
    {6, "V. Low Accuracy (GPS)"},
    {7, "Low Accuracy (GPS)"},
    {8, "No GPS Data (Right)"},
    {9, "Check Machine Target"},
    {10, "Check Machine Radio"},
    {11, "Check QYJ Radio"},
    {12, "Check ZWJ Radio"},
    {13, "Search For Machine Target"},
    {14, "Check Mainfall Sensor"},
    {15, "Check Cross Slope Sensor"},
    {16, "Check Bucket Tilt Sensor"},
    {17, "Level QYJ"},
    {18, "Level ZWJ and Check ZWJ Setup"},
    {20, "Check Left Sonic Tracer"},
    {21, "Check Right Sonic Tracer"},
    {22, "Check Right EM"},
    {23, "Check Left EM"},
    {24, "Direction Unknown"},
    {25, "Low Accuracy (Move)"},
    {29, "Off Design"},
    {32, "Right EM Out Of Range"},
    {33, "Left EM Out Of Range"},
    {36, "No Laser"},
    {37, "GPS-Laser Mismatch"},
    {41, "Right EM Not At Benched Height"},
    {45, "Check Centre Laser Receiver"},
    {46, "Check Centre EM"},
    {48, "Low Acc. (Not Zeroed)"},
    {49, "Check Boom Sensor"},
    {50, "Check VA Boom Sensor"},
    {51, "Check Stick Sensor"},
    {52, "Check Bucket Sensor"},
    {53, "Check Bucket Linkage and Arm Measurements"},
    {54, "Low Acc. (No Bucket)"},
    {55, "Check Machine Dimensions"},
    {56, "Bench Laser"},
    {57, "Bench QYJ"},
    {58, "Bench ZWJ"},
    {59, "Adjust Bolt Hole"},
    {60, "No GPS Data (Left)"},
    {62, "No Laser (Tilt)"},
    {64, "Check Machine Type"},
    {65, "Check Blade Slope Sensor"},
    {66, "No QYJ Data"},
    {67, "No ZWJ Data"},
    {68, "Unknown Status"},
    {69, "Check Blade Pitch Sensor"},
    {70, "Check Blade On Ground Sensor"},
    {73, "Check QYJ Battery"},
    {74, "Check ZWJ Battery"},
    {75, "Bench Right Laser"},
    {76, "Check Guidance Method"},
    {77, "Bench Left Laser"},
    {78, "Left EM Not At Benched Height"},
    {79, "Centre EM Out Of Range"},
    {80, "Bench Centre Laser"},
    {81, "Centre EM Not At Benched Height"},
    {82, "No GPS Data (Centre)"},
    {83, "Check Rotation Sensor"},
    {85, "Check Pitch Sensor"},
    {86, "Check Cross Slope Sensor"},
    {87, "Left Sonic Tracer Out Of Range"},
    {88, "Bench Left Sonic Tracer"},
    {89, "Right Sonic Tracer Out Of Range"},
    {90, "Bench Right Sonic Tracer"},
    {91, "No Laser Transmitter Setup"},
    {92, "Laser Out Of Range"},
    {93, "Check Laser Receiver"},
    {97, "Start QYJ"},
    {98, "Start ZWJ"},
    {99, "Check Left Laser Receiver"},
    {100, "Check Right Laser Receiver"},
    {101, "No Centre Laser Strikes"},
    {102, "No Left Laser Strikes"},
    {103, "No Right Laser Strikes"},
    {104, "Laser Outside Bench Window"},
    {105, "Laser Offset Too Large"},
    {107, "Blade Slope Sensor is at Limit"},
    {108, "Mainfall Sensor is at Limit"},
    {109, "Cross Slope Sensor is at Limit"},
    {110, "Blade Pitch Sensor is at Limit"},
    {116, "Decoupling detected"},
    {117, "Check Compaction Sensor"},
    {118, "Left Laser Interference Error"},
    {119, "Center Laser Interference Error"},
    {120, "Right Laser Interference Error"},
    {121, "Left Laser Hardware Error"},
    {122, "Center Laser Hardware Error"},
    {123, "Right Laser Hardware Error"},
    {124, "Check Radio Channel"},
    {125, "Multiple QYJ Detected"},
    {126, "Check QYJ"},
    {127, "Check ZWJ"},
    {128, "Quick Searching For Target"},
    {129, "Full Searching For Target"},
    {130, "Perform Linked EM Calibration"},
    {131, "Rotate Machine"},
    {132, "Select Profile"},
    {134, "Bench Elevation"},
    {135, "Bench Rotation"},
    {136, "Unsupported Pelvar RTK Receiver"},
    {137, "Unsupported Pelvar RTK Config"},
    {138, "Check Cab Rotation Sensor"},
    {139, "Calibrate cab rotation sensor"},
};

}  // namespace

// The identifiers have gaps (18 is followed by 20), so the table is searched rather than
// subscripted. An unlisted identifier gives an empty text, never null.
const char* GetPositionMessageText(int messageId) {
  for (const MessageText& entry : kMessageTexts) {
    if (entry.nId == messageId) return entry.pszText;
  }
  return "";
}

const char* CMachinePositionStatus::GetHorizontalText(int horizontalClass) {
  static const char* const texts[] = {"No position", "Very low", "Low", "High"};
  // Classes count from 1, hence the subtraction: class 4 reads "High", while 0 and 5 read
  // "Unknown".
  return horizontalClass >= 1 && horizontalClass <= 4 ? texts[horizontalClass - 1] : "Unknown";
}

const char* CMachinePositionStatus::GetVerticalText(int verticalClass) {
  static const char* const texts[] = {"No position",     "Very low", "Low",
                                      "Good (benching)", "High",     "High (laser augmented )"};
  // This scale is longer than the horizontal one, so equal numbers differ in meaning: 4 is "High"
  // horizontally but "Good (benching)" here, and 6 needs laser augmentation.
  return verticalClass >= 1 && verticalClass <= 6 ? texts[verticalClass - 1] : "Unknown";
}

const char* CMachinePositionStatus::GetSensorName(int index) {
  if (index == ePosSensorPositioning) return GetPositionStatusFacts().m_bIsTotalStationMachine ? "QYJ" : "GPS";
  // The upper bound is inclusive, so ePosSensorCount itself must have an entry in the table too.
  return index >= 0 && index <= ePosSensorCount ? kSensorNames[index] : "Unknown";
}

const char* CMachinePositionStatus::GetCodeText(int code) {
  // A few codes read differently by machine: 31 names the other instrument for the ZWJ family, and
  // 40 (right) and 41 (left) speak of the centre when that side's mounting is at the centre.
  const CPositionStatusFacts& facts = GetPositionStatusFacts();
  if (code == 31 && facts.IsZWJFamily()) return "ZWJ Battery Low";
  if (code == 40 && facts.m_abMountedAtCentre[1]) return "No Centre Data";
  if (code == 41 && facts.m_abMountedAtCentre[0]) return "No Centre Data";
  return code >= 0 && code <= 62 ? kCodeTexts[code] : "Unknown";
}

int CMachinePositionStatus::GetSensorStatus(int index) const {
  // An index out of range reads as 0, the same as a sensor that is not used.
  return index >= 0 && index < ePosSensorCount ? m_anCodes[index] : 0;
}

// Stores the code as given and lowers the accuracy classes to what the code permits. The classes
// never rise here: a later OK replaces the code but leaves the earlier cap in place.
void CMachinePositionStatus::SetSensorStatus(int index, int code) {
  if (index < 0 || index >= ePosSensorCount) return;
  // The code has to be stored before the test below, because IsSensorInUse reads the codes through
  // AreLiftsExcused. A lift whose own failure makes the lifts excused therefore does not lower the
  // vertical class.
  m_anCodes[index] = code;
  // Laser augmentation goes on even when not in use, since its absence is what rules out vertical
  // class 6.
  if (index != ePosSensorLaserAugmentation && !IsSensorInUse(index)) return;
  // Takes the smaller of present class and cap: classes 4 and 5 with cap(3, 4) become 3 and 4, and
  // a later cap(3, 5) changes nothing.
  auto cap = [this](int horizontal, int vertical) {
    m_nHorizontal = std::min(m_nHorizontal, horizontal);
    m_nVertical = std::min(m_nVertical, vertical);
  };
  constexpr int kNone = 99;  // no cap on that class
  switch (index) {
    case ePosSensorRegistry:
      if (IsOneOf(code, {8, 10, 11})) cap(1, 1);
      if (code == 12) cap(3, 3);
      break;
    case ePosSensorPositioning:
      // With no positioning the horizontal class drops to "No position", yet the vertical class
      // may stay at "Good (benching)", as height can come from a bench.
      if (code == 0) cap(1, 4);
      if (IsOneOf(code, {3, 23, 24, 26, 27, 28, 30, 31, 32, 33, 34, 35, 37, 38, 41, 42, 43, 44})) cap(1, 1);
      // An unbenched instrument spoils height but not plan position, so the horizontal class is
      // left alone.
      if (code == 36) cap(kNone, 4);
      if (IsOneOf(code, {40, 45, 46})) cap(2, 4);
      if (IsOneOf(code, {47, 48})) cap(3, 4);
      break;
    case ePosSensorBladeSlope:
    case ePosSensorBladeRotation:
      if (code >= 3) cap(3, 3);
      break;
    case ePosSensorMachineOrientation:
      if (code == 13 || code == 14) cap(2, kNone);
      if (code == 15) cap(3, kNone);
      break;
    case ePosSensorLaserAugmentation:
      // Just OK and a rogue strike (22) keep class 6 reachable. Code 0 caps at 5 as well, so a
      // machine without augmentation reaches plain "High" at best.
      if (code != 1 && code != 22) cap(kNone, 5);
      break;
    case ePosSensorCentreOfRotation:
      if (code == 3) cap(2, 2);
      break;
    default:
      if ((index == ePosSensorBladePitch || index == ePosSensorMachinePitch ||
           (index >= ePosSensorBodyCrossSlope && index <= ePosSensorCabRotation)) &&
          code >= 3) {
        cap(3, 4);
      }
      // A failed lift costs height alone. Vertical class 3 also makes IsBenchAccuracy false, which
      // asks for more than 3.
      if (index >= ePosSensorLeftLaser && index <= ePosSensorRightEM && code >= 3) cap(kNone, 3);
      break;
  }
}

// Merges reports from several steps of a cycle so that the lowest-numbered fault wins: after 44, a
// report of 40 replaces it, and a following 1 or 47 is ignored. The classes keep the caps of
// replaced faults: with positioning in use, 40 and then 36 stores 36, but the horizontal class
// stays at 2 or below.
void CMachinePositionStatus::ReportSensorStatus(int index, int code) {
  const int stored = GetSensorStatus(index);
  // A fault stays until a smaller fault is reported: a later "OK" (or "Not Used") from another
  // step of the same cycle must not clear it.
  if (stored >= 2 && (code < 2 || code >= stored)) return;
  SetSensorStatus(index, code);
}

// Says whether a sensor matters for the present machine and settings. Several answers build on
// those of other sensors; the chains end at positioning and cab rotation, which read facts alone,
// and a new rule must not close a loop.
bool CMachinePositionStatus::IsSensorInUse(int index) const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  switch (index) {
    case ePosSensorRegistry: return true;
    case ePosSensorPositioning: return f.m_bHas3DPositioning && (f.Is3DMethod() || f.m_bModelSetting);
    case ePosSensorBladeSlope:
      return f.m_bUsesBladeCrossSlopeSensor && (f.SideUsesCrossSlope() || IsSensorInUse(ePosSensorPositioning));
    case ePosSensorBladePitch: return f.m_bUsesBladePitchSensor && IsSensorInUse(ePosSensorPositioning);
    case ePosSensorMachinePitch: return f.m_bUsesMainfallSensor || IsSensorInUse(ePosSensorPositioning);
    case ePosSensorBladeRotation:
      return f.m_bUsesBladeRotationSensor || (f.m_bHasTwoGNSSReceivers && IsSensorInUse(ePosSensorMachineOrientation));
    case ePosSensorMachineOrientation:
      return IsSensorInUse(ePosSensorPositioning) || IsSensorInUse(ePosSensorCabRotation);
    case ePosSensorBladeOnGround:
      return IsSensorInUse(ePosSensorMachinePitch) && f.m_bIs3DSystem && f.m_bHasBladeOnGroundSensor;
    case ePosSensorLeftLaser:
    case ePosSensorRightLaser:
      // The difference of the indices is the side (0 left, 1 right), which relies on left and
      // right having neighbouring index values.
      return !AreLiftsExcused() && f.m_anSource[index - ePosSensorLeftLaser] == eGuidanceSourceLaser;
    case ePosSensorLeftSonic:
    case ePosSensorRightSonic:
      return !AreLiftsExcused() && f.m_anSource[index - ePosSensorLeftSonic] == eGuidanceSourceSonic;
    case ePosSensorLeftEM:
    case ePosSensorRightEM: {
      const int side = index - ePosSensorLeftEM;
      // An electric mast carries either a laser receiver or, with positioning in use, the antenna,
      // so either makes its height matter.
      return !AreLiftsExcused() && f.m_abElectricMast[side] &&
             (f.m_anSource[side] == eGuidanceSourceLaser || IsSensorInUse(ePosSensorPositioning));
    }
    case ePosSensorLaserAugmentation: return f.m_bLaserAugmentationSelected && IsSensorInUse(ePosSensorPositioning);
    case ePosSensorBodyCrossSlope: return f.m_bIsExcavator && IsOneOf(f.m_nExcavatorBodySensor, {0, 2, 3});
    case ePosSensorBodyPitch: return f.m_bIsExcavator && f.m_nExcavatorBodySensor != 4;
    case ePosSensorBoom:
    case ePosSensorVABoom:
    case ePosSensorStick:
    case ePosSensorBucket:
    case ePosSensorBucketTilt: return f.m_bIsExcavator;
    case ePosSensorCabRotation: return f.m_bFullRotationGuidance;
    case ePosSensorCompaction: return f.m_bHasCompactionSensor;
    case ePosSensorCentreOfRotation: return f.m_bHasCentreOfRotationOption;
    case ePosSensorTarget: return f.IsZWJFamily();
    default: return false;
  }
}

// Tells whether two cycles have the same status. The facts are not part of the comparison, so
// equal objects stand for equal codes and classes, not for equal messages under changed facts.
bool CMachinePositionStatus::operator==(const CMachinePositionStatus& other) const {
  for (int i = 0; i < ePosSensorCount; ++i) {
    if (m_anCodes[i] == other.m_anCodes[i]) continue;
    // A rogue laser strike comes and goes from cycle to cycle; it is no change of status.
    if (i == ePosSensorLaserAugmentation && (m_anCodes[i] == 22 || other.m_anCodes[i] == 22)) continue;
    return false;
  }
  // Still compared after the rogue-strike exception: if a code other than 1 or 22 on the other
  // side brought its vertical class down from 6 to 5, the two count as different.
  return m_nHorizontal == other.m_nHorizontal && m_nVertical == other.m_nVertical && m_bFlag == other.m_bFlag;
}

// With guidance method 8 the lift sensors may be left out of account. One side is enough to excuse
// both: either it has no source, or it has failed and its controls flags permit it. This method
// reads the codes directly and must not call IsSensorInUse, which calls it for the lift sensors.
bool CMachinePositionStatus::AreLiftsExcused() const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  if (f.m_nGuidanceMethod != 8) return false;
  if (f.m_anSource[0] == eGuidanceSourceNone || f.m_anSource[1] == eGuidanceSourceNone) return true;
  if (f.m_bLiftExcuseRuledOut) return false;
  for (int side = 0; side < 2; ++side) {
    const int source = f.m_anSource[side];
    if (!IsLiftSource(source)) continue;
    const int liftCode = m_anCodes[source == eGuidanceSourceLaser ? kLaserIndex[side] : kSonicIndex[side]];
    // The mast code counts for a sonic side as well as for a laser side.
    const bool failed = liftCode > 2 || m_anCodes[kMastIndex[side]] > 2;
    const unsigned bit = kSideBit[side];
    // Both flag words must carry the side's bit. With the left laser at code 54 and bit 4 set in
    // words 0 and 2, the lifts are excused; with the bit in one word alone, the right side is
    // tried next.
    if (failed && (f.m_auControlsFlags[0] & bit) && (f.m_auControlsFlags[2] & bit)) return true;
  }
  return false;
}

// A wider excuse than AreLiftsExcused, for showing guidance: under method 8 it holds unless a side
// rules it out. A left laser at 54 with its bit clear in word 4 is excused here even when its bits
// in words 0 and 2 are clear.
bool CMachinePositionStatus::AreLiftsExcusedForGuidance() const {
  if (AreLiftsExcused()) return true;
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  if (f.m_nGuidanceMethod != 8) return false;
  for (int side = 0; side < 2; ++side) {
    if (IsLiftSource(f.m_anSource[side]) && (f.m_auControlsFlags[4] & kSideBit[side])) return false;
    // A missing bench is not excused by this second rule: code 59 on the receiver or 5 on the mast
    // keeps the lifts in account.
    if (f.m_anSource[side] == eGuidanceSourceLaser &&
        (m_anCodes[kLaserIndex[side]] == 59 || m_anCodes[kMastIndex[side]] == 5)) {
      return false;
    }
  }
  return true;
}

// The argument selects the sides by their bits: 4 tests the left, 1 the right, 5 both and 0 gives
// false. The mast is tested for a laser side but not for a sonic one, and a side with another
// source never counts as failed.
bool CMachinePositionStatus::IsLiftSideFailed(unsigned flags) const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  for (int side = 0; side < 2; ++side) {
    if (!(flags & kSideBit[side])) continue;
    if (f.m_anSource[side] == eGuidanceSourceSonic && m_anCodes[kSonicIndex[side]] >= 3) return true;
    if (f.m_anSource[side] == eGuidanceSourceLaser &&
        (m_anCodes[kLaserIndex[side]] > 2 || m_anCodes[kMastIndex[side]] > 2)) {
      return true;
    }
  }
  return false;
}

// Guidance is allowed when no sensor in use has a fault, apart from excused lifts and a decoupling
// report (62) from the compaction sensor. Code 2 passes, although its text is "Bad".
bool CMachinePositionStatus::AllowsGuidance() const {
  const bool liftsExcused = AreLiftsExcusedForGuidance();
  for (int i = 0; i < ePosSensorCount; ++i) {
    if (m_anCodes[i] <= 2) continue;
    if (liftsExcused && i >= ePosSensorLeftLaser && i <= ePosSensorRightEM) continue;
    if (i == ePosSensorCompaction && m_anCodes[i] == 62) continue;
    if (IsSensorInUse(i)) return false;
  }
  return true;
}

// Stricter than AllowsGuidance: it takes the narrower lift excuse and gives code 62 no exception.
// Whenever control is allowed, guidance is allowed too; keep that relation when changing either
// loop.
bool CMachinePositionStatus::AllowsControl() const {
  const bool liftsExcused = AreLiftsExcused();
  for (int i = 0; i < ePosSensorCount; ++i) {
    if (m_anCodes[i] <= 2) continue;
    if (liftsExcused && i >= ePosSensorLeftLaser && i <= ePosSensorRightEM) continue;
    if (IsSensorInUse(i)) return false;
  }
  return true;
}

bool CMachinePositionStatus::AllowsPositionUse() const {
  // A position can serve without guidance: vertical class 3 or better is enough, and so is message
  // 24, where the direction alone is unknown.
  return AllowsGuidance() || m_nVertical > 2 || GetStatusMessageId() == 24;
}

bool CMachinePositionStatus::AllowsHorizontalGuidance() const {
  if (IsHighAccuracy() || AllowsGuidance()) return true;
  if (m_nHorizontal <= 1) return false;
  for (int i = 0; i < ePosSensorCount; ++i) {
    // Pitch faults are tolerated because they chiefly affect height. This loop does not ask
    // IsSensorInUse, so a fault stored for an unused sensor also denies the fallback.
    if (i != ePosSensorBladePitch && i != ePosSensorMachinePitch && m_anCodes[i] > 2) return false;
  }
  return m_anCodes[ePosSensorBladePitch] > 2 || m_anCodes[ePosSensorMachinePitch] > 2;
}

// Continues through bucket and arm faults, such as 51 for the stick sensor. The decision rests on
// the single highest-ranked message, so an arm fault hidden behind a missing GNSS signal (message
// 2) does not qualify.
bool CMachinePositionStatus::AllowsSectionGuidance() const {
  if (AllowsGuidance()) return true;
  const int id = GetStatusMessageId();
  return id == 16 || (id >= 47 && id <= 54);
}

bool CMachinePositionStatus::AllowsSlopeGuidance() const {
  return GetPositionStatusFacts().Is3DMethod() ? IsPositioningHigh() : AllowsGuidance();
}

bool CMachinePositionStatus::IsPositioningHigh() const {
  const int code = m_anCodes[ePosSensorPositioning];
  // The class alone is not enough: code 36 leaves the horizontal class uncapped, and a code stored
  // while positioning is not in use lowers no class. The list catches both.
  return m_nHorizontal == 4 && !IsOneOf(code, {3,  23, 24, 26, 27, 28, 30, 31, 32, 33, 34, 35,
                                               36, 37, 38, 40, 41, 42, 43, 44, 45, 46, 47, 48});
}

// Asks for vertical class 4 or better. On a 2D excavator a pending sensor or detail message denies
// it first, whatever the class.
bool CMachinePositionStatus::IsBenchAccuracy() const {
  if (GetPositionStatusFacts().m_bIs2DExcavator &&
      (GetSensorProblemMessageId() != 0 || GetStatusDetailMessageId() != 0)) {
    return false;
  }
  return m_nVertical > 3;
}

// Picks one message by rank, the first match winning: configuration faults, missing sensors, the
// remaining setup faults, details, then missing bench steps. With the left laser silent and the
// bucket invalid in the registry (12), the operator sees 99 first and 54 once the laser answers.
int CMachinePositionStatus::GetStatusMessageId() const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  const int registry = m_anCodes[ePosSensorRegistry];
  if (registry == 8) return 64;
  if (registry == 10) return 55;
  if (registry == 11) return 59;
  // The helpers return 0 for "nothing to report", so the declaration in the condition passes on a
  // real identifier and otherwise falls through.
  if (const int problem = GetSensorProblemMessageId()) return problem;
  if (registry == 12) return 54;
  if (!f.m_bValidSourceCombination) return 76;
  if (const int detail = GetStatusDetailMessageId()) return detail;
  if (m_anCodes[ePosSensorBucket] == 51) return 53;
  // Bench steps are asked for after faults have been ruled out, and rotation comes before
  // elevation. Method 12 skips the rotation step but still needs the elevation bench.
  if (f.m_bIs2DExcavator && m_bFlag == 0) {
    if (f.m_nGuidanceMethod == 15) {
      if (f.m_bActiveProfileEmpty) return 132;
      if (f.m_bFullRotationGuidance && !f.m_bRotationBenchReference) return 135;
    } else if (f.m_nGuidanceMethod != 12 && f.m_bFullRotationGuidance && !f.m_bRotationBenchReference) {
      return 135;
    }
    if (!f.m_bElevationBenchSet) return 134;
  }
  // Code 22 is above 2, so AllowsGuidance would refuse it with augmentation in use; testing it
  // first keeps a passing rogue strike from changing the message.
  if (m_anCodes[ePosSensorLaserAugmentation] == 22 || AllowsGuidance()) return 1;
  // Reached by a fault in use that no rule names, for example blade pitch at code 4 with nothing
  // else wrong.
  return 68;
}

// Finds sensors that deliver nothing, mostly code 3, and returns the first one's message or 0. The
// left side is tested before the right, so with both lasers silent the left one is named until it
// is repaired.
int CMachinePositionStatus::GetSensorProblemMessageId() const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  const int* c = m_anCodes;
  // A total station with the same code falls through to the switch at the end, where the message
  // depends on the instrument family.
  if (c[ePosSensorPositioning] == 3 && f.IsGNSSMachine()) return 2;
  const int* source = f.m_anSource;
  if (source[0] == eGuidanceSourceLaser && c[ePosSensorLeftLaser] == 3) return f.m_abMountedAtCentre[0] ? 45 : 99;
  if (source[0] == eGuidanceSourceSonic && c[ePosSensorLeftSonic] == 3) return 20;
  // The mast matters under a laser receiver or a GNSS antenna. A centre mounting gives 46 for
  // either side, otherwise the left gives 23 and the right 22.
  if ((source[0] == eGuidanceSourceLaser || f.IsGNSSMachine()) && c[ePosSensorLeftEM] == 3 && f.m_abElectricMast[0]) {
    return f.m_abMountedAtCentre[0] ? 46 : 23;
  }
  if (source[1] == eGuidanceSourceLaser && c[ePosSensorRightLaser] == 3) return f.m_abMountedAtCentre[1] ? 45 : 100;
  if (source[1] == eGuidanceSourceSonic && c[ePosSensorRightSonic] == 3) return 21;
  if ((source[1] == eGuidanceSourceLaser || f.IsGNSSMachine()) && c[ePosSensorRightEM] == 3 && f.m_abElectricMast[1]) {
    return f.m_abMountedAtCentre[1] ? 46 : 22;
  }
  if ((f.SideUsesCrossSlope() || f.m_bUsesBladeCrossSlopeSensor) && c[ePosSensorBladeSlope] == 3) {
    return f.m_nBladeSlopeMessage;
  }
  if (c[ePosSensorBladePitch] == 3) return f.m_nBladePitchMessage;
  if (c[ePosSensorBladeOnGround] == 3) return f.m_nBladeOnGroundMessage;
  if (f.m_bIsExcavator) {
    // The body sensor setting decides which pitch code counts: settings 0 and 3 look at the body
    // pitch, others at the machine pitch. Either way the operator gets the same message, 85.
    const int body = f.m_nExcavatorBodySensor;
    if ((c[ePosSensorMachinePitch] == 3 && body != 0 && body != 3) ||
        (c[ePosSensorBodyPitch] == 3 && (body == 0 || body == 3))) {
      return 85;
    }
    if (c[ePosSensorBodyCrossSlope] == 3 && IsOneOf(body, {0, 2, 3})) return 86;
  } else {
    if (c[ePosSensorMachinePitch] == 3 || c[ePosSensorBodyPitch] == 3) return 14;
    if (c[ePosSensorBodyCrossSlope] == 3) return 15;
  }
  if (c[ePosSensorBladeRotation] > 2) return 83;
  if (c[ePosSensorLaserAugmentation] == 3) return 93;
  // The arm sensors signal failure with code 50, not 3. Code 49 (not zeroed) is left to
  // GetStatusDetailMessageId, so a dead sensor ranks above an unzeroed one.
  if (c[ePosSensorBoom] == 50) return 49;
  if (f.m_bHasVABoom && c[ePosSensorVABoom] == 50) return 50;
  if (c[ePosSensorStick] == 50) return 51;
  if (c[ePosSensorBucket] == 50) return 52;
  if (c[ePosSensorBucketTilt] == 50) return 16;
  if (c[ePosSensorCompaction] == 3) return 117;
  if (!f.m_bIsTotalStationMachine) return 0;
  if (f.IsZWJFamily() && c[ePosSensorTarget] > 2) return 9;
  // These three codes are answered here without asking whether positioning is in use; the detail
  // method repeats them under that condition.
  switch (c[ePosSensorPositioning]) {
    case 3: return ByFamily(f, 67, 66);
    case 23: return 10;
    case 24: return ByFamily(f, 12, 11);
    default: return 0;
  }
}

// Rules 6 and 7: the electric mast of a side.
int CMachinePositionStatus::DetailForMast(int side) const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  if (AreLiftsExcused() || !f.m_abElectricMast[side]) return 0;
  // Together with the line above this is the in-use rule for masts in IsSensorInUse, written per
  // side; the two have to change together.
  if (f.m_anSource[side] != eGuidanceSourceLaser && !IsSensorInUse(ePosSensorPositioning)) return 0;
  const bool centre = f.m_abMountedAtCentre[side];
  switch (m_anCodes[kMastIndex[side]]) {
    case 4: return centre ? 79 : (side == 0 ? 33 : 32);
    case 5:
      // The message names the side to bench for mast sensor type 5 unless the method is 10: left
      // 77, right 75, centre 80. Otherwise the general 56 is given.
      if (f.m_nMastSensorType == 5 && f.m_nGuidanceMethod != 10) return centre ? 80 : (side == 0 ? 77 : 75);
      return 56;
    case 6: return centre ? 81 : (side == 0 ? 78 : 41);
    case 7: return 130;
    default: return 0;
  }
}

// Rules 8 and 10: the laser receiver of a side.
int CMachinePositionStatus::DetailForLaser(int side) const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  // The same condition as for a laser in IsSensorInUse, so an excused or unselected receiver gives
  // no message.
  if (AreLiftsExcused() || f.m_anSource[side] != eGuidanceSourceLaser) return 0;
  const bool centre = f.m_abMountedAtCentre[side];
  switch (m_anCodes[kLaserIndex[side]]) {
    // The pattern for side messages: code 54 gives 101 at the centre, 102 on the left and 103 on
    // the right. Codes 55 and 60 have one message for any side.
    case 54: return centre ? 101 : (side == 0 ? 102 : 103);
    case 55: return 104;
    case 56: return centre ? 119 : (side == 0 ? 118 : 120);
    case 57: return centre ? 122 : (side == 0 ? 121 : 123);
    case 59:
      if (f.m_nMastSensorType == 5 && f.m_nGuidanceMethod != 10) return centre ? 80 : (side == 0 ? 77 : 75);
      return 56;
    case 60: return 105;
    default: return 0;
  }
}

// Names faults of sensors that do deliver data or cannot be used yet. The order of the tests is
// the rank of the messages: positioning, arm, lifts, slopes, laser augmentation, then compaction.
int CMachinePositionStatus::GetStatusDetailMessageId() const {
  const CPositionStatusFacts& f = GetPositionStatusFacts();
  const int* c = m_anCodes;
  const bool positioningUsed = IsSensorInUse(ePosSensorPositioning);
  if (positioningUsed) {
    switch (c[ePosSensorPositioning]) {
      case 3: return ByFamily(f, 67, 66);
      case 23: return 10;
      case 24: return ByFamily(f, 12, 11);
      case 26: return 124;
      case 27: return 125;
      case 28: return ByFamily(f, 127, 126);
      case 30: return ByFamily(f, 98, 97);
      case 31: return ByFamily(f, 74, 73);
      case 32: return f.m_bIsTotalStationMachine && f.m_nTotalStationFamily != 1 ? 18 : 17;
      case 33: return 13;
      case 34: return 128;
      case 35: return 129;
      case 37: return 136;
      case 38: return 137;
      // Code 40 is missing right data: 82 when that side is mounted at the centre, else 8.
      case 40: return f.m_abMountedAtCentre[1] ? 82 : 8;
      case 41:
        // Without a left mast mounting, missing left data is reported with the same message as
        // missing right data.
        if (!f.m_bHasLeftMastMounting) return 8;
        return f.m_abMountedAtCentre[0] ? 82 : 60;
      case 42: return 3;
      case 43: return 4;
      case 44: return 5;
      case 45:
      case 46: return 6;
      case 47:
      case 48: return 7;
      default: break;
    }
  }
  if (f.m_bHasCentreOfRotationOption && c[ePosSensorCentreOfRotation] > 2) return 131;
  // Code 36 is kept out of the switch above so that the centre-of-rotation message (131) ranks
  // ahead of the request to bench.
  if (positioningUsed && c[ePosSensorPositioning] == 36) return ByFamily(f, 58, 57);
  // An unzeroed VA boom counts just on machines that have one; the other three are tested
  // regardless.
  if (c[ePosSensorBoom] == 49 || (f.m_bHasVABoom && c[ePosSensorVABoom] == 49) || c[ePosSensorStick] == 49 ||
      c[ePosSensorBucket] == 49) {
    return 48;
  }
  if (f.m_bIsExcavator && c[ePosSensorBucketTilt] > 2) return 16;
  // Both masts come before either laser receiver, so a right mast fault hides a left laser fault.
  // Receivers and sonic tracers then go side by side, left first.
  if (const int id = DetailForMast(0)) return id;
  if (const int id = DetailForMast(1)) return id;
  if (const int id = DetailForLaser(0)) return id;
  if (!AreLiftsExcused() && f.m_anSource[0] == eGuidanceSourceSonic) {
    if (c[ePosSensorLeftSonic] == 58) return 87;
    if (c[ePosSensorLeftSonic] == 59) return 88;
  }
  if (const int id = DetailForLaser(1)) return id;
  if (!AreLiftsExcused() && f.m_anSource[1] == eGuidanceSourceSonic) {
    if (c[ePosSensorRightSonic] == 58) return 89;
    if (c[ePosSensorRightSonic] == 59) return 90;
  }
  if ((f.SideUsesCrossSlope() || (f.m_bUsesBladeCrossSlopeSensor && positioningUsed)) &&
      c[ePosSensorBladeSlope] == 61) {
    return 107;
  }
  if (f.m_bFullRotationGuidance) {
    if (c[ePosSensorCabRotation] == 3 || c[ePosSensorCabRotation] == 63) return 138;
    if (c[ePosSensorCabRotation] == 49) return 139;
  }
  const bool cabRotationUsed = IsSensorInUse(ePosSensorCabRotation);
  if (positioningUsed || cabRotationUsed) {
    const int orientation = c[ePosSensorMachineOrientation];
    // With cab rotation in use, an unknown direction points to its sensor (138). Otherwise it
    // gives 24, the message that AllowsPositionUse accepts.
    if (orientation == 13) return cabRotationUsed ? 138 : 24;
    if (orientation == 14 || orientation == 15) return 25;
  }
  struct SlopeRule {
    int nIndex;
    int nAtLimit;
    bool bNotEnoughMovement;
  };
  // The row order is the rank among slope sensors. The flag limits message 25 to rows that can ask
  // for more movement: code 53 on the blade pitch gives nothing here. A body pitch at its limit
  // (61) gives 108, the same as the machine pitch.
  const SlopeRule slopeRules[] = {{ePosSensorMachinePitch, 108, true},
                                  {ePosSensorBodyCrossSlope, 109, true},
                                  {ePosSensorBodyPitch, 108, true},
                                  {ePosSensorBladePitch, 110, false}};
  for (const SlopeRule& rule : slopeRules) {
    if (!IsSensorInUse(rule.nIndex)) continue;
    const int code = c[rule.nIndex];
    if (code == 52) return 29;
    if (code == 53 && rule.bNotEnoughMovement) return 25;
    if (code == 61) return rule.nAtLimit;
  }
  if (IsSensorInUse(ePosSensorLaserAugmentation)) {
    // Code 22 has no case, so a rogue strike raises no detail message.
    switch (c[ePosSensorLaserAugmentation]) {
      case 16: return 36;
      case 17: return 91;
      case 18: return 56;
      case 19: return 92;
      case 20: return 37;
      case 21: return 62;
      default: break;
    }
  }
  // Tested last because decoupling does not stop guidance; the operator still sees 116 when
  // nothing more serious is pending.
  if (IsSensorInUse(ePosSensorCompaction) && c[ePosSensorCompaction] == 62) return 116;
  return 0;
}

std::string CMachinePositionStatus::GetStatusText() const { return GetPositionMessageText(GetStatusMessageId()); }

std::string CMachinePositionStatus::FormatComponents() const {
  // Three characters per sensor (two digits and a space) plus the terminator. A wider field needs
  // a larger factor here, since the loop writes without a bounds check.
  char codes[ePosSensorCount * 3 + 1];
  char* out = codes;
  for (int code : m_anCodes) {
    // Keeps each field at two digits: 7 is written as "07", a negative code as "00", and hundreds
    // are cut off.
    const int value = code < 0 ? 0 : code % 100;
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    *out++ = ' ';
  }
  *out = '\0';
  std::string text;
  AssignFormattedString(&text, "%d:%d (%s)", m_nHorizontal, m_nVertical, codes);
  return text;
}

// Hands the report to the callback line by line. The same string is reused for each line, so a
// callback that keeps the text must copy it. An empty callback throws std::bad_function_call.
void CMachinePositionStatus::WriteReport(const std::function<void(const std::string&)>& writeLine) const {
  std::string line;
  AssignFormattedString(&line, "Machine Position Status = %s", GetStatusText().c_str());
  writeLine(line);
  AssignFormattedString(&line, "Horizontal Accuracy = %s", GetHorizontalText(m_nHorizontal));
  writeLine(line);
  AssignFormattedString(&line, "Vertical Accuracy = %s", GetVerticalText(m_nVertical));
  writeLine(line);
  for (int i = 0; i < ePosSensorCount; ++i) {
    // Sensors at code 0 are left out, which keeps the report to those that have reported
    // something.
    if (m_anCodes[i] == 0) continue;
    AssignFormattedString(&line, "%s = %s", GetSensorName(i), GetCodeText(m_anCodes[i]));
    writeLine(line);
  }
}

// Writes the line unconditionally; deciding that the status has changed is up to the caller.
// Qualities are added when the position carries GNSS details.
void CMachinePositionStatus::LogChange(const CPositionGNSSDetails& position) const {
  std::string text = "Mch Pos Status changed to " + GetStatusText();
  if (position.m_bGNSSDetailsPresent) {
    std::string part;
    // The marker is tested first, because %.3f would print 1e308 with hundreds of digits.
    if (position.m_dHorizontalQuality == kNoValue) {
      text += " Horz quality unknown. ";
    } else {
      AssignFormattedString(&part, " Horz quality %.3f. ", position.m_dHorizontalQuality);
      text += part;
    }
    if (position.m_dVerticalQuality == kNoValue) {
      text += "Vert quality unknown. ";
    } else {
      AssignFormattedString(&part, "Vert quality %.3f.", position.m_dVerticalQuality);
      text += part;
    }
  }
  // Limits the trace text to 255 characters; the end, with the vertical quality, is lost first.
  if (text.size() > 255) text.resize(255);
  // Passed as an argument to "%s", so a percent sign in the text is not taken for a format
  // specifier.
  WriteTraceIfEnabled(StatusTrace(eTraceInfo), "%s", text.c_str());
}
