/*
 * Stands in for the machine and the latest values behind their abstract interfaces: nearly every
 * getter just returns a public member, read at the time of the call. The fixture struct creates
 * one object of each kind, registers both in its constructor and passes null for both in its
 * destructor. A test declares the struct first, then sets members before or between the calls it
 * checks.
 */
#pragma once
// Machine facts and newest values for the vertical guidance settings that a test sets by hand,
// and a fixture part that registers them for the length of a test (and puts the defaults back).

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"

// A device set of (entry, variant) pairs.
inline CDeviceSet MakeDeviceSet(std::initializer_list<std::pair<int, int>> entries) {
  CDeviceSet set;
  for (const auto& [entry, variant] : entries) set.insert(CDeviceEntry(entry, variant, -1, 95));
  return set;
}

// The members are independent and nothing keeps them consistent: m_bRightMast can be true while
// m_bMast is false. A test has to set all the facts that belong together.
class CFakeVerticalGuidanceMachine : public CVerticalGuidanceMachine {
 public:
  bool Is3DSystem() const override { return m_b3DSystem; }
  bool Is3DLite() const override { return m_b3DLite; }
  int GetMachineType() const override { return m_nMachineType; }
  // Clearing the member is not enough to get false: IsDozerStyleMachine() must be false as well.
  bool IsDozerStyleOrFixedMastScraper() const override { return m_bDozerOrFixedMastScraper || IsDozerStyleMachine(); }
  bool IsExcavatorWithHexOptions() const override { return m_bHexOptions; }
  bool IsExcavatorRotationGuidanceFull() const override { return m_bRotationFull; }
  bool HasMast() const override { return m_bMast; }
  // Not derived from m_nMastMountingLocation; a test that moves the mast sets this one too.
  bool HasMastNotAtLocation4() const override { return m_bMastNotAt4; }
  int GetMastSensorType() const override { return m_nMastSensorType; }
  int GetMastMountingLocation() const override { return m_nMastMountingLocation; }
  int GetCurrentMastMountingLocation() const override { return m_nCurrentMastMountingLocation; }
  bool IsRightMastFitted() const override { return m_bRightMast; }
  bool IsLeftMastUW755() const override { return m_bLeftUW755; }
  bool IsRightMastUW755() const override { return m_bRightUW755; }
  bool HasMastBenching() const override { return m_bMastBenching; }
  bool HasBladeCrossSlopeSensor() const override { return m_bCrossSlopeSensor; }
  bool IsUsingBladeCrossSlopeSensor() const override { return m_bUsingCrossSlopeSensor; }
  bool HasOtherSlopeSensor() const override { return m_bOtherSlopeSensor; }
  bool UsesKV83PitchSensor() const override { return m_bKV83; }
  bool UsesKV835CrossSlopeSensor() const override { return m_bKV835; }
  bool HasPerTipLift() const override { return m_bPerTipLift; }
  bool HasLiftPair() const override { return m_bLiftPair; }
  bool IsCrossSlopeControlAllowed() const override { return m_bCrossSlopeControl; }
  bool IsKWOBLFeature1Active() const override { return m_bKWOBLFeature; }
  bool IsGuidanceSourceOptionUsed() const override { return m_bGuidanceSourceOption; }
  bool HasGNSSReceiverModel() const override { return m_bGNSSModel; }
  double GetBladeWidth() const override { return m_dBladeWidth; }
  int GetBladeFocus() const override { return m_nBladeFocus; }
  // Returned by value, so a set fetched earlier does not follow later changes to the member.
  CDeviceSet GetRequiredDevices() const override { return m_required; }
  CDeviceSet GetPresentDevices() const override { return m_present; }
  // While m_bAllOptions is true, m_options is ignored. To turn options off, clear the flag and
  // list those that stay on: with m_options = {3}, option 3 is enabled and option 4 is not.
  bool IsOperatorOptionEnabled(int option) const override { return m_bAllOptions || m_options.count(option) != 0; }
  bool UsesCrossSlopeWording() const override { return m_bCrossSlopeWording; }

