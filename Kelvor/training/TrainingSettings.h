#pragma once
// Reads the position generator's step settings (Common\TrainingMode, with the limits of their
// keys' ranges) and the machine dimension settings its geometry is built from.

#include <cstdint>

#include "ShellLib/PositionGenerator.h"

namespace training {

// The schema's defaults where there is no registry object.
CTrainingSteps ReadTrainingSteps();
CTrainingGeometrySettings ReadTrainingGeometrySettings();
// Whether the machine carries two GNSS receivers (mast sensor type 1), so the second simulated
// receiver sends too.
bool ReadTrainingTwoReceivers();
// Whether the machine is positioned by a tracking total station reached through a radio module on
// the CAN bus (the station the training bus plays), and the prism constant its handler adds.
bool ReadTrainingQYJTotalStation();
// Whether the total station's target is the generator's second point: a grader's target on its
// right mast (the grader's first point is its left antenna).
bool ReadTrainingTargetOnSecondPoint();
double ReadTrainingPrismConstant();
// The function instance of the first simulated receiver: the cab receiver's on a machine whose
// receiver is mounted in the cab, else the left (or centre) receiver's.
uint8_t ReadTrainingFirstReceiverInstance();
// The configured start point (LeftNorthing, LeftEasting, LeftElevation; kNoValue when absent) as
// x easting, y northing, z height. The default, 0 east and 0 north, gives no easting or northing.
C3DCoord ReadTrainingStartPoint();
// Makes the point (the left blade tip on the ground) the start point of later starts.
void WriteTrainingStartPoint(const C3DCoord& point);

}  // namespace training
