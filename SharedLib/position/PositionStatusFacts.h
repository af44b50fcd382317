#pragma once
// What the machine position status needs to know of the machine configuration, the vertical
// guidance settings and the controls to decide which sensors are in use and which message to
// show. This library sits below the machine and the guidance settings, so the grade program
// registers the services that answer (Kelvor/position); with none registered every answer is the
// default below: a machine with no sensors, so that only the registry sensor is in use.

#include <memory>

// Guidance sources of a side (the vertical guidance settings' sensor types).
enum EGuidanceSource : int {
  eGuidanceSourceNone = 0,
  eGuidanceSourceCrossSlope = 1,
  eGuidanceSource3D = 2,
  eGuidanceSourceLaser = 3,
  eGuidanceSourceSonic = 4,
};

struct CPositionStatusFacts {
  // Machine configuration.
  bool m_bHas3DPositioning = false;
  bool m_bIsTotalStationMachine = false;
  int m_nTotalStationFamily = 0;  // 1 the QYJ family; 2 the ZWJ family
  bool m_bUsesBladeCrossSlopeSensor = false;
  bool m_bUsesBladePitchSensor = false;
  bool m_bUsesMainfallSensor = false;
  bool m_bUsesBladeRotationSensor = false;
  bool m_bHasTwoGNSSReceivers = false;
  bool m_bIs3DSystem = false;
  bool m_bHasBladeOnGroundSensor = false;
  bool m_bIsExcavator = false;
  bool m_bIs2DExcavator = false;
  bool m_bHasVABoom = false;
  int m_nExcavatorBodySensor = 4;
  bool m_bFullRotationGuidance = false;
  bool m_bHasCompactionSensor = false;
  bool m_bHasCentreOfRotationOption = false;
  bool m_bHasLaserAugmentation = false;
  bool m_abElectricMast[2] = {false, false};     // left, right: the mast is an electric mast
  bool m_abMountedAtCentre[2] = {false, false};  // the side's mast is mounted at the centre
  bool m_bHasLeftMastMounting = true;
  int m_nMastSensorType = 0;
  bool m_bLiftExcuseRuledOut = false;  // the configuration does not let a failed lift be excused
  // Vertical guidance settings.
  int m_nGuidanceMethod = 15;
  bool m_bModelSetting = false;  // Navigation Model
  int m_anSource[2] = {eGuidanceSourceNone, eGuidanceSourceNone};
  bool m_bValidSourceCombination = true;
  bool m_bLaserAugmentationSelected = false;
  bool m_bActiveProfileEmpty = false;
  bool m_bRotationBenchReference = true;
  bool m_bElevationBenchSet = true;
  // The controls state bytes of categories 0 to 5 (0 while the configuration allows no autos).
  unsigned m_auControlsFlags[6] = {0, 0, 0, 0, 0, 0};
  // Brand-dependent message identifiers for 65, 69 and 70.
  int m_nBladeSlopeMessage = 65;
  int m_nBladePitchMessage = 69;
  int m_nBladeOnGroundMessage = 70;

  bool Is3DMethod() const { return m_nGuidanceMethod >= 0 && m_nGuidanceMethod <= 6; }
  bool SideUsesCrossSlope() const {
    return m_anSource[0] == eGuidanceSourceCrossSlope || m_anSource[1] == eGuidanceSourceCrossSlope;
  }
  bool IsGNSSMachine() const { return m_bHas3DPositioning && !m_bIsTotalStationMachine; }
  bool IsZWJFamily() const { return m_bIsTotalStationMachine && m_nTotalStationFamily == 2; }
};

class CPositionStatusServices {
 public:
  virtual ~CPositionStatusServices() = default;
  // Answered on the thread that asks; read at the moment of each question.
  virtual const CPositionStatusFacts& GetFacts() const = 0;
};

// Null restores the default answers.
void SetPositionStatusServices(std::shared_ptr<const CPositionStatusServices> services);
const CPositionStatusFacts& GetPositionStatusFacts();
