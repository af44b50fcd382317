#include "Kelvor/training/TrainingSettings.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/training/TrainingCANFrames.h"
#include "settings/schema/MachineCodes.h"

namespace training {
namespace {

CKelvorRegKey* TrainingKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetTrainingModeRegKey() : nullptr;
}

// The value and the range of one key; what the defaults say when the key is not there.
void ReadStep(CKelvorRegKey* key, const CRegEntryID& id, double* step, double* min, double* max) {
  CRegEntry<double>* entry = key ? key->GetDoubleEntry(id) : nullptr;
  if (!entry) return;
  *step = key->GetDouble(id);
  if (!min) return;
  *min = entry->HasLimits() ? entry->GetMin() : kNoValue;
  *max = entry->HasLimits() ? entry->GetMax() : kNoValue;
}

void ReadLimits(CKelvorRegKey* key, const CRegEntryID& id, double* min, double* max) {
  CRegEntry<double>* entry = key ? key->GetDoubleEntry(id) : nullptr;
  if (!entry || !entry->HasLimits()) return;
  *min = entry->GetMin();
  *max = entry->GetMax();
}

// The mast mounting location of a receiver in the cab.
constexpr int kRightMounting = 2;  // the current mast mounting location of a right mast
constexpr int kCabMounting = 4;

bool Known(double v) { return v < kNoValue && v > -kNoValue; }

// Where a component is absent the difference is absent too.
C3DCoord Difference(const C3DCoord& a, const C3DCoord& b) {
  const auto minus = [](double p, double q) { return Known(p) && Known(q) ? p - q : kNoValue; };
  return {minus(a.x, b.x), minus(a.y, b.y), minus(a.z, b.z)};
}

// The height of the simulated point above the mast top: the GNSS antenna's on a machine with CAN
// GNSS receivers, else the total-station target's (a prism of type 2 has its own offset).
double ReadMastTopOffset() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  if (machine && machine->m_bIsTotalStationSystem)
    return ReadDouble(ESection::eGPS, ReadByte(ESection::eQYJ, regid::QYJ::QYJType) == 2
                                          ? regid::GPS::MastTopToLurdoOffset
                                          : regid::GPS::MastTopToQYJOffset);
  return ReadDouble(ESection::eGPS, regid::GPS::MastTopToDessekOffset);
}

}  // namespace

CTrainingSteps ReadTrainingSteps() {
  namespace T = regid::TrainingMode;
  CTrainingSteps steps;
  CKelvorRegKey* key = TrainingKey();
  ReadStep(key, T::SpeedStep, &steps.m_dSpeedStep, nullptr, nullptr);
  ReadLimits(key, T::TrainingSpeed, &steps.m_dSpeedMin, &steps.m_dSpeedMax);
  ReadStep(key, T::TurnStep, &steps.m_dTurnStep, nullptr, nullptr);
  ReadStep(key, T::PitchStep, &steps.m_dPitchStep, nullptr, nullptr);
  ReadLimits(key, T::Pitch, &steps.m_dPitchMin, &steps.m_dPitchMax);
  ReadStep(key, T::RollStep, &steps.m_dRollStep, nullptr, nullptr);
  ReadLimits(key, T::Roll, &steps.m_dRollMin, &steps.m_dRollMax);
  return steps;
}

