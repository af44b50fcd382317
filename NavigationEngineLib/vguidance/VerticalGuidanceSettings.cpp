/*
 * Reads and writes the vertical guidance settings in the key store and derives the guidance points
 * and the lift reference from them. An object carries a revision at which its getters read, with a
 * few exceptions, while setters hand the value and the caller's change set to the key. Method and
 * sources are stored separately for 2D and 3D systems, and the machine decides at each call which
 * set applies. Code that needs several values from one moment takes a Snapshot first. The insets
 * are worked out in one place, and the centre offset and point positions build on that result.
 */
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"

#include <atomic>
#include <cmath>

#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/trace/Trace.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/LanguageUnits.h"

namespace {

const CVerticalGuidanceKeys& Keys() { return GetVerticalGuidanceKeys(); }
bool Is3D() { return GetVerticalGuidanceMachine()->Is3DSystem(); }
// The 2D and 3D selections have keys of their own, so changing the system type does not overwrite
// the other selection. The machine is asked at each call: a pinned object fixes the revision it
// reads, not the choice between 2D and 3D.
const store::CKeyID<int>& MethodKey() { return Is3D() ? Keys().InsetMethodEntry3D : Keys().InsetMethodEntry2D; }
const store::CKeyID<int>& LeftKey() { return Is3D() ? Keys().LeftSensorType3D : Keys().LeftSensorType2D; }
const store::CKeyID<int>& RightKey() { return Is3D() ? Keys().RightSensorType3D : Keys().RightSensorType2D; }
// Both ends are included.
bool In(int value, int low, int high) { return value >= low && value <= high; }

// Each flag lets its warning through once per process. The readers run again and again, so an
// unlimited warning would flood the trace.
std::atomic<bool> g_bDualIndexLogged{false};
std::atomic<bool> g_bSurfaceIndexLogged{false};

}  // namespace

// A bound change set is read at its temporary revision, which makes its uncommitted writes
// visible. With a null or unbound set the object's own revision is used. Methods that compute a
// new value from a stored one must read this way, or they would miss what the same set has already
// changed.
LONG CVerticalGuidanceSettings::ReadRevision(const store::CChangeSet* changeSet) const {
  return changeSet && changeSet->IsBound() ? changeSet->GetTemporaryRevision() : GetRevision();
}

// ---- Read by the position calculation ----

int CVerticalGuidanceSettings::GetVerticalGuidanceMethod() const { return MethodKey().GetValue(GetRevision()); }
int CVerticalGuidanceSettings::GetLeftSensorType() const { return LeftKey().GetValue(GetRevision()); }
int CVerticalGuidanceSettings::GetRightSensorType() const { return RightKey().GetValue(GetRevision()); }

double CVerticalGuidanceSettings::GetEffectiveTargetCrossSlope() const {
  return GetTargetCrossSlopeForMethod(GetVerticalGuidanceMethod());
}

// Gives an object whose values stay the same while others commit. A copy of an object that follows
// the latest revision is pinned to the current one; a copy of an object already pinned keeps its
// older revision.
std::shared_ptr<CVerticalGuidanceSettings> CVerticalGuidanceSettings::Snapshot() const {
  auto copy = std::make_shared<CVerticalGuidanceSettings>(*this);
  if (GetRevision() == kLatest) copy->Rebind();
  return copy;
}

// Moves the object to the store's current revision. One key is enough to find the store. If that
// key has no store, the object goes on following the latest values.
void CVerticalGuidanceSettings::Rebind() {
  const store::CAppSettings* s = Keys().InsetMethodEntry2D.GetStore();
  // Relaxed order is enough for the number itself, but it does not order any other memory between
  // threads.
  m_lRevision.store(s ? s->GetRevision() : kLatest, std::memory_order_relaxed);
}

// ---- Method and sources ----

void CVerticalGuidanceSettings::SetVerticalGuidanceMethod(int method, store::CChangeSet* changeSet) const {
  // Writes the method alone, without checking it or adjusting sources and insets. A caller that
  // changes the method should write matching sources in the same change set, as
  // ResetVerticalGuidanceMethod does.
  MethodKey().SetValue(method, changeSet);
}
void CVerticalGuidanceSettings::SetLeftSensorType(int source, store::CChangeSet* changeSet) const {
  LeftKey().SetValue(source, changeSet);
}
void CVerticalGuidanceSettings::SetRightSensorType(int source, store::CChangeSet* changeSet) const {
  RightKey().SetValue(source, changeSet);
}

