#pragma once
// The 2D graders steered by a blade cross-slope sensor.
//
// CGNCManager_Grader_2D_CrossSlopeKit: the blade cross-slope sensor, optionally a mainfall sensor
// on the machine body and a blade rotation sensor (which also drives the rotation dip
// reduction); no lift sensor.
//
// CGNCManager_Grader_2D_CrossSlopeKit_Lift: the kit plus one lift sensor (laser receiver or sonic
// tracer) on either side. The lift side's cylinder follows the lift sensor and the other side's
// the cross slope. While the lift side is not in automatic, an invalid lift reading is preceded by
// a zero sample, so that the cross-slope side keeps steering on the slope alone; while the lift
// side is in automatic no such sample is made, so a lift sensor that goes silent or bad is seen
// as such by the engine. In benching with autos allowed (control mode 4) lift readings are
// ignored and every cycle holds the lift at the benched height with a deviation sample of 0;
// without a lift sensor nothing is held or sent.
//
// CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM: the previous with the lift laser on an electric
// mast; the mast follows the strike and its readings reach the engine.

#include "Kelvor/control/GNCManagerGrader2D.h"

class CTypicalSensorData;

class CGNCManager_Grader_2D_CrossSlopeKit : public CGNCManager_Grader_2D {
 public:
  CGNCManager_Grader_2D_CrossSlopeKit(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                      CGNCDevices* devices);
  ~CGNCManager_Grader_2D_CrossSlopeKit() override;

  void ConfigureValves() override;
  void ConfigureSensors() override;
  void BindSensorData() override;
  CDesignPlaneSource GetDesignPlaneSource() override;
  double GetSideWeight() const override;

  int GetCrossSlopeId() const { return m_nCrossSlopeId; }
  int GetMainfallId() const { return m_nMainfallId; }
  int GetRotationId() const { return m_nRotationId; }
  const GNC::CImplementRecord& GetBodySet() const { return m_bodySet; }

 protected:
  // Set kind 0: the sensors on the machine body (the mainfall).
  GNC::CImplementRecord m_bodySet{0};
  int m_nCrossSlopeId;
  int m_nMainfallId;
  int m_nRotationId;
};

class CGNCManager_Grader_2D_CrossSlopeKit_Lift : public CGNCManager_Grader_2D_CrossSlopeKit {
 public:
  CGNCManager_Grader_2D_CrossSlopeKit_Lift(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                           CGNCDevices* devices);
  ~CGNCManager_Grader_2D_CrossSlopeKit_Lift() override;

  void SetAutoState(unsigned stateBits) override;
  void ConfigureValves() override;
  void BindSensorData() override;
  void RunControlCycle(DWORD now) override;
  double SelectVerticalError(double left, double right) const override;
  void OnEstimates(const GNC::CEstimates3D& estimates) override;

  virtual void OnLiftLaserReading(const CLiftSensorData& reading);
  virtual void OnLiftSonicReading(const CLiftSensorData& reading);
  virtual bool IsLiftReadingValid() const { return m_bLastLiftReadingValid; }

  int GetLiftSensorId() const { return m_nLiftId; }
  // 26 until the sinks are bound and without a lift sensor, else the lift sensor's slot (8 to 11).
  int32_t GetLiftStatusIndex() const { return m_nLiftIndex; }
  bool IsLiftOnLeft() const { return m_bLiftOnLeft; }
  bool IsLiftSideInAuto() const { return m_bLiftSideInAuto; }
  bool IsCrossSlopeSideInAuto() const { return m_bCrossSlopeSideInAuto; }

  // The reference ratio and side validity the machine position is published with.
  struct CPublication {
    double m_dWeight;
    bool m_bLeftValid;
    bool m_bRightValid;
  };
  CPublication ChoosePublication() const;

 protected:
  int m_nLiftId;
  bool m_bLiftSideInAuto = false;
  int32_t m_nLiftIndex = Dozer2D::eSlotNone;
  bool m_bLiftOnLeft = false;
  bool m_bCrossSlopeSideInAuto = false;
  bool m_bLastLiftReadingValid = false;
};

class CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM : public CGNCManager_Grader_2D_CrossSlopeKit_Lift {
 public:
  static constexpr int kLeftMastIndex = 12;
  static constexpr int kRightMastIndex = 13;

  using CGNCManager_Grader_2D_CrossSlopeKit_Lift::CGNCManager_Grader_2D_CrossSlopeKit_Lift;
  ~CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM() override;

  void BindSensorData() override;
  void OnLiftLaserReading(const CLiftSensorData& reading) override;
  bool IsLiftReadingValid() const override;
  void OnMastReading(int index, const CTypicalSensorData& reading);

  bool IsLastMastReadingValid() const { return m_bLastMastReadingValid; }

 private:
  bool m_bLastMastReadingValid = false;
};
