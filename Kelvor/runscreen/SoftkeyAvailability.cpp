/*
 * Works out the soft keys of the six panel positions in two steps: the rules turn a snapshot of
 * facts and state into an ordered list of show and remove outcomes, and that list is then replayed
 * onto the previous panel. Neither step keeps anything between calls; the old panel is passed in
 * and the new one returned. Several roles share a position, so the order of the rule calls is part
 * of the logic. The remaining functions read the same facts to give the positioning key's caption,
 * an option's colour state and the focus decision.
 */
#include "Kelvor/runscreen/SoftkeyAvailability.h"

#include "settings/schema/MachineCodes.h"

namespace {

bool IsCompactor(int type) { return IsCompactorFamilyType(type); }
bool IsExcavator(int type) { return IsExcavatorFamilyType(type); }
bool IsExcavatorMethod(int method) { return method >= 12 && method <= 15; }
bool Is3DMethod(int method) { return method >= 0 && method <= 6; }
bool IsLaserOrSonic(int source) { return source == 3 || source == 4; }
// True for sources 1 and 0 in either order. Sources 1 and 1 give false, so cross slope on both
// sides does not by itself rule out the offset key.
bool OneSideCrossSlopeOnly(const SSoftkeyFacts& f) {
  return (f.m_nLeftSource == 1 && f.m_nRightSource == 0) || (f.m_nLeftSource == 0 && f.m_nRightSource == 1);
}
bool MastPositioning(const SSoftkeyFacts& f) { return Is3DMastSensorType(f.m_nMastSensorType); }
// Auto-reverse cross slope off with one side on the cross-slope sensor.
bool FixedCrossSlopeSide(const SSoftkeyFacts& f) {
  return f.m_bAutoReverseCrossSlopeOff && (f.m_nLeftSource == 1 || f.m_nRightSource == 1);
}

// Indexed by the numeric value of ESoftkeySlot, so the entries must keep the enum's order. A role
// added to the enum without an entry here would still compile: the last element would become 0,
// the blade's position.
const int kPositions[kSoftkeySlotCount] = {
    0,  // blade
    1,  // direction
    2,  // horizontal offset
    3,  // vertical offset
    5,  // positioning
    0,  // sensors
    1,  // toggle
    4,  // laser
    4,  // log data
    2,  // proofing
    3,  // reset map
    0,  // excavator laser
    2,  // depth
    3,  // slope
    3,  // dual slope
    2,  // profile
    3,  // flip profile
    1,  // origin
    5,  // bench
    4,  // bench rotation
    1,  // touch point
    1,  // sideshift autos
    4,  // record point
    4,  // mapping
    3,  // plane slope
    3,  // elevation offset
    2,  // target slope
    4,  // bench left
    5,  // bench right
    1,  // lift elevation offset
    4,  // design
};

}  // namespace

int GetSoftkeyPosition(ESoftkeySlot slot) { return kPositions[static_cast<int>(slot)]; }

