#include "Kelvor/training/TrainingSettings.h"

#include "Kelvor/machine/SettingsAccess.h"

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
  const bool grader = s.m_nMachineType == kMachineTypeGrader;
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
  s.m_dBladeWidth = ReadDouble(ESection::eDimensions, D::BladeWidth);
  s.m_dCuttingEdgeDepth = ReadDouble(ESection::eDimensions, D::CuttingEdgeDepth);
  s.m_dCuttingEdgeAngle = ReadDouble(ESection::eDimensions, D::CuttingEdgeAngle);
  s.m_dMastTopOffset = ReadDouble(ESection::eGPS, regid::GPS::MastTopToDessekOffset);
  return s;
}

C3DCoord ReadTrainingStartPoint() {
  namespace T = regid::TrainingMode;
  CKelvorRegKey* key = TrainingKey();
  if (!key) return {kNoValue, kNoValue, kNoValue};
  return {key->GetDouble(T::LeftEasting), key->GetDouble(T::LeftNorthing), key->GetDouble(T::LeftElevation)};
}

}  // namespace training