// ---- Plain accessors ----

#define VG_DOUBLE(Getter, Setter, key)                                                            \
  double CVerticalGuidanceSettings::Getter() const { return Keys().key.GetValue(GetRevision()); } \
  void CVerticalGuidanceSettings::Setter(double value, store::CChangeSet* changeSet) const {      \
    Keys().key.SetValue(value, changeSet);                                                        \
  }
// The same pair for integer keys. Indexes and surface codes come back unchecked, so their users
// must test the range themselves, as GetWorkingSurfaceName does.
#define VG_INT(Getter, Setter, key)                                                            \
  int CVerticalGuidanceSettings::Getter() const { return Keys().key.GetValue(GetRevision()); } \
  void CVerticalGuidanceSettings::Setter(int value, store::CChangeSet* changeSet) const {      \
    Keys().key.SetValue(value, changeSet);                                                     \
  }
// The same pair for points. A point that is not set is recognised by kNoValue in its coordinates.
#define VG_COORD(Getter, Setter, key)                                                                 \
  C3DCoord CVerticalGuidanceSettings::Getter() const { return Keys().key.GetValue(GetRevision()); }   \
  void CVerticalGuidanceSettings::Setter(const C3DCoord& value, store::CChangeSet* changeSet) const { \
    Keys().key.SetValue(value, changeSet);                                                            \
  }

// Each line defines one getter and one setter, both of which the class must declare with the same
// types. A double may come back as kNoValue, which callers have to test for before doing
// arithmetic with it.
VG_DOUBLE(GetTargetCrossSlope, SetTargetCrossSlope, TargetCrossSlope)
VG_DOUBLE(GetCrossSlopeFocusInset, SetCrossSlopeFocusInset, CrossSlopeFocusInsetEntry)
VG_DOUBLE(GetCrossSlopeNonFocusInset, SetCrossSlopeNonFocusInset, CrossSlopeNonFocusInsetEntry)
VG_DOUBLE(Get3DLiftInsetDistance, Set3DLiftInsetDistance, LiftInsetDistance3D)
VG_DOUBLE(Get3DCrossSlopeInsetDistance, Set3DCrossSlopeInsetDistance, CrossSlopeInsetDistance3D)
VG_DOUBLE(GetLeftLaserReferenceOffset, SetLeftLaserReferenceOffset, LeftLaserReferenceOffset)
VG_DOUBLE(GetRightLaserReferenceOffset, SetRightLaserReferenceOffset, RightLaserReferenceOffset)
VG_DOUBLE(GetLeftSonicReferenceOffset, SetLeftSonicReferenceOffset, LeftSonicReferenceOffset)
VG_DOUBLE(GetRightSonicReferenceOffset, SetRightSonicReferenceOffset, RightSonicReferenceOffset)
VG_DOUBLE(GetLeftLaserLiftVerticalOffset, SetLeftLaserLiftVerticalOffset, LeftLaserLiftVerticalOffset)
VG_DOUBLE(GetRightLaserLiftVerticalOffset, SetRightLaserLiftVerticalOffset, RightLaserLiftVerticalOffset)
VG_DOUBLE(GetLeftSonicLiftVerticalOffset, SetLeftSonicLiftVerticalOffset, LeftSonicLiftVerticalOffset)
VG_DOUBLE(GetRightSonicLiftVerticalOffset, SetRightSonicLiftVerticalOffset, RightSonicLiftVerticalOffset)
VG_DOUBLE(Get3DVerticalOffset, Set3DVerticalOffset, VerticalOffsetEntry)
VG_DOUBLE(GetVerticalLift, SetVerticalLift, VerticalLift)
VG_DOUBLE(GetPerpendicularLift, SetPerpendicularLift, PerpendicularLift)
VG_DOUBLE(GetLayeredLiftValue, SetLayeredLiftValue, LayeredLiftValue)
VG_DOUBLE(GetBenchHeightAdjustment, SetBenchHeightAdjustment, BenchHeightAdjustment)
VG_DOUBLE(GetBenchHeight, SetBenchHeight, BenchHeight)
VG_DOUBLE(Get2DHexRotationBenchOffset, Set2DHexRotationBenchOffset, HexRotationBenchOffset2D)
VG_INT(GetVerticalOffsetAppliedTo, SetVerticalOffsetAppliedTo, VerticalOffsetAppliedTo)
VG_INT(GetReferenceSurfaceID, SetReferenceSurfaceID, ReferenceSurfaceIDEntry)
VG_INT(Get2DBenchMode, Set2DBenchMode, BenchMode2D)
VG_INT(GetCurrentDepthMemoryIndex, SetCurrentDepthMemoryIndex, CurrentDepthMemoryIdx)
VG_INT(GetCurrentSlopeMemoryIndex, SetCurrentSlopeMemoryIndex, CurrentSlopeMemoryIdx)
VG_INT(GetCurrentDualSlopeMemoryIndex, SetCurrentDualSlopeMemoryIndex, CurrentDualSlopeMemoryIdx)
VG_COORD(Get2DBenchPoint, Set2DBenchPoint, BenchPoint2D)
VG_COORD(Get2DReferencePoint, Set2DReferencePoint, ReferencePoint2D)

