/*
 * Supplies the vertical guidance settings with facts about the machine and the newest position
 * data, and gives the rest of the program hooks that read those settings. Registration installs
 * the machine and latest-value objects first, then the method and sensor sources, then the system
 * type hooks, which build on them. The hooks make a settings object for each call, so they answer
 * for the values now stored. CheckVerticalGuidanceMethod rebuilds the method table for the present
 * machine and resets a stored method that no longer fits. Unregistering clears the same set of
 * slots.
 */
#include "Kelvor/app/VerticalGuidanceServices.h"

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/MachineCodes.h"

namespace {

int CurrentMastType(bool left) {
  return ReadByte(ESection::eDimensions,
                  left ? regid::Dimensions::CurrentLeftMastType : regid::Dimensions::CurrentRightMastType);
}

// Without a machine the location is 0, so the check for the cab-mounted mast at location 4 does
// not apply.
int MastMountingLocation() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine ? machine->m_nMastMountingLocation : 0;
}

// Holds no data: the answers are fetched from the machine queries and settings at each call, so a
// changed configuration is seen without registering again.
class CKelvorVerticalGuidanceMachine : public CVerticalGuidanceMachine {
 public:
  // The leading :: picks the free function of the same name. Without it the method would call
  // itself without end; the same holds for the other methods written this way.
  bool Is3DSystem() const override { return ::Is3DSystem(); }
  bool Is3DLite() const override { return ::Is3DLite(); }
  int GetMachineType() const override { return ReadMachineType(); }
  // A towed scraper (27) carrying a fixed mast (mast type 2) on either side.
  bool IsDozerStyleOrFixedMastScraper() const override {
    // One side is enough: a towed scraper with mast type 0 on the left and 2 on the right answers
    // true.
    return IsDozerStyleMachine() ||
           (GetMachineType() == eTowedScraper && (CurrentMastType(true) == 2 || CurrentMastType(false) == 2));
  }
  bool IsExcavatorWithHexOptions() const override { return IsExcavatorFamily(); }
  bool IsExcavatorRotationGuidanceFull() const override { return ::IsExcavatorRotationGuidanceFull(); }
  // A UW755 (1), fixed (2) or QJ655 (3) mast on either side.
  bool HasMast() const override { return IsLeftCurrentMastSet() || IsRightCurrentMastSet(); }
  // HasMast is asked first because a machine with no mast may also have a location other than 4,
  // and must still answer false.
  bool HasMastNotAtLocation4() const override { return HasMast() && ::GetCurrentMastMountingLocation() != 4; }
  int GetMastSensorType() const override { return ::GetMastSensorType(); }
  // This is the location held in the machine object; the current location below comes from a query
  // of its own, so the two must not be swapped.
  int GetMastMountingLocation() const override { return MastMountingLocation(); }
  int GetCurrentMastMountingLocation() const override { return ::GetCurrentMastMountingLocation(); }
  bool IsRightMastFitted() const override { return ::IsRightMastFitted(); }
  bool IsLeftMastUW755() const override { return ::IsLeftMastUW755(); }
  bool IsRightMastUW755() const override { return ::IsRightMastUW755(); }
  bool HasMastBenching() const override { return IsLaserAugmentedSystem() || HasAnyQJ655Mast(); }
  bool HasBladeCrossSlopeSensor() const override { return ::HasBladeCrossSlopeSensor(); }
  bool IsUsingBladeCrossSlopeSensor() const override { return ::IsUsingBladeCrossSlopeSensor(); }
  bool HasOtherSlopeSensor() const override { return IsUsingMainFallSensor(); }
  // The 27 is a device number here and has nothing to do with machine type 27, the towed scraper.
  bool UsesKV83PitchSensor() const override { return GetUsedDevices().Contains(27); }
  bool UsesKV835CrossSlopeSensor() const override { return GetUsedDevices().Contains(28); }
  bool HasLiftPair() const override { return IsCrossSlopeKnown(); }
  bool IsCrossSlopeControlAllowed() const override { return !IsKWOBLOrDozerValveModule3(); }
  bool IsKWOBLFeature1Active() const override { return ::IsKWOBLFeature1Active(); }
  // The laser used with the 3D blade position (the Lasers section's UsedForGuidance among it).
  bool IsGuidanceSourceOptionUsed() const override { return IsLaserUsedWith3D(); }
  bool HasGNSSReceiverModel() const override { return IsGNSSSystem() || IsSingleGNSSOrTotalStation(); }
  double GetBladeWidth() const override { return ReadDouble(ESection::eDimensions, regid::Dimensions::BladeWidth); }
  int GetBladeFocus() const override { return ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus); }
  CDeviceSet GetRequiredDevices() const override { return GetUsedDevices(); }
  CDeviceSet GetPresentDevices() const override { return ::GetPresentDevices(); }
  // Without an options list every option counts as on: a list that was never loaded must not
  // take the operator's method away.
  bool IsOperatorOptionEnabled(int option) const override {
    return !HasOperatorOptionsList() || ::IsOperatorOptionEnabled(option);
  }
  unsigned int GetBrandStringId(unsigned int id) const override { return ::GetBrandStringId(id); }
};

