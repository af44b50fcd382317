#pragma once
// The records the blade control pipeline passes from step to step. The engine owns them; the
// machine definition creates them with the components, and their channel counts are fixed then,
// so a cycle allocates nothing.

#include <bitset>
#include <cmath>
#include <limits>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

class CEstimatesBase : public CSubSystemBase {
 public:
  virtual void Clear() = 0;
  // True when the last estimate gave at least one valid quantity.
  virtual bool HasValidEstimate() const = 0;
  // The sensors' sample interval as estimated (seconds); 0 when unknown.
  virtual double GetMeasurementPeriod() const = 0;
};

struct CChannelEstimate2D {
  double m_dValue = 0.0;  // metres for a lift channel, radians for a slope channel
  double m_dAuxiliary = 0.0;
  double m_dMeasurementTime = 0.0;    // seconds of engine time
  double m_dMeasurementPeriod = 0.0;  // seconds
  // Engine time since which the channel's own feedback sensor has repeated its reading bit for
  // bit; 0 when the estimator does not know.
  double m_dSteadySince = 0.0;
  int m_nSteadySensor = 0;  // the hub id of the sensor whose reading that is; 0 unknown
};

class CEstimates2D : public CEstimatesBase {
 public:
  explicit CEstimates2D(int channels) : m_nChannels(channels), m_vecChannels(static_cast<size_t>(channels)) {}
  void Clear() override { m_validMask.reset(); }
  bool HasValidEstimate() const override { return m_validMask.any(); }
  double GetMeasurementPeriod() const override;

  // Sets a channel valid only when its value is finite: a non-finite sample never becomes an estimate.
  void SetChannel(int channel, double value, double time, double period, double auxiliary = 0.0,
                  double steadySince = 0.0, int steadySensor = 0);
  bool IsValid(int channel) const {
    return channel >= 0 && channel < 16 && m_validMask.test(static_cast<size_t>(channel));
  }

  int m_nChannels;
  std::vector<CChannelEstimate2D> m_vecChannels;
  std::bitset<16> m_validMask;
};

// A frame: its origin and the directions of its x, y and z axes (a 4 x 4 homogeneous transform
// whose columns 0 to 2 are the axes and column 3 the origin). A component of 1e308 anywhere makes
// the frame invalid, and frames made from it are invalid too.
struct CFrame {
  C3DCoord m_origin;
  C3DCoord m_xAxis, m_yAxis, m_zAxis;
};

// The pose of one implement (1 the blade, 0 the machine body). On 3D machines the frame is in the
// design frame, with the velocity of travel (m/s) and a status: 0 direction unknown or solve
// failed, 1 no valid heading, 2 heading valid with a low-accuracy position in the track, 3 good.
// Refreshed says that this cycle's estimate wrote the frame: a frame left from an earlier cycle
// must not be steered by.
struct CImplementPose : CFrame {
  int m_nImplement = 0;
  C3DCoord m_velocity;
  int m_nStatus = 0;
  bool m_bRefreshed = false;
};

// The 3D pose record. On 2D machines the application data calculator fills the poses from the
// lift and slope estimates.
class CEstimates3D : public CEstimatesBase {
 public:
  // Marks every pose as not refreshed; the frames keep their values for the application.
  void Clear() override;
  bool HasValidEstimate() const override { return m_bValid; }
  double GetMeasurementPeriod() const override { return m_dMeasurementPeriod; }
  // Adds an entry for the implement unless it has one; the entry either way.
  CImplementPose& AddImplement(int implement);
  // The implement's entry, or null.
  CImplementPose* FindImplement(int implement);
  const CImplementPose* FindImplement(int implement) const;
  double m_dMeasurementTime = 0.0;
  double m_dMeasurementPeriod = 0.0;
  bool m_bValid = false;
  std::vector<CImplementPose> m_vecImplements;
  std::vector<C3DCoord> m_vecPoints;
};

enum EChannelState { eChannelActive = 0, eChannelHold = 1, eChannelAbsent = 2 };

struct CChannelError2D {
  double m_dError = 0.0;
  double m_dAuxiliary1 = std::numeric_limits<double>::quiet_NaN();
  double m_dAuxiliary2 = std::numeric_limits<double>::quiet_NaN();
  double m_dExtra[3] = {0.0, 0.0, 0.0};
  int m_nState = eChannelAbsent;
  double m_dMeasurementTime = 0.0;
  double m_dMeasurementPeriod = 0.0;
};

class CControlErrorBase : public CSubSystemBase {};

class CControlErrors2D : public CControlErrorBase {
 public:
  explicit CControlErrors2D(int channels) : m_vecChannels(static_cast<size_t>(channels)) {}
  std::vector<CChannelError2D> m_vecChannels;
  bool m_bFlag1 = false;
  bool m_bFlag2 = false;
};

// The three channels of the 3D control errors: dozer lift (m), tilt and pitch (rad); grader left
// lift, right lift and sideshift (m). The limit flag says the cross slope between the grader's
// sides is beyond the threshold and this side should give way.
struct CChannelError3D {
  double m_dError = 0.0;
  double m_dSpare1 = std::numeric_limits<double>::quiet_NaN();
  double m_dSpare2 = std::numeric_limits<double>::quiet_NaN();
  int m_nState = eChannelAbsent;
  bool m_bLimit = false;
};

class CControlErrors3D : public CControlErrorBase {
 public:
  CChannelError3D m_channels[3];
  double m_dMeasurementTime = 0.0;
  double m_dMeasurementPeriod = 0.0;
};

class CControlErrorsLiftTiltPitch3D : public CControlErrors3D {};
class CControlErrorsLeftRightSideshift3D : public CControlErrors3D {};

struct CChannelVelocity {
  double m_dVelocity = 0.0;  // metres or radians per second, positive raises
  bool m_bValid = false;
  double m_dMeasurementTime = 0.0;
};

class CActuatorVelocityBase : public CSubSystemBase {};

class CActuatorVelocities : public CActuatorVelocityBase {
 public:
  explicit CActuatorVelocities(int channels) : m_vecChannels(static_cast<size_t>(channels)) {}
  std::vector<CChannelVelocity> m_vecChannels;
};

struct CActuatorCommand {
  int m_nActuatorId = 0;
  double m_dCommand = 0.0;  // the valve drive value; 0 is neutral
  bool m_bValid = false;
};

using CActuatorCommandList = std::vector<CActuatorCommand>;

class CActuatorCommands : public CSubSystemBase {
 public:
  explicit CActuatorCommands(const std::vector<int>& actuatorIds);
  CActuatorCommandList m_vecCommands;
};

}  // namespace GNC
