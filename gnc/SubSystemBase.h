#pragma once
// The base of every blade control component and record, and the five component bases the
// pipeline runs in the order SE, CEC, CTL, ACT_INT, ADC. Components are owned by the engine and
// deleted through their virtual destructor.

#include <string>

namespace GNC {

class CEngine;
class CEstimatesBase;
class CEstimates3D;
class CControlErrorBase;
class CActuatorVelocityBase;
class CActuatorCommands;

class CSubSystemBase {
 public:
  virtual ~CSubSystemBase() = default;
  // The engine time of the current epoch, seconds.
  virtual void Tick(double /*time*/) {}
  virtual std::string Describe() const { return {}; }
};

class CStateEstimatorBase : public CSubSystemBase {
 public:
  explicit CStateEstimatorBase(CEngine* engine) : m_pEngine(engine) {}
  virtual std::string GetName() const = 0;
  virtual void Estimate(CEstimatesBase& estimates) = 0;

 protected:
  CEngine* m_pEngine;
};

class CControlErrorCalculatorBase : public CSubSystemBase {
 public:
  explicit CControlErrorCalculatorBase(CEngine* engine) : m_pEngine(engine) {}
  virtual void Calculate(const CEstimatesBase& estimates, CControlErrorBase& errors) = 0;
  virtual void OnActuatorActivation(unsigned activation) = 0;

 protected:
  CEngine* m_pEngine;
};

class CControllerBase : public CSubSystemBase {
 public:
  explicit CControllerBase(CEngine* engine) : m_pEngine(engine) {}
  virtual void Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
                       CActuatorVelocityBase& velocities) = 0;
  virtual void RestoreDefaultGains() = 0;
  // Whether the channel's controller demanded motion in its last step: its error lay beyond the
  // deadband, so its valve was driven. False where a controller does not say.
  virtual bool IsDrivingChannel(size_t /*channel*/) const { return false; }

 protected:
  CEngine* m_pEngine;
};

class CActuatorInterfaceBase : public CSubSystemBase {
 public:
  explicit CActuatorInterfaceBase(CEngine* engine) : m_pEngine(engine) {}
  virtual void Convert(const CActuatorVelocityBase& velocities, CActuatorCommands& commands) = 0;

 protected:
  CEngine* m_pEngine;
};

class CApplicationDataCalculatorBase : public CSubSystemBase {
 public:
  explicit CApplicationDataCalculatorBase(CEngine* engine) : m_pEngine(engine) {}
  virtual void Calculate(const CEstimatesBase& estimates, CEstimates3D& estimates3D) = 0;
  virtual void OnControlErrors(const CControlErrorBase& /*errors*/) {}

 protected:
  CEngine* m_pEngine;
};

// The name a component is logged and described by: its class name without the namespace, as
// "class CName"; "(null)" for a missing component.
std::string ComponentName(const CSubSystemBase* component);

}  // namespace GNC
