// The soft-key adjustments of the vertical guidance settings and the changes of guidance sources.

#include <cmath>

#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePosition.h"

namespace {

// Other directions count as down in both adjustments below.
constexpr int kUp = 24;
constexpr int kRightSide = 1;
// The side constants are bits of the `sides` mask: 4 selects the left, 1 the right and 5 both.
constexpr int kLeftSide = 4;
// In radians; the roll must exceed it before the cross slope target is reversed.
constexpr double kHalfDegree = 0.0087266462599715;

const CVerticalGuidanceKeys& Keys() { return GetVerticalGuidanceKeys(); }

// Adds (up) or subtracts the increment, held to the key's limit on that side.
void AdjustOffsetKey(const store::CKeyID<double>& key, bool up, double increment, LONG revision,
                     store::CChangeSet* changeSet) {
  const double current = key.GetValue(revision);
  // kNoValue is a marker, not a quantity, so no arithmetic is done on it and the key stays as it
  // was.
  if (current == kNoValue || increment == kNoValue) return;
  const store::CKeyAttributes limits = key.GetAttributes();
  double value = up ? current + increment : current - increment;
  // The limit is applied just in the direction of travel. With a maximum of 10, stepping up from
  // 9.5 by 1 gives 10, but a stored 12 steps down to 11 instead of jumping to 10. A kNoValue limit
  // means no limit.
  if (up && limits.max != kNoValue && value > limits.max) value = limits.max;
  if (!up && limits.min != kNoValue && value < limits.min) value = limits.min;
  key.SetValue(value, changeSet);
}

}  // namespace

void CVerticalGuidanceSettings::AdjustVerticalOffsets(int direction, int sides, store::CChangeSet* changeSet) const {
  // Without a set of the caller's the writes still go in one commit.
  store::CChangeSet local;
  if (!changeSet) changeSet = &local;
  // Sensor types, method and increment come from this one view, so they stay fixed for the offset
  // steps while the offsets themselves are read at the set's current revision.
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  const CVerticalGuidanceKeys& k = Keys();
  const bool up = direction == kUp;
  // In the linked method, selecting one side moves both: 4 becomes 5. A mask with neither side
  // stays empty.
  if (now.GetVerticalGuidanceMethod() == eVGMLiftLiftLinked && (sides & (kLeftSide | kRightSide)) != 0)
    sides = kLeftSide | kRightSide;
  const int left = now.GetLeftSensorType();
  const int right = now.GetRightSensorType();
  const double increment = now.GetVerticalOffsetIncrement();
  const bool leftSelected = (sides & kLeftSide) != 0;
  const bool rightSelected = (sides & kRightSide) != 0;
  // The reads follow the writes of this set (its temporary revision once it holds one).
  auto revision = [&] { return ReadRevision(changeSet); };

  // Both sides share this one key, so a single call serves them. Separate calls would move it by
  // twice the increment when both sides use 3D.
  if ((leftSelected && left == eGuidanceSource3D) || (rightSelected && right == eGuidanceSource3D))
    AdjustOffsetKey(k.VerticalOffsetEntry, up, increment, revision(), changeSet);
  // Laser and sonic offsets have a key per side, so with both sides selected each side takes its
  // own step.
  if (leftSelected && left == eGuidanceSourceLaser)
    AdjustOffsetKey(k.LeftLaserLiftVerticalOffset, up, increment, revision(), changeSet);
  if (leftSelected && left == eGuidanceSourceSonic)
    AdjustOffsetKey(k.LeftSonicLiftVerticalOffset, up, increment, revision(), changeSet);
  if (rightSelected && right == eGuidanceSourceLaser)
    AdjustOffsetKey(k.RightLaserLiftVerticalOffset, up, increment, revision(), changeSet);
  if (rightSelected && right == eGuidanceSourceSonic)
    AdjustOffsetKey(k.RightSonicLiftVerticalOffset, up, increment, revision(), changeSet);
  // Gets the mask after any widening for the linked method and returns without a write unless a
  // selected side is guided by cross slope.
  AdjustTargetCrossSlope(direction, sides, changeSet);
}

