// The resets and memory selection of the vertical guidance settings.

#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"

namespace {

// Change code passed to PublishVerticalGuidanceChange when the dual slope memory has been stepped.
constexpr unsigned int kDualSlopeMemorySelected = 55;

const CVerticalGuidanceKeys& Keys() { return GetVerticalGuidanceKeys(); }

}  // namespace

// Works in two stages: the defaults are committed first, and only then is the method checked
// against the machine, so the check sees the default method and sources. With skipRevalidation the
// default method stays even if this machine cannot run it.
void CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(bool skipRevalidation) {
  const CVerticalGuidanceKeys& k = Keys();
  {
    store::CChangeSet set;
    // The keys are compared by index, which identifies a key whatever its value type.
    for (const store::CKeyIDBase& key : k.m_all) {
      // The excavator's catcher and cab rotation switches belong to the machine, not the display.
      if (key.GetIndex() == k.LaserCatcherEnabled.GetIndex() || key.GetIndex() == k.CabRotationEnabled.GetIndex())
        continue;
      key.SetToDefault(&set);
    }
    set.Commit();
  }
  if (skipRevalidation) return;
  store::CChangeSet set;
  // This object may be pinned to a revision from before the commit, so the check goes through a
  // new one.
  CVerticalGuidanceSettings().ResetVerticalGuidanceMethod(&set);
}

// Uses the same order as the display reset: commit the defaults, then check the method again.
void CVerticalGuidanceSettings::ResetWorkingSurfaceToDefaults() {
  const CVerticalGuidanceKeys& k = Keys();
  {
    store::CChangeSet set;
    // Only the keys that describe the working surface are listed. Method, sources, insets and
    // memories are left out on purpose of this reset, so looping over m_all here would wipe them.
    const store::CKeyIDBase* const surface[] = {
        &k.VerticalOffsetEntry, &k.VerticalOffsetAppliedTo, &k.VerticalLift,
        &k.PerpendicularLift,   &k.ReferenceSurfaceIDEntry, &k.LayeredLiftValue};
    for (const store::CKeyIDBase* key : surface) key->SetToDefault(&set);
    set.Commit();
  }
  store::CChangeSet set;
  CVerticalGuidanceSettings().ResetVerticalGuidanceMethod(&set);
}

void CVerticalGuidanceSettings::ResetVerticalGuidanceSettings() { ResetVerticalGuidanceDesignValues(); }

// Falls back to the centre method when the two insets together exceed the blade. On a 4.0 m blade,
// 2.5 m and 2.0 m give 4.5 m and trigger the change, while a sum of exactly 4.0 m is kept. Only
// the method is written; the stored insets stay as they are. Returns true only when the method was
// written.
bool CVerticalGuidanceSettings::ResetMethodIfInsetsTooWide(double bladeWidth, store::CChangeSet* changeSet) const {
  // Reads through the change set, so insets the caller has just written but not yet committed are
  // the ones tested.
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  if (!now.IsBlade3DPointMethod()) return false;
  double total = now.GetCrossSlopeFocusInset();
  // A missing inset counts as 0. Adding kNoValue itself would make the sum meaningless.
  if (total == kNoValue) total = 0;
  if (const double second = now.GetCrossSlopeNonFocusInset(); second != kNoValue) total += second;
  if (total <= bladeWidth) return false;
  SetVerticalGuidanceMethod(eVGM3DCentre, changeSet);
  return true;
}

// Steps to the next stored pair and wraps at the end: with three entries the index goes 0, 1, 2,
// 0. An empty list or an index outside the list leads back to 0. The change is published even when
// the index stays the same, as it does with a single entry.
void CVerticalGuidanceSettings::SelectNextDualSlopeMemory(store::CChangeSet* changeSet) const {
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  std::vector<std::pair<double, double>> values;
  now.GetDualSlopeMemories(&values);
  const int index = now.GetCurrentDualSlopeMemoryIndex() + 1;
  SetCurrentDualSlopeMemoryIndex(index >= 0 && static_cast<size_t>(index) < values.size() ? index : 0, changeSet);
  PublishVerticalGuidanceChange(kDualSlopeMemorySelected, 0);
}

// ---- Availability ----

bool CVerticalGuidanceSettings::IsVerticalGuidanceMethodOffered(int method) const {
  // The leading :: selects the free function. Without it the name would resolve to this member,
  // which would call itself without end.
  return ::IsVerticalGuidanceMethodOffered(method);
}

bool CVerticalGuidanceSettings::IsVerticalGuidanceMethodAvailable(int method, int left, int right) const {
  // The :: is needed here for the same reason.
  return ::IsVerticalGuidanceMethodAvailable(method, left, right);
}

