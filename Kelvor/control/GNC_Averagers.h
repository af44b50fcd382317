#pragma once
// The benching averagers. While a 3D machine is benched (held still so that its sensors can be
// referenced to a known point) each sensor in use gets an averager, installed as that sensor's
// transform in its sensor data hub: every sample feeds the averager and the engine's listeners
// receive the running average since the bench started in place of the raw sample. The bench
// logic then reads each averager's sample count and whether its sensor held still.
//
// An averager is shared: the averager list holds one share, the installed transform another, so
// it lives until both are gone. Its buffer only grows while it averages. The stability limits are
// read from the settings (Machine\GPS) when asked. I/O manager thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "SharedLib/stats/AveragingBuffers.h"
#include "gnc/Notifications.h"
#include "gnc/SensorData3D.h"

class CGNC_AveragerBase {
 public:
  virtual ~CGNC_AveragerBase() = default;
  // The scatter the stability test measures.
  virtual double GetSpread() const = 0;
  virtual unsigned GetCount() const = 0;
  virtual bool IsStable() const = 0;
};

class CGNC_AveragerAngles : public CGNC_AveragerBase {
 public:
  // The sample's time and status with the mean angle so far.
  GNC::CSensorDataAngle Average(const GNC::CSensorDataAngle& sample);
  // Population variance, rad^2.
  double GetSpread() const override { return m_buffer.GetVariance(); }
  unsigned GetCount() const override { return m_buffer.m_dwCount; }
  // The variance below the square of BenchMaximumTiltDeviation.
  bool IsStable() const override;

 private:
  CAveragingDoubleBuffer m_buffer;
};

class CGNC_Averager3DPoint : public CGNC_AveragerBase {
 public:
  // The sample's time with the mean point so far; the accuracies are 0.
  GNC::CSensorData3DPoint Average(const GNC::CSensorData3DPoint& sample);
  // The length of the per-axis variances.
  double GetSpread() const override;
  unsigned GetCount() const override { return m_buffer.m_dwCount; }
  // Each axis's variance at most the square of that axis of BenchMaximum3DPosDeviation.
  bool IsStable() const override;

 protected:
  CAveraging3DCoordBuffer m_buffer;
};

class CGNC_AveragerGPS : public CGNC_Averager3DPoint {
 public:
  // The sample's time and epoch with the mean point so far; the accuracies are 0.
  GNC::CSensorDataGPS Average(const GNC::CSensorDataGPS& sample);
};

// The sensors a bench averages and the ids they publish under.
struct CAveragedSensors {
  bool m_bBladeSlope = false;
  bool m_bBladePitch = false;
  bool m_bBladeRotation = false;
  bool m_bMachinePitch = false;
  bool m_bTotalStation = false;  // else the GNSS receivers
  bool m_bDualReceivers = false;
  uint32_t m_nBladeSlopeId = 0;
  uint32_t m_nBladePitchId = 0;
  uint32_t m_nBladeRotationId = 0;
  uint32_t m_nMachinePitchId = 0;
  uint32_t m_nTargetId = 0;
  uint32_t m_nLeftReceiverId = 0;
  uint32_t m_nRightReceiverId = 0;
};

using CAveragerList = std::vector<std::shared_ptr<CGNC_AveragerBase>>;

// Appends an averager for each sensor in use, in the order blade slope, blade pitch, blade
// rotation, machine pitch, then the total-station target or the left (and with dual receivers
// the right) receiver, and installs it as that sensor's hub transform. A sensor that has a
// transform already keeps it: its new averager is listed but receives no samples.
void StartSensorAveraging(const CAveragedSensors& sensors, CAveragerList& averagers);
// Removes the transforms of every id, installed or not, and empties the list.
void StopSensorAveraging(const CAveragedSensors& sensors, CAveragerList& averagers);