std::vector<SSoftkeyRuleResult> EvaluateSoftkeyRules(const SSoftkeyFacts& f, const SSoftkeyState& s) {
  std::vector<SSoftkeyRuleResult> out;
  out.reserve(36);
  // Failed conditions are recorded as well, so that a key left over from an earlier evaluation
  // comes off the panel.
  auto rule = [&out](ESoftkeySlot slot, bool show) {
    out.push_back({slot, show ? ESoftkeyRuleAction::eShow : ESoftkeyRuleAction::eRemove});
  };
  using S = ESoftkeySlot;
  const int type = f.m_nMachineType;
  const int method = f.m_nMethod;
  const bool excavatorMethod = IsExcavatorMethod(method);
  const bool compactorIC = f.m_bCompactorWithIntelligentCompaction;
  const bool model = f.m_nModel != 0;
  const int mode = f.m_nTerrainRecordingMode;
  // Only method 15 waits for a loaded profile; the other methods pass this test without one.
  const bool profileOrNot15 = method != 15 || s.m_bProfileLoaded;

  // The design key, on a 3D system: evaluated first, so that every other key of its position
  // (laser, the recording keys, the bench keys) takes the place when it applies.
  rule(S::eDesign, f.m_bIs3DSystemType);
  // 1. Vertical or elevation offset.
  const bool offset = f.Option(96) && !OneSideCrossSlopeOnly(f) && f.m_bOffsetAllowed &&
                      (!Is3DMethod(method) || model) && !compactorIC && !excavatorMethod;
  // Both keys use position 3, so the one that does not belong to the system type is taken off
  // before the other is judged.
  if (f.m_bIs3DSystemType) {
    rule(S::eElevationOffset, false);
    rule(S::eVerticalOffset, offset);
  } else {
    rule(S::eVerticalOffset, false);
    rule(S::eElevationOffset, offset);
  }
  // 2. Horizontal offset.
  rule(S::eHorizontalOffset, model && MastPositioning(f) && f.Option(95) && !compactorIC);
  // 3. Positioning.
  if (s.m_bPositioningKeyExists) {
    const int mast = f.m_nMastSensorType;
    // Each mast sensor type has its own option: type 2, for example, needs option 139 and a
    // machine that is not a compactor. A fitted electric mast shows the key whatever the options
    // say.
    rule(S::ePositioning, (mast == 3 && f.Option(119)) || ((mast == 4 || mast == 5) && f.Option(140)) ||
                              ((mast == 1 || mast == 2) && f.Option(139) && !IsCompactor(type)) ||
                              f.m_bElectricMastFitted);
  }
  // 4. Blade: left as it is on the 2D excavator screen.
  if (!f.m_bHas2DExcavatorRunScreen)
    rule(S::eBlade, (MastPositioning(f) && f.m_nMastMountingLocation != 4 && f.Option(92)) || excavatorMethod ||
                        type == eKWOBLTTT);
  // 5 to 9. Recording keys.
  rule(S::eProofing, f.Option(154) && IsCompactor(type) && model && (mode == 6 || mode == 7));
  // Log data, record point and mapping need different recording modes, so at most one of them is
  // shown: mode 8 gives record point, 6 or 7 mapping, and any other nonzero mode log data.
  const bool logData =
      f.m_bQJ655MastConfigured && f.Option(113) && mode != 0 && mode != 6 && mode != 7 && mode != 8 && model;
  rule(S::eLogData, logData);
  const bool recordPoint = f.m_bQJ655MastConfigured && f.Option(210) && mode == 8 && model;
  rule(S::eRecordPoint, recordPoint);
  rule(S::eMapping, f.m_bQJ655MastConfigured && f.Option(113) && (mode == 6 || mode == 7) && model);
  // This rule runs after the recording keys on the same position 4; without the two exclusions the
  // laser key would displace log data or record point.
  rule(S::eLaser,
       !logData && !recordPoint && IsLaserAugmentedSystemType(f.m_nSystemType) && f.Option(174) && Is3DMethod(method));
  // 10 to 13.
  rule(S::eToggle, f.m_bAutoReverseCrossSlopeOff && (f.m_nLeftSource == 1 || f.m_nRightSource == 1));
  rule(S::eSensors, (IsDozerFamilyType(type) || type == eGrader) &&
                        (f.m_nMastSensorType == eNoMastSensor || Is2DMastSensorType(f.m_nMastSensorType)));
  // Kept in a variable because the direction rule, also on position 1, must give way to it. The
  // toggle key needs the very condition that is excluded here, so those two are not shown
  // together.
  const bool sideshiftAutos =
      f.m_bSideshiftValveCapability && (f.m_anAutoControls[0] & 4) != 0 && !FixedCrossSlopeSide(f);
  rule(S::eDirection, !compactorIC && !IsExcavator(type) && f.m_nMastSensorType != eDualGNSS && f.m_bIs3DSystemType &&
                          !sideshiftAutos && s.m_bDirectionKeyShown && f.Option(93));
  rule(S::eResetMap, IsCompactor(type) && model && (mode == 1 || mode == 6 || mode == 7) && f.Option(129));
  // 14 to 24: the excavator keys.
  rule(S::eExcavatorLaser, f.m_bExcavatorLaserCatcherEnabled && s.m_b2DExcavatorLaserMode);
  // Methods 12 to 14 put depth on position 2. On position 3, method 13 adds the slope and 14 the
  // dual slope, while 12 adds neither.
  rule(S::eDepth, method >= 12 && method <= 14);
  rule(S::eSlope, method == 13);
  rule(S::eDualSlope, method == 14);
  rule(S::eProfile, method == 15);
  rule(S::eFlipProfile, method == 15 && s.m_bProfileLoaded);
  rule(S::ePlaneSlope, method == 16);
  rule(S::eOrigin, method == 15 && s.m_bProfileLoaded);
  rule(S::eBench, excavatorMethod && profileOrNot15 && s.m_bPositionStatusGood);
  rule(S::eBenchRotation, excavatorMethod && f.m_bExcavatorRotationGuidanceFull && method != 12 && profileOrNot15 &&
                              s.m_bPositionStatusGood);
  rule(S::eTouchPoint,
       method >= 12 && method <= 14 && f.m_n2DBenchMode >= 1 && f.m_n2DBenchMode <= 3 && s.m_bPositionStatusGood);
  // 25 to 30.
  rule(S::eSideshiftAutos, sideshiftAutos);
  // Second verdict on this key, which overrides the one given with the offsets. Method 9 with
  // option 96 off: removed there, shown here. Method 7 on a 2D system: possibly shown there,
  // removed here.
  rule(S::eElevationOffset, method >= 8 && method <= 11);
  rule(S::eTargetSlope, method == 7 || method == 8);
  // The bench sides depend on the source alone, not on the method. As the last rules for positions
  // 4 and 5 they displace the design, recording, laser, positioning and bench keys.
  rule(S::eBenchLeft, IsLaserOrSonic(f.m_nLeftSource));
  rule(S::eBenchRight, IsLaserOrSonic(f.m_nRightSource));
  rule(S::eLiftElevationOffset, method == 10 && !FixedCrossSlopeSide(f));
  return out;
}