#undef VG_DOUBLE
#undef VG_INT
#undef VG_COORD

const CReferenceSurfaceEntry* CVerticalGuidanceSettings::GetReferenceSurfaceEntry(
    const CReferenceSurfaceList& list) const {
  // Looks the stored ID up in the caller's list and returns null when it is not there. The list
  // must stay alive for as long as the returned entry is used.
  const int id = GetReferenceSurfaceID();
  const CReferenceSurfaceEntry* entry = list.FindEntry(id);
  // The entry is tested before the flag. In the other order a successful lookup would use up the
  // only warning.
  if (!entry && !g_bSurfaceIndexLogged.exchange(true))
    WriteTrace(
        TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
        "Vertical guidance: reference surface %d is outside the %d surfaces of the design - no reference surface", id,
        static_cast<int>(list.GetEntryCount()));
  return entry;
}

void CVerticalGuidanceSettings::SetLeftSonicBenchSetpoint(double value, store::CChangeSet* changeSet) const {
  Keys().LeftSonicBenchSetpoint.SetValue(value, changeSet);
}
void CVerticalGuidanceSettings::SetRightSonicBenchSetpoint(double value, store::CChangeSet* changeSet) const {
  Keys().RightSonicBenchSetpoint.SetValue(value, changeSet);
}

// A pure lift method has no slope target, so 0 is returned whatever is stored. The stored target
// is not changed and applies again once another method is selected.
double CVerticalGuidanceSettings::GetTargetCrossSlopeForMethod(int method) const {
  return method == eVGMLift ? 0 : GetTargetCrossSlope();
}

// The switch is stored as an integer; any value other than 0 reads as on, and the setter writes 1
// or 0.
bool CVerticalGuidanceSettings::IsOverCutProtectionEnabled() const {
  return Keys().UseOverCutProtection.GetValue(GetRevision()) != 0;
}
void CVerticalGuidanceSettings::SetOverCutProtection(bool on, store::CChangeSet* changeSet) const {
  Keys().UseOverCutProtection.SetValue(on ? 1 : 0, changeSet);
}
bool CVerticalGuidanceSettings::IsAutoReverseCrossSlopeEnabled() const {
  return Keys().AutoReverseCrossSlope.GetValue(GetRevision()) != 0;
}
void CVerticalGuidanceSettings::SetAutoReverseCrossSlope(bool on, store::CChangeSet* changeSet) const {
  Keys().AutoReverseCrossSlope.SetValue(on ? 1 : 0, changeSet);
}

// Comes from a key of its own rather than from the memory list and its index.
double CVerticalGuidanceSettings::GetCurrentDepthMemoryValue() const {
  return Keys().CurrentDepthMemoryValue.GetValue(GetRevision());
}
double CVerticalGuidanceSettings::GetCurrentSlopeMemoryValue() const {
  return Keys().CurrentSlopeMemoryValue.GetValue(GetRevision());
}

// Reads the latest value even through a pinned object, so a snapshot may return a newer type here
// than its other values reflect. The right side works the same way.
int CVerticalGuidanceSettings::GetLastSeenSonicTypeLeft() const {
  return Keys().LastSeenSonicTypeLeft.GetValue(kLatest);
}
void CVerticalGuidanceSettings::SetLastSeenSonicTypeLeft(int type, store::CChangeSet* changeSet) const {
  Keys().LastSeenSonicTypeLeft.SetValue(type, changeSet);
}
int CVerticalGuidanceSettings::GetLastSeenSonicTypeRight() const {
  return Keys().LastSeenSonicTypeRight.GetValue(kLatest);
}
void CVerticalGuidanceSettings::SetLastSeenSonicTypeRight(int type, store::CChangeSet* changeSet) const {
  Keys().LastSeenSonicTypeRight.SetValue(type, changeSet);
}

