#pragma once
// CProgramNavigationCalculator: the guidance-only machines' navigation calculator. It reads each
// cycle's design plane, machine position and vertical guidance settings, has the navigation
// calculation (gnc/navcalc) compute the cut and fill of each blade tip, the grade and
// automatic-controls events and the valves' control errors (millimetres: the lift valves of a
// two-lift-valve blade, the lift of a blade-centre machine), and publishes the events. The
// controls state manager of the inner manager gives the active valves.
//
// I/O manager thread only.

#include <memory>

#include "gnc/NavigationCalculator.h"
#include "gnc/navcalc/NavigationCalculation.h"

class CControlsStateInterface;

// The machine's settings as the calculation takes them (a settings reload reads them again).
CNavigationCalculationSettings ReadNavigationCalculationSettings();

class CProgramNavigationCalculator : public CNavigationCalculator {
 public:
  // Without controls no valve counts as active.
  explicit CProgramNavigationCalculator(CControlsStateInterface* controls,
                                        CNavigationCalculationSettings settings = ReadNavigationCalculationSettings());

  bool ComputeVerticalGuidance(const CDesignPlaneParameters& plane, const CMachinePosition& position,
                               const CVerticalGuidanceSettings& settings,
                               CVerticalGuidanceParameters& parameters) override;
  void UpdateGuidanceState(DWORD now, const CVerticalGuidanceSettings& settings,
                           const std::shared_ptr<const CVerticalGuidanceParameters>& parameters) override;
  CControlErrors GetControlErrors(const CVerticalGuidanceParameters& parameters, const CMachinePositionStatus& status,
                                  int leftSource, int rightSource) override;
  bool IsOffGrade() const override { return !m_calculation.IsWithinTolerance(); }
  void ReloadSettings() override { m_calculation.Reload(ReadNavigationCalculationSettings()); }

  // The single guidance value of the two sides: the mean of both, or the one that is known.
  static double SingleValue(double left, double right);
  const CNavigationCalculation& GetCalculation() const { return m_calculation; }

 private:
  BYTE ActiveValves() const;

  CControlsStateInterface* m_pControls;
  CNavigationCalculation m_calculation;
  BYTE m_bLastActive = 0;
  int m_nSideIndicator = 0;
};
