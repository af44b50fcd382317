#pragma once
// The settings-store keys of the vertical guidance settings, their declaration and the two store
// hooks that keep them consistent:
//   - before every commit (NormaliseVerticalGuidanceChangeSet): linked laser lift offsets under
//     method 10, the inset defaults of a new 3D method, and the 2D memory indexes and their
//     current values;
//   - after every commit (OnVerticalGuidanceSettingsCommitted): configuration changes 53 and 54
//     when a current memory value moved, and 18 when any watched key changed (parameter 1 when
//     only an offset or target value moved).
//
// The key handles are process-wide and bound to the store they were declared on; declaring
// again (after a machine or system change) re-binds them. Until the first declaration every
// handle is unbound and reads its type's empty value.

#include <string>
#include <vector>

#include "settings/KeyID.h"

struct CVerticalGuidanceKeys {
  store::CKeyID<double> CurrentDepthMemoryValue;
  store::CKeyID<double> CurrentSlopeMemoryValue;
  store::CKeyID<double> VerticalOffsetAdjustmentEntry;
  store::CKeyID<double> TargetCrossSlopeAdjustmentDozer;
  store::CKeyID<double> TargetCrossSlopeAdjustmentGrader;
  store::CKeyID<int> InsetMethodEntry3D;
  store::CKeyID<int> InsetMethodEntry2D;
  store::CKeyID<double> CrossSlopeFocusInsetEntry;
  store::CKeyID<double> CrossSlopeNonFocusInsetEntry;
  store::CKeyID<int> UseOverCutProtection;
  store::CKeyID<int> AutoReverseCrossSlope;
  store::CKeyID<double> LiftInsetDistance3D;
  store::CKeyID<double> CrossSlopeInsetDistance3D;
  store::CKeyID<int> LeftSensorType2D;
  store::CKeyID<int> RightSensorType2D;
  store::CKeyID<int> LeftSensorType3D;
  store::CKeyID<int> RightSensorType3D;
  store::CKeyID<std::string> DepthMemory;
  store::CKeyID<std::string> SlopeMemory;
  store::CKeyID<std::string> DualSlopeMemory;
  store::CKeyID<int> CurrentDepthMemoryIdx;
  store::CKeyID<int> CurrentSlopeMemoryIdx;
  store::CKeyID<int> CurrentDualSlopeMemoryIdx;
  // The 3D-Lite target memories: a current index and a list text per kind (LiteMemories.h).
  store::CKeyID<int> CurrentLevelAndSlopingPlaneMemoryIndex;
  store::CKeyID<std::string> LevelAndSlopingPlaneMemory;
  store::CKeyID<int> CurrentAlignmentsWithProfileMemoryIndex;
  store::CKeyID<std::string> AlignmentsWithProfileMemory;
  store::CKeyID<int> CurrentPadsOrPitsMemoryIndex;
  store::CKeyID<std::string> PadsOrPitsMemory;
  store::CKeyID<int> CurrentFoundationsAndFootingsMemoryIndex;
  store::CKeyID<std::string> FoundationsAndFootingsMemory;
  store::CKeyID<int> LaserCatcherEnabled;
  store::CKeyID<int> CabRotationEnabled;
  store::CKeyID<double> TargetCrossSlope;
  store::CKeyID<double> LeftLaserReferenceOffset;
  store::CKeyID<double> RightLaserReferenceOffset;
  store::CKeyID<double> LeftSonicReferenceOffset;
  store::CKeyID<double> RightSonicReferenceOffset;
  store::CKeyID<double> LeftLaserLiftVerticalOffset;
  store::CKeyID<double> RightLaserLiftVerticalOffset;
  store::CKeyID<double> LeftSonicLiftVerticalOffset;
  store::CKeyID<double> RightSonicLiftVerticalOffset;
  store::CKeyID<double> LeftSonicBenchSetpoint;
  store::CKeyID<double> RightSonicBenchSetpoint;
  store::CKeyID<int> LastSeenSonicTypeLeft;
  store::CKeyID<int> LastSeenSonicTypeRight;
  store::CKeyID<double> VerticalOffsetEntry;
  store::CKeyID<int> VerticalOffsetAppliedTo;
  store::CKeyID<double> VerticalLift;
  store::CKeyID<double> PerpendicularLift;
  store::CKeyID<int> ReferenceSurfaceIDEntry;
  store::CKeyID<double> LayeredLiftValue;
  store::CKeyID<double> BenchHeightAdjustment;
  store::CKeyID<double> BenchHeight;
  store::CKeyID<C3DCoord> BenchPoint2D;
  store::CKeyID<C3DCoord> ReferencePoint2D;
  store::CKeyID<int> BenchMode2D;
  store::CKeyID<double> HexRotationBenchOffset2D;
  // Machine.Dimensions.Hex.LaserCatcherEnabled, found (not declared) when present.
  store::CKeyID<int> MachineLaserCatcherEnabled;

  // Every declared key in declaration order (without the machine's laser catcher flag).
  std::vector<store::CKeyIDBase> m_all;
  // "Operation.VGSettings*" then "Display.VGSettings*"; the Temp. keys are not watched.
  std::vector<store::CKeyIDBase> m_watched;
};

// The handles; unbound before the first declaration.
const CVerticalGuidanceKeys& GetVerticalGuidanceKeys();

// Declares (or re-binds) every key with its default and limits, rebuilds the watched-key list
// and registers the two hooks under the tag ".\VerticalGuidanceSettings" (once per store).
void DeclareVerticalGuidanceSettingsKeys(store::CAppSettings& keyStore = store::GetAppSettings());

// Publishes configuration change `change` (a CSimpleMessage<EConfigurationChange, unsigned int>).
void PublishVerticalGuidanceChange(unsigned int change, unsigned int parameter);

void NormaliseVerticalGuidanceChangeSet(store::CChangeSet& changeSet);
void OnVerticalGuidanceSettingsCommitted(LONG revision);

// The inset a new 3D method's guidance points take: 0.2 m, or 0.6549 of the display distance
// unit's foot.
double GetDefaultVerticalGuidanceInsetDistance();
// Gives up what belongs to the design: the three lifts 0, the working surface the design's own
// (3) and no reference surface chosen, as one commit. The registry's design-related reset.
void ResetVerticalGuidanceDesignValues();

// The memory strings: "%d:" with the current index, then "%lf:" per value (pairs "%lf,%lf:"),
// the final ":" removed. Parsing yields at least one entry (0, or 0,0), the index as stored and
// the index brought into the list (an index outside it selects the first entry).
struct CParsedMemories {
  int m_nStoredIndex = 0;
  int m_nIndex = 0;
  std::vector<double> m_values;
};
struct CParsedDualMemories {
  int m_nStoredIndex = 0;
  int m_nIndex = 0;
  std::vector<std::pair<double, double>> m_values;
};
CParsedMemories ParseMemoryText(const std::string& text);
CParsedDualMemories ParseDualMemoryText(const std::string& text);
std::string FormatMemoryText(int index, const std::vector<double>& values);
std::string FormatDualMemoryText(int index, const std::vector<std::pair<double, double>>& values);