// ---- Memories ----

void CVerticalGuidanceSettings::GetDepthMemories(std::vector<double>* values) const {
  *values = ParseMemoryText(Keys().DepthMemory.GetValue(GetRevision())).m_values;
}
// The whole list is kept as one text and parsed at each call. The caller's vector is replaced, not
// extended.
void CVerticalGuidanceSettings::GetSlopeMemories(std::vector<double>* values) const {
  *values = ParseMemoryText(Keys().SlopeMemory.GetValue(GetRevision())).m_values;
}
void CVerticalGuidanceSettings::GetDualSlopeMemories(std::vector<std::pair<double, double>>* values) const {
  *values = ParseDualMemoryText(Keys().DualSlopeMemory.GetValue(GetRevision())).m_values;
}
void CVerticalGuidanceSettings::SetDepthMemories(const std::vector<double>& values,
                                                 store::CChangeSet* changeSet) const {
  // The memory text carries the current index together with the values, which is why the index is
  // read here although only the values change.
  Keys().DepthMemory.SetValue(FormatMemoryText(GetCurrentDepthMemoryIndex(), values), changeSet);
}
void CVerticalGuidanceSettings::SetSlopeMemories(const std::vector<double>& values,
                                                 store::CChangeSet* changeSet) const {
  Keys().SlopeMemory.SetValue(FormatMemoryText(GetCurrentSlopeMemoryIndex(), values), changeSet);
}
void CVerticalGuidanceSettings::SetDualSlopeMemories(const std::vector<std::pair<double, double>>& values,
                                                     store::CChangeSet* changeSet) const {
  Keys().DualSlopeMemory.SetValue(FormatDualMemoryText(GetCurrentDualSlopeMemoryIndex(), values), changeSet);
}

// Returns the selected pair, or a pair of zeros when the index is outside the list: with three
// entries, index 3 gives {0, 0}. The zeros cannot be told apart from a stored pair of zeros.
std::pair<double, double> CVerticalGuidanceSettings::GetCurrentDualSlopeMemory() const {
  std::vector<std::pair<double, double>> values;
  GetDualSlopeMemories(&values);
  const int index = GetCurrentDualSlopeMemoryIndex();
  if (index >= 0 && static_cast<size_t>(index) < values.size()) return values[static_cast<size_t>(index)];
  // The navigation processor reads this for every position: an index the change-set hook did
  // not bring into the list must not end its thread.
  if (!g_bDualIndexLogged.exchange(true))
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "Vertical guidance: dual slope memory index %d is outside the %d entries - no dual slope", index,
               static_cast<int>(values.size()));
  return {0, 0};
}

// Adds one without comparing the result with the number of memories, unlike
// SelectNextDualSlopeMemory, which wraps by itself.
void CVerticalGuidanceSettings::IncrementCurrentDepthMemoryIndex(store::CChangeSet* changeSet) const {
  // The old index is read through the change set, so two calls on the same bound set take index 1
  // to 3 instead of writing 2 twice.
  SetCurrentDepthMemoryIndex(CVerticalGuidanceSettings(ReadRevision(changeSet)).GetCurrentDepthMemoryIndex() + 1,
                             changeSet);
}
void CVerticalGuidanceSettings::IncrementCurrentSlopeMemoryIndex(store::CChangeSet* changeSet) const {
  SetCurrentSlopeMemoryIndex(CVerticalGuidanceSettings(ReadRevision(changeSet)).GetCurrentSlopeMemoryIndex() + 1,
                             changeSet);
}

// ---- Fixed values and names ----

double CVerticalGuidanceSettings::GetDefaultInsetDistance() { return GetDefaultVerticalGuidanceInsetDistance(); }

// Returns string literals, so the caller has nothing to free and may keep the pointer. The name
// for cross slope follows the wording of the current machine.
const char* CVerticalGuidanceSettings::GetSourceName(int source) {
  switch (source) {
    case eGuidanceSourceNone: return "None";
    case eGuidanceSourceCrossSlope:
      return GetVerticalGuidanceMachine()->UsesCrossSlopeWording() ? "Cross Slope" : "Blade Slope";
    case eGuidanceSource3D: return "3D";
    case eGuidanceSourceLaser: return "Laser";
    case eGuidanceSourceSonic: return "Sonic Tracer";
    default: return "Unknown";
  }
}

