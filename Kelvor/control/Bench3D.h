#pragma once
// What the 3D managers' benches read, write and answer outside the bench rules: the sensors a
// benched 3D system averages, the newest position, the bench height and its adjustment, the laser
// bench settings and answers, and the laser augmentation's geometry and corrections. I/O manager
// thread only.

#include <memory>

#include "Kelvor/control/GNC3DBench.h"
#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNC_3D_System.h"
#include "Kelvor/control/GNC_Averagers.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "gnc/Records.h"

namespace Bench3D {
// The sensors the 3D system of `system` averages while benched.
CAveragedSensors AveragedSensors(const CGNC_3D_System& system);
std::shared_ptr<const CMachinePosition> RecentPosition(DWORD maxAgeMs);
double ReadBenchHeightAdjustment();
void WriteBenchHeight(double height);
void WriteBenchHeightAdjustment(double adjustment);
double ReadDivergeLimit();
double ReadMaximumStrikeDeviation();
double ReadMinInterPlanesDistance();
// BenchPoint and ExpectedOffsetFromGPS into the laser settings, then configuration change 28.
void StoreLaserBench(const C3DCoord& strike, double offset);
void AnswerLaserBench(const std::shared_ptr<const CRequest>& request, LONG code,
                      const C3DBenchHost::CCandidates& candidates);
void AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code);
// The laser receiver sits on the right mast (else the left).
bool IsLaserOnRightMast(bool initial);
// Sensor status 14 of a laser reading as the augmentation states it; while a bench runs the
// machine is not "Not Benched" (18): it shows whether strikes arrive (1) or not (16).
int LaserSensorStatus(const CLaserAugmentationCalculator& laser, bool benchRunning, bool strike);
// The laser readings come from the right mast's sink: the receiver is there, or the system has
// its single GNSS receiver on the right (system types 2 and 30).
bool ReadsRightLaser(bool rightMast);
// The position of the antenna on the receiver's mast from its receiver's last record; absent
// unless that record is valid (a no-data record carries zeros).
C3DCoord LaserAntenna(const CGNC_3D_System::CReceiverSlot& slot);
// This cycle's laser geometry: the strike placed from the antenna along the blade's axes (the
// mast stands on the blade). No blade pose leaves the geometry as it was and gives false.
bool UpdateLaserGeometry(CLaserAugmentationCalculator& laser, double laserHeight, const GNC::CEstimates3D& estimates,
                         const C3DCoord& antenna);
// The laser's correction to the master GNSS receiver; nothing without one or without a master.
void HandOffCorrection(CGNCDevices* devices, double correction);
// The laser corrects the blade tip elevations, and the centre with them, which stays their mean.
void CorrectBladeTips(const CLaserAugmentationCalculator& laser, CMachinePosition& position);
}  // namespace Bench3D
