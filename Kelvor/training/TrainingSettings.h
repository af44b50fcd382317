#pragma once
// Reads the position generator's step settings (Common\TrainingMode, with the limits of their
// keys' ranges) and the machine dimension settings its geometry is built from.

#include "Kelvor/training/PositionGenerator.h"

namespace training {

// The schema's defaults where there is no registry object.
CTrainingSteps ReadTrainingSteps();
CTrainingGeometrySettings ReadTrainingGeometrySettings();
// Whether the machine carries two GNSS receivers (mast sensor type 1), so the second simulated
// receiver sends too.
bool ReadTrainingTwoReceivers();
// The configured start point (LeftNorthing, LeftEasting, LeftElevation; kNoValue when absent) as
// x easting, y northing, z height.
C3DCoord ReadTrainingStartPoint();

}  // namespace training