const char* CVerticalGuidanceSettings::GetWorkingSurfaceName(int surface) {
  // The order of the names must follow the surface numbers 0 to 4.
  static const char* const kNames[] = {"Reference Surface", "Layered Lift", "Perpendicular Offset", "Design Surface",
                                       "Vertical Offset"};
  return surface >= 0 && surface <= 4 ? kNames[surface] : "Unknown";
}

// ---- Predicates ----

bool CVerticalGuidanceSettings::IsBlade3DPointMethod() const { return In(GetVerticalGuidanceMethod(), 0, 4); }
// Separates the methods with two guidance points from the other blade methods.
// GetGuidancePointInsets relies on it to decide whether a missing second inset is filled in.
bool CVerticalGuidanceSettings::IsTwoPoint3DMethod() const {
  const int method = GetVerticalGuidanceMethod();
  return method == eVGM3DTips || method == eVGM3DCustomTwo;
}
// These predicates test ranges of method numbers, so a method added or renumbered inside a range
// changes their answers without any edit here.
bool CVerticalGuidanceSettings::IsLiftMethod() const { return In(GetVerticalGuidanceMethod(), 8, 11); }
// Wider than IsLiftMethod: it also includes 3D combined with lift, whose number lies outside the
// range 8 to 11.
bool CVerticalGuidanceSettings::UsesLiftGuidance() const {
  const int method = GetVerticalGuidanceMethod();
  return method == eVGM3DLift || In(method, 8, 11);
}
bool CVerticalGuidanceSettings::IsLiftLiftMethod() const { return In(GetVerticalGuidanceMethod(), 9, 10); }
bool CVerticalGuidanceSettings::IsExcavatorMethod() const { return In(GetVerticalGuidanceMethod(), 12, 15); }
bool CVerticalGuidanceSettings::Is3DLiteMethod() const { return In(GetVerticalGuidanceMethod(), 16, 19); }
// The switch may be on while the protection is not active: it works only with the blade methods 0
// to 4.
bool CVerticalGuidanceSettings::IsOverCutProtectionActive() const {
  return IsOverCutProtectionEnabled() && IsBlade3DPointMethod();
}

// A side other than 0 or 1 has no sensor and gives false.
bool CVerticalGuidanceSettings::IsSonicSensor(int side) const {
  if (side == 0) return IsLeftSonic();
  if (side == 1) return IsRightSonic();
  return false;
}
// Excavator-style machines guide without left and right sources, so both sides count as present
// even though the stored source is None.
bool CVerticalGuidanceSettings::HasLeftSensor() const {
  return IsExcavatorStyleMachine() || GetLeftSensorType() != eGuidanceSourceNone;
}
bool CVerticalGuidanceSettings::HasRightSensor() const {
  return IsExcavatorStyleMachine() || GetRightSensorType() != eGuidanceSourceNone;
}
bool CVerticalGuidanceSettings::IsExcavatorStyleMachine() {
  return GetVerticalGuidanceMachine()->IsExcavatorStyleMachine();
}

// Needs the hex options, the switch among these settings and the machine's own switch, all at
// once.
bool CVerticalGuidanceSettings::IsExcavatorLaserCatcherEnabled() const {
  if (!GetVerticalGuidanceMachine()->IsExcavatorWithHexOptions() ||
      Keys().LaserCatcherEnabled.GetValue(GetRevision()) == 0)
    return false;
  // The machine's own switch may be declared after these keys.
  store::CKeyID<int> machineSwitch = Keys().MachineLaserCatcherEnabled;
  // Works on a local copy of the key, so finding it by name does not modify the key set that is
  // shared by all settings objects.
  if (!machineSwitch.IsBound() && Keys().LaserCatcherEnabled.GetStore())
    machineSwitch.Find(*Keys().LaserCatcherEnabled.GetStore(), "Machine.Dimensions.Hex.LaserCatcherEnabled");
  return machineSwitch.GetValue(GetRevision()) != 0;
}