// The results must be in rule order. On position 4, design writes 30, laser then writes 7, and a
// later removal of bench left (27) finds 7 and changes nothing. Empty has to be -1 because 0 is
// the blade's key.
std::array<int, 6> ApplySoftkeyRules(const std::vector<SSoftkeyRuleResult>& results, std::array<int, 6> panel) {
  for (const SSoftkeyRuleResult& result : results) {
    const int position = GetSoftkeyPosition(result.m_slot);
    const int key = static_cast<int>(result.m_slot);
    if (result.m_action == ESoftkeyRuleAction::eShow)
      panel[position] = key;
    else if (panel[position] == key)
      panel[position] = -1;
  }
  return panel;
}

// The mast sensor is checked before the electric mast, so a GNSS machine that also has an electric
// mast gets 2829 and option 139. Each path writes through option, which must point to a valid int.
unsigned int GetPositioningCaptionId(const SSoftkeyFacts& f, int* option) {
  if (f.m_nMastSensorType == eTotalStation) {
    *option = 119;
    return f.m_nQYJType == 1 ? 20101 : 20068;
  }
  if (IsGNSSMastSensorType(f.m_nMastSensorType)) {
    *option = 139;
    return 2829;
  }
  if (f.m_bElectricMastFitted && !IsLaserOrSonic(f.m_nRightSource)) {
    *option = 140;
    return 5411;
  }
  *option = 0;
  return 0;
}

unsigned int GetOperatorOptionSoftkeyState(const SSoftkeyFacts& f, int option) {
  if (!f.m_bOptionRestriction) return 0;
  // The range check must come first, since bitset::test throws on an index outside the set. With
  // the restriction on, such an option counts as not selected and gives 255.
  return option >= 0 && option < 256 && f.m_selectedOptions.test(static_cast<size_t>(option)) ? 0 : 255;
}

bool DoesAutoStateChangeMoveFocus(const SSoftkeyFacts& f, bool testFlagSet) {
  if (!IsGraderFamilyType(f.m_nMachineType)) return false;
  if ((f.m_nLeftSource != 0) == (f.m_nRightSource != 0)) return false;  // exactly one side guided
  // A bitwise or: an addition would carry two set left bits (4 + 4) into a bit of its own.
  const unsigned int flags = f.m_anAutoControls[5] & (f.m_anAutoControls[4] | f.m_anAutoControls[3]);
  const bool method =
      f.m_nMethod == 7 || (f.m_nMethod == 11 && f.m_bBladeAngleCapability && f.m_bBladeRotationCapability);
  // Bit 4 is the left side and bit 1 the right. With left source 0, flags of 4 give true; flags of
  // 1 give false, because the automatic side is then the guided one.
  const bool unguidedSideAutomatic = ((flags & 4) && f.m_nLeftSource == 0) || ((flags & 1) && f.m_nRightSource == 0);
  return method && unguidedSideAutomatic && !testFlagSet;
}