  bool m_b3DSystem = false;
  bool m_b3DLite = false;
  int m_nMachineType = 24;
  bool m_bDozerOrFixedMastScraper = false;
  bool m_bHexOptions = false;
  bool m_bRotationFull = false;
  bool m_bMast = false;
  bool m_bMastNotAt4 = false;
  int m_nMastSensorType = 0;
  int m_nMastMountingLocation = 0;
  int m_nCurrentMastMountingLocation = 0;
  bool m_bRightMast = false;
  bool m_bLeftUW755 = false;
  bool m_bRightUW755 = false;
  bool m_bMastBenching = false;
  bool m_bCrossSlopeSensor = false;
  bool m_bUsingCrossSlopeSensor = false;
  bool m_bOtherSlopeSensor = false;
  bool m_bKV83 = false;
  bool m_bKV835 = false;
  bool m_bPerTipLift = false;
  bool m_bLiftPair = false;
  bool m_bCrossSlopeControl = false;
  bool m_bKWOBLFeature = false;
  bool m_bGuidanceSourceOption = false;
  bool m_bGNSSModel = false;
  double m_dBladeWidth = 3.6;
  int m_nBladeFocus = 1;
  CDeviceSet m_required;
  CDeviceSet m_present;
  // Starts true, unlike most flags here, so a test about a disabled option must clear it first.
  bool m_bAllOptions = true;
  std::set<int> m_options;
  bool m_bCrossSlopeWording = true;
};

class CFakeVerticalGuidanceLatestValues : public CVerticalGuidanceLatestValues {
 public:
  std::shared_ptr<const CMachinePosition> GetLatestMachinePosition() const override { return m_pPosition; }
  std::shared_ptr<const CReferenceSurfaceList> GetLatestReferenceSurfaceList() const override { return m_pSurfaces; }
  std::string GetDesignFolderName() const override { return m_strDesignFolder; }

  // Both pointers start null and the folder name empty, which is what callers get until a test
  // sets them. The objects are const through these pointers, so a test gives a new value by
  // replacing the pointer; a caller holding the earlier one keeps the old object.
  std::shared_ptr<const CMachinePosition> m_pPosition;
  std::shared_ptr<const CReferenceSurfaceList> m_pSurfaces;
  std::string m_strDesignFolder;
};

// Registers the two fakes; a test changes them through the members and the registration sees it.
struct CRegisteredVerticalGuidanceFakes {
  // The members declared below are already built when this body runs.
  CRegisteredVerticalGuidanceFakes() {
    SetVerticalGuidanceMachine(m_pMachine);
    SetVerticalGuidanceLatestValues(m_pLatest);
  }
  // Runs before the members are destroyed. It passes null rather than an earlier registration, so
  // only one of these structs should live at a time: the first to end also drops the other's
  // fakes.
  ~CRegisteredVerticalGuidanceFakes() {
    SetVerticalGuidanceMachine(nullptr);
    SetVerticalGuidanceLatestValues(nullptr);
  }
  // A copy would share the same fakes, and its destructor would unregister them while the original
  // is still in use.
  CRegisteredVerticalGuidanceFakes(const CRegisteredVerticalGuidanceFakes&) = delete;
  CRegisteredVerticalGuidanceFakes& operator=(const CRegisteredVerticalGuidanceFakes&) = delete;

  // Change the object behind the pointer, not the pointer: a new object assigned here after
  // construction is not registered.
  std::shared_ptr<CFakeVerticalGuidanceMachine> m_pMachine = std::make_shared<CFakeVerticalGuidanceMachine>();
  std::shared_ptr<CFakeVerticalGuidanceLatestValues> m_pLatest = std::make_shared<CFakeVerticalGuidanceLatestValues>();
  // Machine().m_dBladeWidth = 4.2 makes the next GetBladeWidth() return 4.2, with no new
  // registration.
  CFakeVerticalGuidanceMachine& Machine() { return *m_pMachine; }
  CFakeVerticalGuidanceLatestValues& Latest() { return *m_pLatest; }
};