// A point with even one missing coordinate counts as not set.
bool CVerticalGuidanceSettings::Is2DBenchPointSet() const {
  const C3DCoord point = Get2DBenchPoint();
  return point.x != kNoValue && point.y != kNoValue && point.z != kNoValue;
}
bool CVerticalGuidanceSettings::Is2DHexRotationBenchOffsetSet() const {
  // Compares with a tolerance of 1e-9 instead of testing for equality. An unset offset differs
  // from kNoValue by 0 and gives false.
  return std::fabs(Get2DHexRotationBenchOffset() - kNoValue) >= 1e-9;
}
bool CVerticalGuidanceSettings::Is2DBenched() const {
  // Full rotation guidance needs the rotation offset as well as the bench point. The depth method
  // is the exception and is benched by the point alone.
  if (GetVerticalGuidanceMachine()->IsExcavatorRotationGuidanceFull() && GetVerticalGuidanceMethod() != eVGMDepth)
    return Is2DBenchPointSet() && Is2DHexRotationBenchOffsetSet();
  return Is2DBenchPointSet();
}
// Any one of the three is enough: a 3D method on a machine with mast benching, a sonic tracer or a
// laser.
bool CVerticalGuidanceSettings::UsesBenchableSensor() const {
  return (Is3DGuidanceMethod() && GetVerticalGuidanceMachine()->HasMastBenching()) || UsesSonicTracer() || UsesLaser();
}
bool CVerticalGuidanceSettings::Is3DMethodWithGuidanceSource() const {
  return GetVerticalGuidanceMachine()->IsGuidanceSourceOptionUsed() && Is3DGuidanceMethod();
}

double CVerticalGuidanceSettings::GetCrossSlopeResolution() const {
  // A dozer-style machine with lift and cross slope reports 0 and does not look at the display
  // units.
  if (GetVerticalGuidanceMachine()->IsDozerStyleMachine() && GetVerticalGuidanceMethod() == eVGMLiftCrossSlope)
    return 0;
  store::CKeyID<int> crossfall;
  // The display key is looked up by name at each call. If it is not found, -1 is passed on as the
  // unit.
  const int units = crossfall.Find(store::GetAppSettings(), "Display.Units.Crossfall") ? crossfall.GetValue() : -1;
  return GetSlopeResolution(units);
}

double CVerticalGuidanceSettings::GetVerticalOffsetIncrement() const {
  // The stored increment is rounded first, so that one press of the switch moves the offset by an
  // amount the display can show.
  const double increment = RoundToDisplayPrecision(Keys().VerticalOffsetAdjustmentEntry.GetValue(GetRevision()));
  if (increment != kNoValue) return increment;
  // Without a stored increment, the step is the distance resolution of the language's default
  // units.
  return GetDistanceResolution(GetLanguageDefaultDistanceUnits());
}

// ---- Guidance points ----

int CVerticalGuidanceSettings::GetGuidancePointInsets(double w, double* first, double* second) const {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  // kNoValue as width means the configured blade width, which may itself be unknown.
  if (w == kNoValue) w = machine->GetBladeWidth();
  // a is measured inwards from the left tip and b from the right tip. Both remain kNoValue until
  // the method supplies them.
  double a = kNoValue;
  double b = kNoValue;
  const int method = GetVerticalGuidanceMethod();
  switch (method) {
    case eVGM3DLift:
    case eVGM3DCrossSlope: {
      // The combined methods have a single 3D point, and its inset counts from the tip on the side
      // where the 3D source is.
      const double inset = method == eVGM3DLift ? Get3DLiftInsetDistance() : Get3DCrossSlopeInsetDistance();
      (GetLeftSensorType() == eGuidanceSource3D ? a : b) = inset;
      break;
    }
    case eVGM3DCentre: a = w == kNoValue ? kNoValue : w / 2; break;
    case eVGM3DFocus:
    case eVGM3DTips:
    case eVGM3DCustomOne:
    case eVGM3DCustomTwo: {
      double f = GetCrossSlopeFocusInset();
      if (f == kNoValue) f = GetDefaultInsetDistance();
      double n = GetCrossSlopeNonFocusInset();
      // Only a two-point method gets the default for a missing second inset. In a one-point method
      // it has to stay kNoValue, or the method would guide to two points.
      if (n == kNoValue && IsTwoPoint3DMethod()) n = GetDefaultInsetDistance();
      const int focus = machine->GetBladeFocus();
      // Up to here f is the focus inset. With focus 0 or 2 it is measured from the right tip,
      // otherwise from the left.
      if (focus == 0 || focus == 2) std::swap(f, n);
      a = f;
      b = n;
      break;
    }
    // Methods without a 3D point return 0 and leave both outputs untouched, so callers set them to
    // kNoValue beforehand.
    default: return 0;
  }
  // A lone point on the right is converted to a distance from the left tip, so a single point is
  // always returned in first. On a 4.0 m blade a right inset of 0.5 m becomes 3.5 m. Without a
  // width this is impossible, and no point is reported.
  if (a == kNoValue) {
    if (b == kNoValue || w == kNoValue) return 0;
    a = w - b;
    b = kNoValue;
  }
  *first = a;
  *second = b;
  return b == kNoValue ? 1 : 2;
}

