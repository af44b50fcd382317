#pragma once
// CGNCManager_Dozer_3D: the blade control manager of a track-type dozer guided in 3D (one or two
// GNSS receivers, or a total station, on masts on the blade): the dozer manager joined with the 3D
// blade control system (CGNCManager_3D). It adds its own supervision of the vertical error (on grade, out of range and
// the off-grade warning) and its own rule for combining the left and right error, and it is the base of the
// laser-augmented, total-station, KWOBL and compactor managers.
//
// Out of range is the deviation interlock of the base: while it is set the dozer manager keeps
// every axis out of automatic. An absent error (no fresh guidance) changes neither on grade nor
// out of range. While the rotation dip hold lasts no axis comes back into automatic.
//
// I/O manager thread only.

#include <memory>

#include "Kelvor/control/GNCManager3D.h"
#include "Kelvor/control/GNCManagerDozer.h"

class CGNCManager_Dozer_3D : public CGNCManager_3D<CGNCManager_Dozer> {
 public:
  CGNCManager_Dozer_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices);
  ~CGNCManager_Dozer_3D() override;

  void SetAutoState(unsigned stateBits) override;
  void UpdateDeviationInterlock(double error) override;
  double SelectVerticalError(double left, double right) const override;

  bool IsOnGrade() const { return m_bWithinThreshold; }
  bool IsOutOfRange() const { return m_bDeviationInterlock; }
};