// Tells whether the fitted hardware can supply this pair of sources. The sides are judged
// separately, with one exception that looks at both, and a source code not listed is refused. None
// is possible on either side, so a pair of two Nones passes.
bool CVerticalGuidanceSettings::AreSourcesAvailable(int left, int right) const {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  const CDeviceSet devices = machine->GetRequiredDevices();
  // Any slope sensor counts here, whereas ResetVerticalGuidanceMethod picks a slope method only
  // for the blade's own sensor.
  const bool slopeSensor = machine->IsUsingBladeCrossSlopeSensor() || machine->HasOtherSlopeSensor();
  const bool mast = machine->HasMast();
  bool leftPossible = false;
  switch (left) {
    case eGuidanceSourceNone: leftPossible = true; break;
    case eGuidanceSourceCrossSlope: leftPossible = slopeSensor; break;
    case eGuidanceSource3D: leftPossible = mast; break;
    case eGuidanceSourceLaser:
      // The left laser accepts a different pair of device codes when the mast mounting location is
      // 3; either device of the pair is enough.
      leftPossible = machine->GetMastMountingLocation() == 3 ? devices.Contains(36) || devices.Contains(33)
                                                             : devices.Contains(35) || devices.Contains(32);
      break;
    case eGuidanceSourceSonic: leftPossible = devices.Contains(27); break;
    default: break;
  }
  if (!leftPossible) return false;
  switch (right) {
    case eGuidanceSourceNone: return true;
    case eGuidanceSourceCrossSlope:
      // A dozer-style machine without a mast may not have cross slope on the right alone. This
      // matches ResetVerticalGuidanceMethod, which puts a lone cross slope source of such a
      // machine on the left.
      return slopeSensor && !(machine->IsDozerStyleMachine() && !mast && left == eGuidanceSourceNone);
    case eGuidanceSource3D: return mast;
    case eGuidanceSourceLaser: return devices.Contains(37) || devices.Contains(34);
    case eGuidanceSourceSonic: return devices.Contains(28);
    default: return false;
  }
}

// For a 3D method the devices alone are not enough: a GNSS receiver model must be known as well.
bool CVerticalGuidanceSettings::AreSourcesUsable() const {
  if (!AreCurrentSourcesAvailable()) return false;
  return !Is3DGuidanceMethod() || GetVerticalGuidanceMachine()->HasGNSSReceiverModel();
}

// Excavator and 3D-lite methods answer false whatever their sources are. So does cross slope on
// one side with nothing on the other, since that pair has no elevation source.
bool CVerticalGuidanceSettings::IsSourceSetupComplete() const {
  if (IsExcavatorMethod() || Is3DLiteMethod()) return false;
  const int left = GetLeftSensorType();
  const int right = GetRightSensorType();
  if ((left == eGuidanceSourceCrossSlope && right == eGuidanceSourceNone) ||
      (right == eGuidanceSourceCrossSlope && left == eGuidanceSourceNone))
    return false;
  return AreSourcesUsable();
}

// Keeps the current method when the machine can run it with its present sources; otherwise chooses
// a method and sources from the fitted mast sensor. Returns the method in force afterwards, kept
// or new.
int CVerticalGuidanceSettings::ResetVerticalGuidanceMethod(store::CChangeSet* changeSet) const {
  // Without a set of the caller's the writes still go in one commit.
  store::CChangeSet local;
  if (!changeSet) changeSet = &local;
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  const int method = now.GetVerticalGuidanceMethod();
  int left = now.GetLeftSensorType();
  int right = now.GetRightSensorType();
  // An available method keeps its sources and both its insets: copying the focus inset into the
  // non-focus inset would make a one-point focus method guide to two points and lose a custom
  // non-focus inset on every configuration change.
  if (IsVerticalGuidanceMethodAvailable(method, left, right)) return method;

  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  const bool slopeSensor = machine->IsUsingBladeCrossSlopeSensor();
  int chosen;
  // Types 1 to 3 lead to 3D on both sides, 4 to a single laser, 5 to a laser on each side, and
  // other values to a method that needs no mast sensor.
  switch (machine->GetMastSensorType()) {
    case 1:
    case 2:
    case 3:
      chosen = eVGM3DCentre;
      left = right = eGuidanceSource3D;
      break;
    case 4: {
      // The laser goes to the side of the fitted mast and the slope sensor, if there is one, to
      // the other. With a right mast and a slope sensor the result is cross slope left, laser
      // right; without the sensor the left side is None.
      chosen = slopeSensor ? eVGMLiftCrossSlope : eVGMLift;
      const int other = slopeSensor ? eGuidanceSourceCrossSlope : eGuidanceSourceNone;
      if (machine->IsRightMastFitted()) {
        right = eGuidanceSourceLaser;
        left = other;
      } else {
        left = eGuidanceSourceLaser;
        right = other;
      }
      break;
    }
    case 5:
      // The two lifts are linked only when both masts are of the same UW755 kind; any other
      // combination makes them independent.
      chosen = machine->IsLeftMastUW755() && machine->IsRightMastUW755() ? eVGMLiftLiftLinked : eVGMLiftLiftIndependent;
      left = right = eGuidanceSourceLaser;
      break;
    default:
      if (machine->IsExcavatorStyleMachine()) {
        chosen = eVGMDepth;
        left = right = eGuidanceSourceNone;
      } else if (slopeSensor) {
        chosen = eVGMCrossSlope;
        // A cross slope source already on the right stays there, except on a dozer-style machine,
        // which is moved to the left.
        const bool keepRight = right == eGuidanceSourceCrossSlope && !machine->IsDozerStyleMachine();
        left = keepRight ? eGuidanceSourceNone : eGuidanceSourceCrossSlope;
        right = keepRight ? eGuidanceSourceCrossSlope : eGuidanceSourceNone;
      } else {
        chosen = eVGMLift;
        const bool rightSonic = machine->UsesKV835CrossSlopeSensor();
        left = rightSonic ? eGuidanceSourceNone : eGuidanceSourceSonic;
        right = rightSonic ? eGuidanceSourceSonic : eGuidanceSourceNone;
      }
      break;
  }
  // Method and both sources go into the same change set, so that they are not stored as a mixture
  // of the old and the new selection.
  SetVerticalGuidanceMethod(chosen, changeSet);
  SetLeftSensorType(left, changeSet);
  SetRightSensorType(right, changeSet);
  // Clears insets that belonged to the rejected method. On a 2D system the stored 3D insets are
  // left alone.
  if (machine->Is3DSystem()) {
    // The focus inset is not nullable: its none returns it to its default 0.
    SetCrossSlopeFocusInset(kNoValue, changeSet);
    SetCrossSlopeNonFocusInset(kNoValue, changeSet);
  }
  return chosen;
}

