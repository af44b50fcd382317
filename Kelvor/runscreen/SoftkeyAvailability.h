#pragma once
// Which of the run screen's soft keys stand in the six panel positions. The display manager keeps
// one button per role (ESoftkeySlot); the rules below, applied in order, put each on its position
// or take it off. A removal only takes off the key that holds its position, so the key of a
// position is that of the last rule in the order that showed one there. The rules read a snapshot
// of what they depend on (SSoftkeyFacts), taken at every evaluation.

#include <array>
#include <bitset>
#include <string>
#include <vector>

enum class ESoftkeySlot : int {
  eBlade,
  eDirection,
  eHorizontalOffset,
  eVerticalOffset,
  ePositioning,
  eSensors,
  eToggle,
  eLaser,
  eLogData,
  eProofing,
  eResetMap,
  eExcavatorLaser,
  eDepth,
  eSlope,
  eDualSlope,
  eProfile,
  eFlipProfile,
  eOrigin,
  eBench,
  eBenchRotation,
  eTouchPoint,
  eSideshiftAutos,
  eRecordPoint,
  eMapping,
  ePlaneSlope,
  eElevationOffset,
  eTargetSlope,
  eBenchLeft,
  eBenchRight,
  eLiftElevationOffset,
  eDesign,
  eCount,
};
constexpr int kSoftkeySlotCount = static_cast<int>(ESoftkeySlot::eCount);
constexpr int kSoftkeySetSize = 34;  // slots of the set; those beyond the roles stay empty

struct SSoftkeyFacts {
  int m_nMachineType = 0;
  int m_nControlBoxType = 1;
  int m_nSystemType = 0;
  bool m_bIs3DSystemType = false;
  bool m_bIs2DSystemType = false;
  int m_nMastSensorType = 0;
  int m_nMastMountingLocation = 0;
  int m_nQYJType = 0;
  bool m_bElectricMastFitted = false;  // left or right mast type 1
  bool m_bLeftElectricMast = false;
  bool m_bRightElectricMast = false;
  double m_dLinkedCalibrationOffset = 1e308;  // of the linked electric masts; 1e308 unset
  bool m_bQJ655MastConfigured = false;
  bool m_bCompactorWithIntelligentCompaction = false;
  bool m_bSideshiftValveCapability = false;
  bool m_bHas2DExcavatorRunScreen = false;
  bool m_bExcavatorRotationGuidanceFull = false;
  bool m_bCurrentBucketTilts = false;      // the current excavator bucket is not a rigid one
  bool m_bTowedScraperSingleGNSS = false;  // a towed scraper with mast sensor type 2
  bool m_bIs3DLite = false;
  bool m_bAlternativeArrowHandling = false;  // remote arrows 148/149 adjust the horizontal offset
  bool m_bBladeAngleCapability = false;
  bool m_bBladeRotationCapability = false;
  // Vertical guidance.
  int m_nMethod = 0;
  int m_nLeftSource = 0;  // 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic
  int m_nRightSource = 0;
  bool m_bAutoReverseCrossSlopeOff = true;
  bool m_bOffsetAllowed = false;  // the guidance settings allow a vertical offset
  bool m_bExcavatorLaserCatcherEnabled = false;
  int m_n2DBenchMode = 0;
  double m_dTargetCrossSlope = 0;  // radians
  // The vertical settings the status bar shows per side (metres): the 3D vertical offset, and
  // for each side its laser and its sonic reference offset plus lift vertical offset.
  double m_d3DVerticalOffset = 0;
  double m_adLaserOffsets[2] = {0, 0};
  double m_adSonicOffsets[2] = {0, 0};
  // The working surface the vertical offset applies to (0 reference surface, 1 layered lift,
  // 2 perpendicular lift, 3 the design, 4 vertical lift) and the values of each (metres).
  int m_nVerticalOffsetAppliedTo = 3;
  double m_dLayeredLift = 0;
  double m_dPerpendicularLift = 0;
  double m_dVerticalLift = 0;
  std::string m_strReferenceSurfaceName;  // of the newest reference surface list
  // The excavator's memories: the current index of each and its value (metres; slopes as angles
  // in radians, the dual slope as its two angles).
  int m_nDepthMemory = 0;
  double m_dDepthMemory = 0;
  int m_nSlopeMemory = 0;
  double m_dSlopeMemory = 0;
  int m_nDualSlopeMemory = 0;
  double m_dDualSlopeFirst = 0;
  double m_dDualSlopeSecond = 0;
  int m_nSlopeUnits = 0;  // Display.Units.Crossfall
  // Settings.
  int m_nModel = 0;
  int m_nTerrainRecordingMode = 0;
  int m_nBladeFocus = 0;
  bool m_bMachineHasCentreFocus = false;
  bool m_bLaserUsedForGuidance = false;
  int m_nCompactionMappingMode = 0;
  int m_nCoverageTargetKZQ = 0;
  int m_nCoverageRequiredPasses = 0;
  int m_nCoverageDisplayKind = 0;  // 0 the target value, 1 the passes, 2 another
  // Coverage recording and mapping (the coverage processor's state: none, paused or loading).
  bool m_bMappingAllowedByGuidance = true;  // the vertical guidance settings allow mapping between points
  bool m_bCoveragePaused = false;
  bool m_bCoverageHasTarget = false;  // the coverage processor runs on a compaction target
  bool m_bCoverageLoading = false;
  bool m_bHasDesignFolderName = false;
  std::string m_strDesignFolderName;  // the loaded design's folder, shown on the design key
  bool m_bCompactionMappingSupported = false;
  bool m_bAutoMappingCapability = false;  // either of the machine's automatic-mapping capabilities
  // Automatic controls: state of selectors 0 to 5.
  std::array<unsigned int, 6> m_anAutoControls{};
  bool m_bConfigAllowsAutos = true;   // the machine configuration's ConfigAllowsAutos
  bool m_bAutoControlActive = false;  // a grader or mill under automatic control
  bool m_bDesignLoaded = false;       // the LoadedFile setting is not empty
  // Operator options: enabled; and, with the restriction on, which are selected.
  std::bitset<256> m_options;
  bool m_bOptionRestriction = false;
  std::bitset<256> m_selectedOptions;