CTrainingGeometrySettings ReadTrainingGeometrySettings() {
  namespace D = regid::Dimensions;
  CTrainingGeometrySettings s;
  s.m_nMachineType = ReadStoredMachineType();
  s.m_nMastSensorType = ReadByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType);
  const bool grader = s.m_nMachineType == eGrader;
  if (grader) {
    s.m_nCurrentBoltHole = ReadByte(ESection::eDimensions, D::CurrentBoltHole);
    s.m_nReferenceBoltHole = ReadByte(ESection::eDimensions, D::ReferenceBoltHole);
  }
  const int holes = grader ? CTrainingGeometrySettings::kBoltHoles : 1;
  for (int i = 0; i < holes; ++i) {
    s.m_adLeftMastTopHeight[i] = ReadDouble(ESection::eDimensions, D::LeftMastTopHeightAboveBolts_n[i]);
    s.m_adRightMastTopHeight[i] = ReadDouble(ESection::eDimensions, D::RightMastTopHeightAboveBolts_n[i]);
    s.m_adLeftAntennaBack[i] = ReadDouble(ESection::eDimensions, D::LeftAntennaBackFromCuttingEdgeBolts_n[i]);
    s.m_adRightAntennaBack[i] = ReadDouble(ESection::eDimensions, D::RightAntennaBackFromCuttingEdgeBolts_n[i]);
    s.m_adLeftAntennaIn[i] = ReadDouble(ESection::eDimensions, D::LeftAntennaInFromBladeTip_n[i]);
    s.m_adRightAntennaIn[i] = ReadDouble(ESection::eDimensions, D::RightAntennaInFromBladeTip_n[i]);
  }
  // A machine with one centre mast and no side masts (a compactor): its antenna is the first point.
  if (!grader && !Known(s.m_adLeftMastTopHeight[0]) && !Known(s.m_adRightMastTopHeight[0]) &&
      Known(ReadDouble(ESection::eDimensions, D::CentreMastTopHeightAboveBolts_1))) {
    s.m_adLeftMastTopHeight[0] = ReadDouble(ESection::eDimensions, D::CentreMastTopHeightAboveBolts_1);
    s.m_adLeftAntennaBack[0] = ReadDouble(ESection::eDimensions, D::CentreAntennaBackFromCuttingEdgeBolts_1);
    s.m_adLeftAntennaIn[0] = ReadDouble(ESection::eDimensions, D::CentreAntennaInFromBladeTip_1);
  }
  s.m_dBladeWidth = ReadDouble(ESection::eDimensions, D::BladeWidth);
  s.m_dCuttingEdgeDepth = ReadDouble(ESection::eDimensions, D::CuttingEdgeDepth);
  s.m_dCuttingEdgeAngle = ReadDouble(ESection::eDimensions, D::CuttingEdgeAngle);
  s.m_dMastTopOffset = ReadMastTopOffset();
  if (s.m_nMachineType == eExcavator) {
    // The measure-up keeps the receivers' positions apart: the second receiver's mast from the
    // first's is the vector from master to slave, the boom pivot is the left side's.
    s.m_vectorMS = Difference(ReadCoord(ESection::eDimensions, D::RightMeasureupMast),
                              ReadCoord(ESection::eDimensions, D::LeftMeasureupMast));
    s.m_vectorMP = ReadCoord(ESection::eDimensions, D::LeftMeasureupBoomPivotRHS);
    s.m_dBoomPivotHeight = ReadStoreDouble("Machine.Dimensions.Hex.BoomPivotHeight_BC");
  }
  s.m_nModel = ReadByte(ESection::eNavigation, regid::Navigation::Model);
  return s;
}

bool ReadTrainingTwoReceivers() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_bIsDualGNSS;
}

bool ReadTrainingQYJTotalStation() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_bIsTotalStationSystem && ReadByte(ESection::eQYJ, regid::QYJ::QYJType) == 1;
}

bool ReadTrainingTargetOnSecondPoint() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_bIsGrader && machine->m_nCurrentMastMountingLocation == kRightMounting;
}

double ReadTrainingPrismConstant() {
  const double constant = ReadDouble(ESection::eGPS, regid::GPS::QYJPrismConstant);
  return Known(constant) ? constant : 0.0;
}

uint8_t ReadTrainingFirstReceiverInstance() {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_nCurrentMastMountingLocation == kCabMounting ? kCabReceiverInstance
                                                                            : kSideReceiverInstance;
}

C3DCoord ReadTrainingStartPoint() {
  namespace T = regid::TrainingMode;
  CKelvorRegKey* key = TrainingKey();
  if (!key) return {kNoValue, kNoValue, kNoValue};
  C3DCoord point{key->GetDouble(T::LeftEasting), key->GetDouble(T::LeftNorthing), key->GetDouble(T::LeftElevation)};
  // The settings' default, 0 east and 0 north, is no place on a site: the machine waits for a
  // jump to stand anywhere.
  if (point.x == 0 && point.y == 0) point.x = point.y = kNoValue;
  return point;
}

void WriteTrainingStartPoint(const C3DCoord& point) {
  namespace T = regid::TrainingMode;
  CKelvorRegKey* key = TrainingKey();
  if (!key) return;
  key->SetDouble(T::LeftEasting, point.x, eLogIfChanged);
  key->SetDouble(T::LeftNorthing, point.y, eLogIfChanged);
  key->SetDouble(T::LeftElevation, point.z, eLogIfChanged);
}

}  // namespace training
