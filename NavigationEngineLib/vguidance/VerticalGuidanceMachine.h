#pragma once
// What the vertical guidance settings and the method table ask of the program above this
// library: the machine configuration (CVerticalGuidanceMachine) and the newest values the
// application keeps (CVerticalGuidanceLatestValues). The grade program registers both at
// start-up; until then the base classes answer, and their answers offer nothing: a 2D machine of
// no known type without masts, sensors or devices, every operator option off, no position, no
// reference surfaces and no design.
//
// A caller keeps the object it was handed for the length of one decision, so a re-registration
// mid-decision cannot mix two machines; every registered object lives to the end of the process,
// so the pointer handed out stays valid.

#include <memory>
#include <string>

#include "settings/DeviceSet.h"
#include "settings/schema/MachineCodes.h"

class CMachinePosition;
class CReferenceSurfaceList;

class CVerticalGuidanceMachine {
 public:
  virtual ~CVerticalGuidanceMachine() = default;

  // ---- System ----
  virtual bool Is3DSystem() const { return false; }
  // The simplified 3D product variant.
  virtual bool Is3DLite() const { return false; }
  // 23 dozer, 24 grader, 25 excavator, 29 rubber-tyre dozer, 36 miller or planer, 37 backhoe
  // loader, 38 the KWOBL track-type tractor; 0 when not known.
  virtual int GetMachineType() const { return 0; }
  bool IsExcavatorStyleMachine() const { return IsExcavatorFamilyType(GetMachineType()); }
  bool IsDozerStyleMachine() const {
    const int type = GetMachineType();
    return IsDozerFamilyType(type);
  }
  bool IsGrader() const { return GetMachineType() == eGrader; }
  // A dozer-style machine or a towed scraper with a fixed mast.
  virtual bool IsDozerStyleOrFixedMastScraper() const { return IsDozerStyleMachine(); }
  virtual bool IsExcavatorWithHexOptions() const { return false; }
  virtual bool IsExcavatorRotationGuidanceFull() const { return false; }

  // ---- Masts ----
  // A UW755 mast, a fixed mast or the QJ655 mast sensor type.
  virtual bool HasMast() const { return false; }
  // A mast whose current mounting location is not 4.
  virtual bool HasMastNotAtLocation4() const { return false; }
  // 1 to 3 3D sensors, 4 masts per side, 5 both masts; 0 none.
  virtual int GetMastSensorType() const { return 0; }
  virtual int GetMastMountingLocation() const { return 0; }
  virtual int GetCurrentMastMountingLocation() const { return 0; }
  virtual bool IsRightMastFitted() const { return false; }
  virtual bool IsLeftMastUW755() const { return false; }
  virtual bool IsRightMastUW755() const { return false; }
  // Masts that allow vertical benching.
  virtual bool HasMastBenching() const { return false; }

  // ---- Sensors and controls ----
  virtual bool HasBladeCrossSlopeSensor() const { return false; }
  virtual bool IsUsingBladeCrossSlopeSensor() const { return false; }
  // The machine's other slope sensor (a main-fall or pitch-and-roll slope source).
  virtual bool HasOtherSlopeSensor() const { return false; }
  // The used-device set holds entry 27 (the KV83 pitch sensor) or 28 (the KV835 cross-slope
  // sensor).
  virtual bool UsesKV83PitchSensor() const { return false; }
  virtual bool UsesKV835CrossSlopeSensor() const { return false; }
  virtual bool HasPerTipLift() const { return false; }
  // The lift-pair flag, read under the machine configuration's lock.
  virtual bool HasLiftPair() const { return false; }
  virtual bool IsCrossSlopeControlAllowed() const { return false; }
  // The KWOBL machine controller reports its feature 1 in state 3.
  virtual bool IsKWOBLFeature1Active() const { return false; }
  // The machine has its guidance-source option and the section's UsedForGuidance entry is on.
  virtual bool IsGuidanceSourceOptionUsed() const { return false; }
  // The GNSS receiver section's Model entry is not 0.
  virtual bool HasGNSSReceiverModel() const { return false; }

  // ---- Dimensions and navigation entries ----
  // Metres; 1e308 when not known.
  virtual double GetBladeWidth() const { return 1e308; }
  // The Navigation BladeFocus entry: 0 left, 1 right, 2 centre.
  virtual int GetBladeFocus() const { return 0; }

  // ---- Devices ----
  virtual CDeviceSet GetRequiredDevices() const { return {}; }
  virtual CDeviceSet GetPresentDevices() const { return {}; }

  // ---- Program ----
  virtual bool IsOperatorOptionEnabled(int /*option*/) const { return false; }
  // "Cross Slope" rather than "Blade Slope" texts.
  virtual bool UsesCrossSlopeWording() const { return true; }
  // The current brand's variant of a text id.
  virtual unsigned int GetBrandStringId(unsigned int id) const { return id; }
  // The distance units the language resources imply (0 US survey feet, 1 metres, 2 feet).
  virtual int GetDefaultDistanceUnits() const { return 1; }
};

class CVerticalGuidanceLatestValues {
 public:
  virtual ~CVerticalGuidanceLatestValues() = default;
  // The newest machine position of any age; null when there is none.
  virtual std::shared_ptr<const CMachinePosition> GetLatestMachinePosition() const { return nullptr; }
  // The newest reference surface list; null when there is none.
  virtual std::shared_ptr<const CReferenceSurfaceList> GetLatestReferenceSurfaceList() const { return nullptr; }
  // The last folder component of the loaded design file's folder; empty without a design.
  virtual std::string GetDesignFolderName() const { return {}; }
};

// Null restores the default answers.
void SetVerticalGuidanceMachine(std::shared_ptr<const CVerticalGuidanceMachine> machine);
// Never null.
const CVerticalGuidanceMachine* GetVerticalGuidanceMachine();
void SetVerticalGuidanceLatestValues(std::shared_ptr<const CVerticalGuidanceLatestValues> values);
const CVerticalGuidanceLatestValues* GetVerticalGuidanceLatestValues();
