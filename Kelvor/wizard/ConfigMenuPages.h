#pragma once
// What the three pages of the set-up menu hold: for the machine, its sensors and settings (the
// facts) and the operator options, the items of the Configuration, Installation and Developer
// pages in their order, each with its text, command id and tick. The menu dialog shows them; the
// command ids go to its dispatcher (ConfigMenuCommands.h).

#include <functional>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"
#include "settings/schema/MachineCodes.h"

// Command ids of menu programs: kMenuExecutableCommand + index into the menu's program list.
constexpr DWORD kMenuExecutableCommand = 0x20000;

struct SConfigMenuItem {
  std::string m_strText;
  DWORD m_dwCommand = 0;
  bool m_bTicked = false;
  bool operator==(const SConfigMenuItem&) const = default;
};

// The machine, sensors and settings the pages decide by, read at each page build.
struct SConfigMenuFacts {
  // Program
  bool m_bDemonstrationMode = false;
  bool m_bManagerMode = false;
  bool m_bDeveloperMenu = false;
  int m_nControlBoxType = 2;
  bool m_bHasKeypadBacklight = false;
  bool m_bPlanViewAvailable = false;
  bool m_bSBASTestOn = false;
  bool m_bTiltMessagesOn = false;
  // Machine
  int m_nMachineType = 24;
  int m_nSystemType = 0;
  bool m_b2DSystemType = true;
  bool m_b3DSystemType = false;
  int m_nMastSensorType = 0;
  bool m_bTowedScraperFourValves = false;  // towed scraper, one GNSS receiver, ControlledValves 4
  int m_nCurrentMastMountingLocation = 0;
  int m_nMastMountingLocation = 0;
  int m_nLeftMastType = 0, m_nRightMastType = 0;
  int m_nExcavatorBodySensor = 0;
  int m_nIntelligentCompaction = 0;
  int m_nLightbar = 0;
  bool m_bExternalLightbarOffered = false;
  int m_nRadio = 0;
  int m_nWirelessCommsRadioType = 0;
  bool m_bWirelessCommsEnabled = false;
  int m_nQYJType = 0;
  int m_nTerrainRecordingMode = 0;
  int m_nNavigationModel = 0;
  bool m_bLoadedFile = false;
  std::string m_strDesignFolder;
  // Sensors
  bool m_bUsingBladePitchSensor = false, m_bUsingMainFallSensor = false;
  bool m_bUsingBladeCrossSlopeSensor = false, m_bUsingBladeRotationSensor = false;
  bool m_bUsesBladeSensors = false;
  bool m_bHasBladeOnGroundSensor = false;
  bool m_bPresentDevices32And34 = false;
  bool m_bZB655SensorSet = false;
  bool m_bValveAutoTuneSensorSet = false;
  bool m_bBenchSensorAvailable = false;
  // Guidance
  bool m_bAllowsVerticalOffset = true;
  bool m_b3DGuidanceMethod = false;
  bool m_bGuidanceUsesCrossSlope = false;
  int m_nVerticalGuidanceMethod = 0;
  // Controls
  bool m_bAutoControlsAllowed = false;
  bool m_bTindrellEnabled = false;
  bool m_bTindrellMachine = false;
  bool m_bUsingFixedValveCalibration = false;
  bool m_bGradeToleranceMachine = false;
  bool m_bK7W3GradeControl = false;  // a kept control module identity without the restriction
  // Excavator
  UINT m_nBucketFocusTextId = 0;
  bool m_bBucketDefined = false;
  std::string m_strBucketName;
  bool m_bLaserCatcherSupport = false;
  bool m_bCabRotationSupport = false;
  // Settings shown by the developer toggles
  bool m_bKQRsOnGPSBus = false;
  bool m_bCPUUsageReporting = false;
  // Units dialog entries (CountUnitsDialogItems)
  int m_nUnitsItems = 0;
  // Menu programs: the item texts, in command order (see AddMenuExecutables).
  std::vector<std::string> m_menuExecutableTexts;

  // Derived queries of the machine object.
  bool HasGNSSMast() const { return IsGNSSMastSensorType(m_nMastSensorType); }
  bool HasTotalStationMast() const { return m_nMastSensorType == eTotalStation; }
  bool Has3DMast() const { return HasGNSSMast() || HasTotalStationMast(); }
  bool HasElectricMasts() const { return Is2DMastSensorType(m_nMastSensorType); }
  bool IsExcavatorOrBackhoe() const { return IsExcavatorFamilyType(m_nMachineType); }
  bool Is2DExcavatorSystem() const;
  bool IsDozerType() const { return IsDozerFamilyType(m_nMachineType); }
  bool IsGrader() const { return m_nMachineType == eGrader; }
  bool IsScraper() const { return IsScraperFamilyType(m_nMachineType); }
  bool IsCompactor() const { return IsCompactorFamilyType(m_nMachineType); }
  bool HasLightbar() const { return m_nLightbar != 0; }
  bool HasExternalLightbar() const { return m_nLightbar == 1 && m_bExternalLightbarOffered; }
  bool IsMastAtMountingLocation4() const { return Has3DMast() && m_nCurrentMastMountingLocation == 4; }
  bool IsWirelessCommsAvailable() const { return m_bWirelessCommsEnabled && m_nWirelessCommsRadioType != 0; }
  bool IsOfficeSyncConfigured() const {
    return IsWirelessCommsAvailable() && (m_nWirelessCommsRadioType == 2 || m_nWirelessCommsRadioType == 3);
  }
  bool SupportsBladeWear() const;
  bool SupportsBladeRoll() const;
  bool SupportsBoltHoleAdjustment() const;
  bool HasHorizontalLightbarScale() const;
};

// The operator options as the pages ask them, and the text of a string id (the brand's text for
// the brand string ids).
struct SConfigMenuOptions {
  std::function<bool(int option)> m_isEnabled;
  std::function<bool(int option)> m_isSelected;
  std::function<std::string(UINT id)> m_text;
  std::function<UINT(UINT id)> m_brandStringId;
};

std::vector<SConfigMenuItem> BuildConfigurationPage(const SConfigMenuFacts& facts, const SConfigMenuOptions& options);
std::vector<SConfigMenuItem> BuildInstallationPage(const SConfigMenuFacts& facts, const SConfigMenuOptions& options);
std::vector<SConfigMenuItem> BuildDeveloperPage(const SConfigMenuFacts& facts, const SConfigMenuOptions& options);

// The facts of the program as it stands: the machine object's queries and the settings. The
// program-side facts (demonstration and manager mode, plan view, flags) come from the menu's
// services.
SConfigMenuFacts ReadConfigMenuFacts();