// Distance from the left tip to the middle of the guidance. With two points this is the middle
// between them: a width of 4.0 with insets 0.5 and 1.0 gives 0.5 + 2.5 / 2 = 1.75. With one point
// it is that point, and with none the middle of the blade.
double CVerticalGuidanceSettings::GetGuidanceCentreOffset(double w) const {
  if (w == kNoValue) w = GetVerticalGuidanceMachine()->GetBladeWidth();
  double first = kNoValue;
  double second = kNoValue;
  switch (GetGuidancePointInsets(w, &first, &second)) {
    case 1: return first;
    case 2: return first + (w - first - second) / 2;
    default: return w == kNoValue ? kNoValue : w / 2;
  }
}

// Places the guidance points on the straight line between the tips and returns how many there are.
// For tips at x = 0 and x = 4 with insets 0.5 and 1.0 the points lie at x = 0.5 and x = 3. second
// is written only when the count is 2, and neither is written when it is 0.
int CVerticalGuidanceSettings::GetGuidancePointPositions(const C3DCoord& left, const C3DCoord& right, C3DCoord* first,
                                                         C3DCoord* second) const {
  if (left.x == kNoValue || left.y == kNoValue || left.z == kNoValue || right.x == kNoValue || right.y == kNoValue ||
      right.z == kNoValue)
    return 0;
  C3DCoord u{right.x - left.x, right.y - left.y, right.z - left.z};
  const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  double a = kNoValue;
  double b = kNoValue;
  // The measured distance between the tips serves as the width, so the centre method hits the
  // middle of the tips even when the configured blade width differs slightly.
  const int count = GetGuidancePointInsets(length, &a, &b);
  if (count == 0) return 0;
  // Tips that practically coincide give no direction. The vector is then left as it is, close to
  // zero, which avoids a division by zero and puts the points at the tips.
  if (length >= 1e-9) u = C3DCoord{u.x / length, u.y / length, u.z / length};
  *first = C3DCoord{left.x + u.x * a, left.y + u.y * a, left.z + u.z * a};
  if (count == 2) *second = C3DCoord{right.x - u.x * b, right.y - u.y * b, right.z - u.z * b};
  return count;
}

// Picks the lift value to guide by from the values of the two tips. The tests run in order of
// priority: the machine feature, then lift per tip, then the selected sources, and finally the
// higher value.
double CVerticalGuidanceSettings::SelectLiftReferenceValue(int side, double first, double second) const {
  // The mean needs both values; a single one is not used in place of the pair.
  auto mean = [&] { return first == kNoValue || second == kNoValue ? kNoValue : (first + second) / 2; };
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  if (machine->IsKWOBLFeature1Active()) return mean();
  if (machine->HasPerTipLift()) {
    // With lift per tip each side gets its own value, even if that is kNoValue. Any other side
    // code gets the mean.
    if (side == 0) return first;
    if (side == 1) return second;
    return mean();
  }
  const int left = GetLeftSensorType();
  const int right = GetRightSensorType();
  // When cross slope on one side is the only source, the value of that side is taken, even if the
  // other is higher or this one is missing.
  if (left == eGuidanceSourceCrossSlope && right == eGuidanceSourceNone) return first;
  // Otherwise the higher value wins: 10.2 and 10.5 give 10.5, and a tie gives first. A missing
  // first yields second, so two missing values give kNoValue. second is tested before the
  // comparison because kNoValue is a number too and must not win as the higher one.
  if ((left == eGuidanceSourceNone && right == eGuidanceSourceCrossSlope) || first == kNoValue ||
      (second != kNoValue && first < second))
    return second;
  return first;
}