  bool Option(int n) const { return n >= 0 && n < 256 && m_options.test(static_cast<size_t>(n)); }
};

// What the display manager itself holds that the rules read.
struct SSoftkeyState {
  bool m_bDirectionKeyShown = false;
  bool m_b2DExcavatorLaserMode = false;
  bool m_bPositionStatusGood = false;
  bool m_bProfileLoaded = false;
  bool m_bPositioningKeyExists = false;
};

enum class ESoftkeyRuleAction : int { eShow, eRemove };
struct SSoftkeyRuleResult {
  ESoftkeySlot m_slot;
  ESoftkeyRuleAction m_action;
};

// The panel position of each role's key (the positioning key: 5).
int GetSoftkeyPosition(ESoftkeySlot slot);
// The rules' outcomes in rule order; a skipped rule (the blade on the 2D excavator screen, a
// positioning key that does not exist) has no entry.
std::vector<SSoftkeyRuleResult> EvaluateSoftkeyRules(const SSoftkeyFacts& facts, const SSoftkeyState& state);
// The six positions after applying the outcomes to a panel that held `panel` (-1: empty).
std::array<int, 6> ApplySoftkeyRules(const std::vector<SSoftkeyRuleResult>& results, std::array<int, 6> panel);

// Simple UI event 26 (the automatic-controls state changed): on a grader or mill guided on one
// side only, whether the focus moves to the side that went automatic without a guidance source.
// The per-side bits of selectors 3 and 4 are combined bit by bit.
bool DoesAutoStateChangeMoveFocus(const SSoftkeyFacts& facts, bool testFlagSet);

// The positioning key's caption (0: the machine has none) and its operator option.
unsigned int GetPositioningCaptionId(const SSoftkeyFacts& facts, int* option);
// 0 when the option may be used, 255 (red) when the restriction is on and it is not selected.
unsigned int GetOperatorOptionSoftkeyState(const SSoftkeyFacts& facts, int option);