// ---- Sonic benching ----

namespace {

// 0 left (76, 78), 1 right (77, 79), -1 any other position code.
int SonicSide(int position) {
  if (position == 76 || position == 78) return 0;
  if (position == 77 || position == 79) return 1;
  return -1;
}

}  // namespace

// Returns the bare setpoint, or with offsets the setpoint plus the lift offset minus the reference
// offset: 10.00, 0.20 and 0.05 give 10.15. An unknown position code gives kNoValue.
double CVerticalGuidanceSettings::GetSonicBenchElevation(int position, bool withOffsets) const {
  const int side = SonicSide(position);
  if (side < 0) return kNoValue;
  const CVerticalGuidanceKeys& k = Keys();
  const double setpoint = (side == 0 ? k.LeftSonicBenchSetpoint : k.RightSonicBenchSetpoint).GetValue(GetRevision());
  // A missing setpoint is returned before the sum, so kNoValue reaches the caller unchanged and
  // can still be recognised.
  if (setpoint == kNoValue || !withOffsets) return setpoint;
  const double lift = side == 0 ? GetLeftSonicLiftVerticalOffset() : GetRightSonicLiftVerticalOffset();
  const double reference = side == 0 ? GetLeftSonicReferenceOffset() : GetRightSonicReferenceOffset();
  // A reference offset not yet set gives no elevation rather than one 1e308 away.
  if (lift == kNoValue || reference == kNoValue) return kNoValue;
  return setpoint + lift - reference;
}

// A position code that belongs to neither side writes nothing.
void CVerticalGuidanceSettings::SetSonicBenchSetpoint(int position, double value, store::CChangeSet* changeSet) const {
  const int side = SonicSide(position);
  if (side == 0) SetLeftSonicBenchSetpoint(value, changeSet);
  if (side == 1) SetRightSonicBenchSetpoint(value, changeSet);
}

// Gives a sonic tracer the free side of a lift and cross slope pair. A side that already has a
// source is not replaced. Returns true only if a source was written.
bool CVerticalGuidanceSettings::AssignSonicTracerSide(int position, store::CChangeSet* changeSet) const {
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  if (now.GetVerticalGuidanceMethod() != eVGMLiftCrossSlope) return false;
  const int side = SonicSide(position);
  if (side == 1 && now.GetRightSensorType() == eGuidanceSourceNone) {
    SetRightSensorType(eGuidanceSourceSonic, changeSet);
    return true;
  }
  if (side == 0 && now.GetLeftSensorType() == eGuidanceSourceNone) {
    SetLeftSensorType(eGuidanceSourceSonic, changeSet);
    return true;
  }
  return false;
}

void CVerticalGuidanceSettings::ApplyFocusChange(int focus, store::CChangeSet* changeSet) const {
  store::CChangeSet local;
  if (!changeSet) changeSet = &local;
  const CVerticalGuidanceSettings now(ReadRevision(changeSet));
  const int left = now.GetLeftSensorType();
  const int right = now.GetRightSensorType();
  // Elevation means any source other than None and cross slope, so 3D, laser and sonic are treated
  // alike.
  const auto isElevation = [](int source) {
    return source != eGuidanceSourceNone && source != eGuidanceSourceCrossSlope;
  };
  // Only a pair of one elevation source and one cross-slope sensor follows the focus, and only
  // to a pair the machine can use; the centre leaves it where it is.
  const bool toLeft = focus == 0 && isElevation(right) && left == eGuidanceSourceCrossSlope;
  const bool toRight = focus == 1 && isElevation(left) && right == eGuidanceSourceCrossSlope;
  if (toLeft || toRight) SwapGuidanceSources(changeSet);
}