void CVerticalGuidanceSettings::AdjustTargetCrossSlope(int direction, int sides, store::CChangeSet* changeSet) const {
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  const int left = now.GetLeftSensorType();
  const int right = now.GetRightSensorType();
  // The side that was selected must itself be the cross slope side; pressing the key of the other
  // side changes nothing here.
  const bool acts = ((sides & kRightSide) != 0 && right == eGuidanceSourceCrossSlope) ||
                    ((sides & kLeftSide) != 0 && left == eGuidanceSourceCrossSlope);
  if (!acts) return;
  const CVerticalGuidanceKeys& k = Keys();
  const bool dozer = GetVerticalGuidanceMachine()->IsDozerStyleMachine();
  // The increments are kept as angles, but the step is taken in slope ratio: a target of ratio
  // 0.02 and a step of 0.01 give 0.03, which atan turns back into an angle.
  double step = std::tan(
      (dozer ? k.TargetCrossSlopeAdjustmentDozer : k.TargetCrossSlopeAdjustmentGrader).GetValue(now.GetRevision()));
  // With cross slope on the left the sense is reversed, so up takes a ratio of 0.02 to 0.01
  // instead of 0.03.
  if (left == eGuidanceSourceCrossSlope) step = -step;
  const double effective = now.GetEffectiveTargetCrossSlope();
  if (effective == kNoValue) return;
  const double ratio = direction == kUp ? std::tan(effective) + step : std::tan(effective) - step;
  // A result too close to vertical drops the step and leaves the target as it was, instead of
  // holding it at the limit.
  if (std::fabs(ratio) < 9999.99) SetTargetCrossSlope(std::atan(ratio), changeSet);
}

void CVerticalGuidanceSettings::AutoReverseTargetCrossSlope(const CMachinePosition* position,
                                                            store::CChangeSet* changeSet) const {
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  // The null test must precede the read of BladeRoll.
  if (!now.IsAutoReverseCrossSlopeEnabled() || !position || position->BladeRoll == kNoValue) return;
  const double effective = now.GetEffectiveTargetCrossSlope();
  const double roll = position->BladeRoll;
  // The sign flips when the blade rolls more than half a degree to the same sign as the target.
  // With a target of 0.02, a roll of 0.01 rad gives -0.02, while 0.005 lies inside the dead band
  // and changes nothing.
  if ((effective > 0 && roll > kHalfDegree) || (effective < 0 && roll < -kHalfDegree))
    SetTargetCrossSlope(-effective, changeSet);
}

namespace {

using CSources = std::pair<int, int>;

// One step of the Lift + Cross Slope cycle without a mast:
// (3, 1) -> (4, 1) -> (0, 1) -> (1, 3) -> (1, 4) -> (1, 0) -> (3, 1).
CSources NextLiftCrossSlope(CSources s) {
  auto& [l, r] = s;
  if (l == eGuidanceSourceLaser) return {eGuidanceSourceSonic, r};
  if (l == eGuidanceSourceSonic) return {eGuidanceSourceNone, r};
  if (l == eGuidanceSourceNone) return {eGuidanceSourceCrossSlope, eGuidanceSourceLaser};
  // By now the left is taken to be cross slope, and the right source decides the step.
  if (r == eGuidanceSourceLaser) return {l, eGuidanceSourceSonic};
  if (r == eGuidanceSourceSonic) return {l, eGuidanceSourceNone};
  // Also brings pairs that are off the cycle back onto it.
  return {eGuidanceSourceLaser, eGuidanceSourceCrossSlope};
}

// (3, 3) -> (4, 3) -> (3, 4) -> (4, 4) -> (3, 3); a pair off the cycle goes to (3, 3).
CSources NextLiftLift(CSources s) {
  const auto [l, r] = s;
  if (l == eGuidanceSourceLaser && r == eGuidanceSourceLaser) return {eGuidanceSourceSonic, eGuidanceSourceLaser};
  if (l == eGuidanceSourceSonic && r == eGuidanceSourceLaser) return {eGuidanceSourceLaser, eGuidanceSourceSonic};
  if (l == eGuidanceSourceLaser && r == eGuidanceSourceSonic) return {eGuidanceSourceSonic, eGuidanceSourceSonic};
  return {eGuidanceSourceLaser, eGuidanceSourceLaser};
}

// l 3 -> 4; else l 4 -> (0, 3); else r 3 -> 4; else r 4 -> (3, 0).
CSources NextLift(CSources s) {
  const auto [l, r] = s;
  if (l == eGuidanceSourceLaser) return {eGuidanceSourceSonic, r};
  if (l == eGuidanceSourceSonic) return {eGuidanceSourceNone, eGuidanceSourceLaser};
  // The right source moves only when the left is neither laser nor sonic.
  if (r == eGuidanceSourceLaser) return {l, eGuidanceSourceSonic};
  if (r == eGuidanceSourceSonic) return {eGuidanceSourceLaser, eGuidanceSourceNone};
  // A pair such as (0, 0) has no successor, so further steps try the same pair again.
  return s;
}

}  // namespace

