#pragma once
// CGNC_2D_System: what every blade control manager that steers a blade from 2D sensors (angle
// sensors, laser receivers, sonic tracers, electric masts) shares on the sensor side. A manager
// derives from CGNCManagerBase and from this class, and hands itself in as `manager`.
//
// - The sensor adaptors turn device readings into samples of the sensor data hubs and into the
//   manager's sensor status codes. A reading without a value, or for no status slot (26), never
//   becomes a sample.
// - The rotation dip reduction takes the blade out of automatic for a moment while the machine
//   turns fast. The hold is a latch: while it lasts every SetAutoState of the manager must pass
//   its bits through HoldAutoState, so that no event, interlock or rebuild brings an axis back
//   before the hold's timer ends.
// - PublishMachinePosition turns the engine's estimate of the blade into the published machine
//   position, vertical guidance values and design plane, at most every 180 ms.
// - SetGainKeys names the 2D master gains in the engine configuration.
// - MakeLevelPlane and MakeTargetCrossSlopePlane are design-plane sources a manager can install.
//
// Everything runs on the I/O manager thread. Angles in radians, lengths in metres, program time
// in ms of the virtual tick; hub samples carry the reading's time stamp in seconds.

#include <cstdint>
#include <functional>
#include <memory>

#include "SharedLib/numeric/LowPassFilter.h"
#include "SharedLib/time/ElapsedTimeout.h"
#include "devices/framework/RateLimiter.h"
#include "gnc/Notifications.h"
#include "gnc/SensorDataHub.h"
#include "host/win/WinTypes.h"

class CDesignPlaneParameters;
class CGNCManagerBase;
class CLiftSensorData;
class CTypicalSensorData;
class CVerticalGuidanceSettings;

namespace GNC {
class CEstimates3D;
struct CApplicationParameters;
}  // namespace GNC

// A manager's design-plane source: the plane at a time (ms), or null for none.
using CDesignPlaneSource = std::function<std::shared_ptr<const CDesignPlaneParameters>(DWORD timeMs)>;

class CGNC_2D_System {
 public:
  // Sensor status slots of the machine position status that the adaptors treat specially.
  static constexpr int kBladeSlopeIndex = 2;
  static constexpr int kBladePitchIndex = 3;
  static constexpr int kMachinePitchIndex = 4;
  static constexpr int kBladeOnGroundIndex = 7;
  static constexpr DWORD kPublishPeriodMs = 200;
  static constexpr DWORD kPublishToleranceMs = 20;
  static constexpr DWORD kHighLowHoldMs = 980;
  static constexpr DWORD kSimpleHoldMs = 480;
  static constexpr double kDisplayFilterRate = 10.0;  // Hz

  // Reads the display filters' cut-off (DisplayItemFilterCutoff) and whether a generic machine
  // publishes a fixed pitch of 0; starts the publish limiter at the current tick.
  explicit CGNC_2D_System(double bladeWidth);
  virtual ~CGNC_2D_System();
  CGNC_2D_System(const CGNC_2D_System&) = delete;
  CGNC_2D_System& operator=(const CGNC_2D_System&) = delete;

  // Nothing here; the 3D system does its work in it. CGNCManagerBase has the same operation, so
  // a manager deriving from both overrides it once for the whole object and calls this one
  // where the system has work to do.
  virtual void RunControlCycle(DWORD now);

  // ---- Rotation dip reduction ----
  // Listens to the angle hub for the rotation sensor (blade rotation or yaw rate) and reads the
  // thresholds (degrees per second in the settings) and the method. A second call replaces the
  // first connection.
  void SetUpRotationDipReduction(CGNCManagerBase& manager, uint32_t rotationSensorId);
  bool IsDipHoldActive() const { return m_bDipActive; }
  // What a manager's SetAutoState must apply: nothing while the dip hold lasts.
  unsigned HoldAutoState(unsigned bits) const { return m_bDipActive ? 0u : bits; }