// The caller gets shared ownership of a message, so a position or surface list in use stays valid
// when a newer one takes its place.
class CKelvorVerticalGuidanceLatestValues : public CVerticalGuidanceLatestValues {
 public:
  std::shared_ptr<const CMachinePosition> GetLatestMachinePosition() const override {
    return KeepLatestMessage::GetLatest<CMachinePosition>(0).Get();
  }
  std::shared_ptr<const CReferenceSurfaceList> GetLatestReferenceSurfaceList() const override {
    return KeepLatestMessage::GetLatest<CReferenceSurfaceList>(0).Get();
  }
  std::string GetDesignFolderName() const override { return ::GetDesignFolderName(false); }
};

// The vertical guidance parts of a system type change (the operator's choice of sensors).
void SetSystemTypeGuidanceHooks(bool on) {
  // The hooks are fetched, changed and put back, because the struct is set as a whole: starting
  // from an empty one would drop whatever other hooks it carries. The three guidance hooks are
  // cleared first, so turning them off needs no branch of its own.
  CSystemTypeChangeHooks hooks = GetSystemTypeChangeHooks();
  hooks.m_readVerticalGuidanceSensors = nullptr;
  hooks.m_writeVerticalGuidance = nullptr;
  hooks.m_rebuildVerticalGuidanceMethods = nullptr;
  if (on) {
    hooks.m_readVerticalGuidanceSensors = [](int* left, int* right) {
      const CVerticalGuidanceSettings settings;
      *left = settings.GetLeftSensorType();
      *right = settings.GetRightSensorType();
    };
    // The method and both sources in one change set, for the system type now in force.
    hooks.m_writeVerticalGuidance = [](int method, int left, int right) {
      const CVerticalGuidanceSettings settings;
      // The set commits when the lambda ends. Being declared after the settings object, it is
      // destroyed before it, and the three values arrive as one revision.
      store::CChangeSet set;
      settings.SetVerticalGuidanceMethod(method, &set);
      settings.SetLeftSensorType(left, &set);
      settings.SetRightSensorType(right, &set);
    };
    hooks.m_rebuildVerticalGuidanceMethods = [] { RebuildVerticalGuidanceMethodTable(); };
  }
  SetSystemTypeChangeHooks(std::move(hooks));
}

}  // namespace

void RegisterVerticalGuidanceServices() {
  SetVerticalGuidanceMachine(std::make_shared<CKelvorVerticalGuidanceMachine>());
  SetVerticalGuidanceLatestValues(std::make_shared<CKelvorVerticalGuidanceLatestValues>());
  // The side's guidance source (4 the sonic tracer) for a side, the method for the current
  // settings.
  SetVerticalGuidanceMethodSource([](EGuidanceSide side) {
    // A side other than left or right falls through to the method. With the defaults the tests
    // expect, left gives source 2 while the current side gives method 0.
    const CVerticalGuidanceSettings settings;
    if (side == eGuidanceLeft) return settings.GetLeftSensorType();
    if (side == eGuidanceRight) return settings.GetRightSensorType();
    return settings.GetVerticalGuidanceMethod();
  });
  SetVerticalGuidanceSensorSource([](EGuidanceSide side) {
    const CVerticalGuidanceSettings settings;
    // Only the right side asks for the right sensor; any other value, the current side included,
    // gets the answer for the left.
    return side == eGuidanceRight ? settings.HasRightSensor() : settings.HasLeftSensor();
  });
  SetSystemTypeGuidanceHooks(true);
}

// The hooks and sources go before the machine and latest values, so that none of them is left in
// place without the answers it builds on. Calling it twice is harmless to the result, as the slots
// are merely cleared again.
void UnregisterVerticalGuidanceServices() {
  SetSystemTypeGuidanceHooks(false);
  SetVerticalGuidanceMethodSource(nullptr);
  SetVerticalGuidanceSensorSource(nullptr);
  SetVerticalGuidanceMachine(nullptr);
  SetVerticalGuidanceLatestValues(nullptr);
}

int CheckVerticalGuidanceMethod() {
  // Has to come first: whether a method is available, and what it is reset to, must be judged by
  // the table of the present machine and not of the one before.
  RebuildVerticalGuidanceMethodTable();
  const CVerticalGuidanceSettings settings;
  // Done before the method is looked at, so it also takes effect when the method turns out to be
  // available and the function returns early.
  if (MastMountingLocation() == 4 && settings.IsOverCutProtectionEnabled()) {
    settings.SetOverCutProtection(false, nullptr);
    AppLog(eTraceInfo, "Vertical guidance: over-cut protection switched off for the cab-mounted mast");
  }
  const int method = settings.GetVerticalGuidanceMethod();
  // The method is judged together with both sources, since a method may fit one pair of sensors
  // and not another.
  if (settings.IsVerticalGuidanceMethodAvailable(method, settings.GetLeftSensorType(), settings.GetRightSensorType()))
    return method;
  store::CChangeSet set;
  const int reset = settings.ResetVerticalGuidanceMethod(&set);
  // Committed by hand so that the reset is in the store before it is logged and returned. On the
  // tests' machine without a mast, stored method 0 is reset to 11 this way.
  set.Commit();
  AppLog(eTraceInfo, "Vertical guidance method %d is not available on this machine - reset to %d", method, reset);
  return reset;
}

// A null pointer passes through the cast as null, and so does a display that is not a
// CDisplayManager; both give no image set.
const SensorImageSet* GetMainWindowMethodImageSet(const CRunScreenDisplay* displayManager) {
  const auto* display = dynamic_cast<const CDisplayManager*>(displayManager);
  return display ? display->GetSensorImageSet() : nullptr;
}
