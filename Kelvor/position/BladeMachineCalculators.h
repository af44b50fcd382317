#pragma once
// The dozer and grader position calculators: the standard blade calculator with the machine's
// dimension converter and its blade controllers. The dozer (and every blade machine that is not a
// grader or milling machine) has a lift and a tilt controller; the grader and the milling machine
// a left lift, a right lift and a sideshift controller. Each controller is made for a valve that
// is under automatic control, from the update interval and a sensor model code that picks its
// gain set; a change of guidance source rebuilds the controllers that exist.
// I/O manager thread only.

#include "Kelvor/position/DimensionConverter.h"
#include "Kelvor/position/StandardBladeCalculator.h"

class CHorizontalGuidanceParameters;

class CDozerMachinePositionCalculator : public CStandardBladeCalculator {
 public:
  // Without an input source the converter reads the settings.
  CDozerMachinePositionCalculator(CCollaborators collaborators, CStandardMachineFacts facts,
                                  CStandardCalculatorSettings settings, CBladeMachineParts parts,
                                  CStandardDimensionConverter::CInputSource source = {},
                                  std::unique_ptr<COrientationEstimator> orientation = nullptr,
                                  std::unique_ptr<CPitchEstimator> pitch = nullptr);

  int GetLiftModel() const;
  int GetTiltModel() const;
  // The blade centre; on method 8 lowered by the lift reading (a laser on the left), or the tip
  // of a sonic side lowered by its reading.
  int GetDesignPlaneSource(const CMachinePosition& position, CDesignPlaneParameters& plane) const override;

 protected:
  CStandardDimensionConverter& GetDimensionConverter() override { return m_converter; }
  void OnGuidanceSourceChanged() override;

 private:
  CDozerStandardDimensionConverter m_converter;
};

class CGraderMachinePositionCalculator : public CStandardBladeCalculator {
 public:
  CGraderMachinePositionCalculator(CCollaborators collaborators, CStandardMachineFacts facts,
                                   CStandardCalculatorSettings settings, CBladeMachineParts parts,
                                   CStandardDimensionConverter::CInputSource source = {},
                                   std::unique_ptr<COrientationEstimator> orientation = nullptr,
                                   std::unique_ptr<CPitchEstimator> pitch = nullptr);

  // The sensor model of a side (0 left, 1 right) from its guidance source and the other side's;
  // a side without one takes the other's.
  int GetSideModel(int side) const;
  ~CGraderMachinePositionCalculator() override;
  bool IsSideshiftControlsOn() const { return m_bSideshiftOn; }
  DWORD GetHorizontalGuidanceState() const { return m_dwHorizontalGuidanceState; }
  void OnSimpleUIEvent(unsigned code, unsigned parameter) override;
  using CStandardBladeCalculator::ProcessMessage;
  // The sideshift loop: steers the blade across the guided line while sideshift controls are on.
  void ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) override;
  void OnHorizontalGuidance(const CHorizontalGuidanceParameters& guidance);
  // With cross slope on one side the plane goes through the other tip, lowered by its lift
  // reading scaled by that side's lift factor; dual cross slope (or benching) takes the centre.
  int GetDesignPlaneSource(const CMachinePosition& position, CDesignPlaneParameters& plane) const override;
  // The standard dimensions, then the lift factors b / (b - in-from-tip), b = P + (W - P) / 2.
  void LoadMachineDimensions() override;
  double GetLeftLiftFactor() const { return m_dLeftLiftFactor; }
  double GetRightLiftFactor() const { return m_dRightLiftFactor; }

 protected:
  CStandardDimensionConverter& GetDimensionConverter() override { return m_converter; }
  void OnGuidanceSourceChanged() override;

 private:
  int OwnSideModel(int side) const;

  CGraderStandardDimensionConverter m_converter;
  bool m_bSideshiftOn;
  DWORD m_dwHorizontalGuidanceState = 64000;
  DWORD m_dwReportedHorizontalState = 64000;
  double m_dLeftLiftFactor = 1;
  double m_dRightLiftFactor = 1;
};