  // ---- Sensor adaptors ----
  // `index` is the manager's status slot (0 to 25), `sensorId` the hub id; with `report` the
  // status code goes to the manager's SetSensorStatus.
  static void ForwardLaserLiftReading(CGNCManagerBase& manager, const CLiftSensorData& reading, int index,
                                      uint32_t sensorId, bool report);
  static void ForwardLiftReading(CGNCManagerBase& manager, const CLiftSensorData& reading, int index, uint32_t sensorId,
                                 bool report);
  static void ForwardMastReading(CGNCManagerBase& manager, const CTypicalSensorData& reading, int index,
                                 uint32_t sensorId, bool report);
  // Also keeps the last machine pitch (index 4) and blade-on-ground reading (index 7).
  void OnAngleReading(CGNCManagerBase& manager, int index, uint32_t sensorId, bool report,
                      const CTypicalSensorData& reading);

  // ---- The machine position step ----
  // referenceRatio: the blade's reference point across the blade, as a fraction of the width from
  // the left tip. leftValid, rightValid: whether each side's cut/fill may be shown.
  void PublishMachinePosition(CGNCManagerBase& manager, const CDesignPlaneSource& planeSource,
                              const GNC::CEstimates3D& estimates, double referenceRatio, int bladeFocus, bool leftValid,
                              bool rightValid);

  // Names the lift, tilt, left, right and decoupling master gains; the auxiliary slot is left.
  static void SetGainKeys(GNC::CApplicationParameters& parameters);

  // Read by the 3D machine-position step.
  bool IsMachinePitchKnown() const { return m_bMachinePitchKnown; }
  bool IsBladeOnGroundKnown() const { return m_bBladeOnGroundKnown; }
  double GetLastMachinePitch() const { return m_dLastMachinePitch; }
  double GetLastBladeOnGroundReading() const { return m_dLastBladeOnGround; }
  double GetBladeWidth() const { return m_dBladeWidth; }

 protected:
  // The 3D machine-position step shares the publish rate and the cut/fill display filters.
  bool IsPublishDue(DWORD now) { return m_publishLimiter.IsDue(now); }
  double FilterLeftCutFill(double cutFill) { return FilterCutFill(m_leftDisplayFilter, cutFill); }
  double FilterRightCutFill(double cutFill) { return FilterCutFill(m_rightDisplayFilter, cutFill); }

 private:
  void OnRotationSample(CGNCManagerBase& manager, const GNC::CSensorDataAngle& sample);
  // The display filter's output, or 1e308 without filtering when the cut/fill is absent (an
  // absent value would spoil the filter's state for the values after it).
  static double FilterCutFill(LowPassFilter& filter, double cutFill);

  double m_dBladeWidth;
  LowPassFilter m_leftDisplayFilter{};
  LowPassFilter m_rightDisplayFilter{};
  CRateLimiter m_publishLimiter;
  bool m_bMachinePitchKnown = false;
  bool m_bBladeOnGroundKnown = false;
  double m_dLastMachinePitch = 1e308;
  double m_dLastBladeOnGround = 1e308;
  bool m_bFixedPitch = false;  // a generic machine set to publish a pitch of 0

  GNC::CSensorConnection m_dipConnection;
  double m_dHighDipThreshold = 0;  // rad/s
  double m_dLowDipThreshold = 0;   // rad/s
  bool m_bHighLowMethod = false;
  GNC::CSensorDataAngle m_previousRotation{};
  int32_t m_nRateBand = 0;  // the high/low method's band: 0 low, 2 high
  bool m_bDipActive = false;
  CElapsedTimeout m_dipTimer;
};

// A level plane (result 2) through the origin, from the message pool; null when the pool is
// exhausted.
std::shared_ptr<const CDesignPlaneParameters> MakeLevelPlane(DWORD timeMs);
// A plane (result 2) through the origin that rises across the blade, towards the right tip, at
// the target cross slope (0 under the lift method, and while no slope is set); null when the
// pool is exhausted.
std::shared_ptr<const CDesignPlaneParameters> MakeTargetCrossSlopePlane(const CVerticalGuidanceSettings& settings,
                                                                        DWORD timeMs);
