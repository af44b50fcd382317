#pragma once
// Convenience accessors over the settings sections: groups of entries that many components read
// and write together, and values that need a rule on top of the plain entry (an element
// identifier that encodes its kind, a calibration offset that depends on the current bolt hole,
// a long text spread over five blobs, toggles). Each finds its section through the application's
// registry object; without one, getters give the empty value and setters do nothing. Setters
// log every write.
//
// What the accessors need from the machine object, the latest-message store and the design
// files sits above the settings library; it comes in through SetSettingsAccessorHooks.

#include <functional>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CKelvorRegKey;
struct CRegEntryID;

// The machine object's cached codes and capability flags that the rules read.
struct CAccessorMachineFacts {
  int m_nMachineType = 0;  // 24 grader, 25 excavator, 37 backhoe loader, 38 ...
  bool m_bIsGrader = false;
  bool m_bIsMillerPlaner = false;
  bool m_bIsDozerLike = false;
  bool m_bIsScraperFamily = false;
  bool m_bIsCompactorFamily = false;
  bool m_bCompactionVariant1 = false;
  bool m_bCompactionVariant2 = false;
  bool m_bIsExcavatorFamily2 = false;
  bool m_bIsExcavatorOrTowedScraperGNSS = false;
  bool m_bIsKWOBLTTT = false;  // machine type 38
  bool m_bIs3DSystem = false;  // mast sensor configuration 1, 2 or 3
  bool m_bIsTotalStationSystem = false;
  bool m_bIsGNSSSystem2 = false;
  bool m_bIsMast2D = false;
  bool m_bIsLeftMastFitted = false;
  bool m_bIsRightMastFitted = false;
  bool m_bIs3DSystemType = false;  // the system type is a 3D system type
  int m_nCurrentMastMountingLocation = 0;
};

struct CSettingsAccessorHooks {
  // The machine object's facts; without it every flag is clear.
  std::function<CAccessorMachineFacts()> m_machineFacts;
  // The newest value of the current excavator bucket's height (true) or width (false) key.
  std::function<double(bool height)> m_currentBucketDimension;
  // The name that the newest named-alignment list of the latest-message store gives the
  // element; false when the store holds no list.
  std::function<bool(LONG id, std::string* name)> m_namedAlignmentName;
};
void SetSettingsAccessorHooks(CSettingsAccessorHooks hooks);

CKelvorRegKey* GetRoadingEngineRegKey();

// The key objects of the sections that the run screen, the views and their dialogs read; null
// without a registry object or while the section has not been built.
CKelvorRegKey* GetLastDesignRegKey();        // Common\LastDesign: saved view windows, design choice
CKelvorRegKey* GetNavigationRegKey();        // Common\Navigation: "LAGuidance" and the like
CKelvorRegKey* GetPlanViewRegKey();          // Common\PlanView
CKelvorRegKey* GetDimensionsRegKey();        // Machine\Dimensions
CKelvorRegKey* GetGuidanceSettingsRegKey();  // online guidance: HOffset, LineSelectX, AutoSelect...
CKelvorRegKey* GetLineSelectionRegKey();     // online guidance: ElementID, HOffset, LineSelectX/Y
CKelvorRegKey* GetLightbarRegKey();          // the machine application's lightbar inversions
CKelvorRegKey* GetCoverageRegKey();          // Common\Coverage
CKelvorRegKey* GetLaserRegKey();             // Common\Lasers: UsedForGuidance, transmitter position
CKelvorRegKey* GetLaserReceiverSection();    // the machine's laser receiver: "LaserReceiverHeight"

void SetLineSelection(double x, double y, bool invert, BYTE origin, ULONGLONG pageKey);
void GetLineSelection(double* x, double* y, bool* invert, BYTE* origin, ULONGLONG* pageKey);
void Set3DLineSelection(double x, double y, bool invert, ULONGLONG pageKey);
void Get3DLineSelection(double* x, double* y, bool* invert, ULONGLONG* pageKey);

bool ToggleTerrainRecording();
// The unit normal of the laser plane; (0, 0, 1) when grade, cross fall or orientation is absent.
C3DCoord GetLaserPlaneNormal();
bool HasRipper();
double GetCornerCutoffDistance();
// Side 0 left, 1 right; other sides do nothing.
void SetElectricMastExtensionAt1DBench(int side, double value);
void ClearLinkedElevationOffsetAdjustment();

// The selected element: kind 0 a plain element number, 1 a special selection, 2 a named
// element, 3 nothing selected.
LONG GetSelectedElementID(int* kind);
void SetSelectedElementID(LONG id, int kind);
std::string GetSelectedElementText();

// Screens 0 to 4 have 5 lines, 5 and 6 have 10; lines count from 0. The setter is for tests: the
// text items dialog writes the operator's choice of every line in one change set.
void SetInfoScreenItem(int screen, int line, int item);
int GetInfoScreenItem(int screen, int line);

bool IsDozerLikeAndFlagSet(BYTE flag);
bool GetCrossSectionDirection();
bool IsTerrainRecordingAvailable();
bool IsTerrainRecordingModeFor(int use);

double GetLinkedCalibrationOffset();
bool SetLinkedCalibrationOffset(double value);
const CRegEntryID* GetLinkedCalibrationOffsetEntry();
void ClearLinkedCalibrationOffsets();

// 0 to 4.
int GetMastMountingCode();
// The mount code (0 to 4) of a 3D mast sensor's mounting location.
int MastMountingCodeForLocation(int location);
C3DCoord GetMastDirection(bool leftSide);

// One text over the five MachineModelSettings blobs, 2047 characters and a zero each.
void WriteMachineModelSettings(const std::string& text);
std::string ReadMachineModelSettings();

BYTE ToggleSideSlope();
// The name of the folder that holds the design file (the last design's or the loaded one's).
std::string GetDesignFolderName(bool useLastDesignFile);
// The value in the display distance unit, with the unit's text when asked.
std::string FormatDistanceText(double value, bool withUnit);
std::string GetHOffsetText();
// The focus after the blade focus key: 0 gives 2 on a machine that can focus on both tips (an
// excavator or a towed scraper with GNSS), else 1; 2 gives 1; any other value 0.
BYTE NextBladeFocus(BYTE focus);
// Steps the stored "BladeFocus" to NextBladeFocus, publishes configuration change 0 and answers
// the new focus.
BYTE CycleBladeFocus();
// The blade focus soft-key label: string 1185 "Blade:\n" (its id mapped through brandStringId
// when one is given) and string 20308 "Left", 20309 "Right" or 4295 "Center" by the "BladeFocus"
// byte (1 Right, 2 Center, any other value Left).
std::string GetBladeFocusLabel(const std::function<UINT(UINT)>& brandStringId = nullptr);
double GetMachineDimension(const CRegEntryID& id);

// "name:yyyymmddhhmmss:size|" for each plain file of the folder that holds the design file, text
// and csv files left out; false when the path names no folder or it cannot be listed.
bool ListDesignFolderFiles(const std::string& designFilePath, std::string* listing);
void RecordLastDesign();

// Two adjusters a dialog binds as callbacks: they move the three components so that the given
// value a is split between them, keeping the sum y + z (the first) or x + z (the second).
void AdjustCoordKeepingYPlusZ(C3DCoord* coord, double a);
void AdjustCoordKeepingXPlusZ(C3DCoord* coord, double a);