void CVerticalGuidanceSettings::CycleGuidanceSources(store::CChangeSet* changeSet) const {
  // Without a set of the caller's the writes still go in one commit.
  store::CChangeSet local;
  if (!changeSet) changeSet = &local;
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  // Kept unchanged to tell later whether the cross slope has left or reached the left side.
  const CSources before{now.GetLeftSensorType(), now.GetRightSensorType()};
  CSources s = before;
  // Advances `s` itself. The step counts, 6 and 4, are the lengths of the cycles, so a start on
  // the cycle gets back to its own pair when nothing else is available, and the sources then stay
  // as they were.
  auto stepUntilAvailable = [&](CSources (*next)(CSources), int steps) {
    for (int i = 0; i < steps; ++i) {
      s = next(s);
      if (AreSourcesAvailable(s.first, s.second)) return true;
    }
    return false;
  };
  switch (now.GetVerticalGuidanceMethod()) {
    case eVGMCrossSlope: std::swap(s.first, s.second); break;
    case eVGMLiftCrossSlope:
      if (machine->HasMast()) {
        // With a mast the blade focus fixes the cross slope side, left when it is not 0, and no
        // availability is asked. The opposite side gets sonic or none depending on the machine's
        // sensor.
        if (machine->GetBladeFocus() != 0)
          s = {eGuidanceSourceCrossSlope,
               machine->UsesKV835CrossSlopeSensor() ? eGuidanceSourceSonic : eGuidanceSourceNone};
        else
          s = {machine->UsesKV83PitchSensor() ? eGuidanceSourceSonic : eGuidanceSourceNone, eGuidanceSourceCrossSlope};
      } else {
        stepUntilAvailable(NextLiftCrossSlope, 6);
      }
      break;
    case eVGMLiftLiftIndependent: stepUntilAvailable(NextLiftLift, 4); break;
    case eVGMLift:
      // When no pair is available, a sonic source still changes sides: (4, 0) becomes (0, 4). The
      // `else` keeps the second test from swapping it straight back.
      if (!stepUntilAvailable(NextLift, 4)) {
        if (s.first == eGuidanceSourceSonic)
          s = {eGuidanceSourceNone, eGuidanceSourceSonic};
        else if (s.second == eGuidanceSourceSonic)
          s = {eGuidanceSourceSonic, eGuidanceSourceNone};
      }
      break;
    default:
      if (s.first != s.second) std::swap(s.first, s.second);
      break;
  }
  SetLeftSensorType(s.first, changeSet);
  SetRightSensorType(s.second, changeSet);
  const bool slopeBefore = before.first == eGuidanceSourceCrossSlope || before.second == eGuidanceSourceCrossSlope;
  // True when the left side gains or loses cross slope: (0, 1) to (1, 3) reverses the target, (1,
  // 3) to (1, 4) does not.
  if (slopeBefore && (before.first == eGuidanceSourceCrossSlope) != (s.first == eGuidanceSourceCrossSlope)) {
    // `now` predates the sensor writes above, so the target is read through a new view of the set.
    const CVerticalGuidanceSettings pending(ReadRevision(changeSet));
    SetTargetCrossSlope(-pending.GetTargetCrossSlope(), changeSet);
    const std::shared_ptr<const CMachinePosition> latest =
        GetVerticalGuidanceLatestValues()->GetLatestMachinePosition();
    // Runs after the sign change, so the roll is compared with the reversed target. A null
    // position makes it do nothing.
    AutoReverseTargetCrossSlope(latest.get(), changeSet);
  }
}

bool CVerticalGuidanceSettings::SwapGuidanceSources(store::CChangeSet* changeSet) const {
  // Without a set of the caller's the writes still go in one commit.
  store::CChangeSet local;
  if (!changeSet) changeSet = &local;
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  const int left = now.GetLeftSensorType();
  const int right = now.GetRightSensorType();
  // Asks about the swapped pair before anything is written, so a refusal leaves the sources alone.
  if (!AreSourcesAvailable(right, left)) return false;
  // Both values were read beforehand, so this write cannot affect the next. The cross slope target
  // keeps its sign here, unlike in CycleGuidanceSources.
  SetLeftSensorType(right, changeSet);
  SetRightSensorType(left, changeSet);
  return true;
}
