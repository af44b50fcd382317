#include "Kelvor/control/GNCManagerDozer3D.h"

#include <cmath>

#include "Kelvor/control/GNC_3D_PositionMath.h"
#include "Kelvor/machine/Machine.h"
#include "SharedLib/time/VirtualTick.h"

namespace {

constexpr unsigned kAxisMask = CGNCManager_Dozer::kLiftBit | CGNCManager_Dozer::kTiltBit;

using Position3D::IsPresent;

}  // namespace

CGNCManager_Dozer_3D::CGNCManager_Dozer_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                           CGNCDevices* devices)
    : CGNCManager_3D(ioManager, stack, devices) {}

CGNCManager_Dozer_3D::~CGNCManager_Dozer_3D() = default;

void CGNCManager_Dozer_3D::SetAutoState(unsigned stateBits) {
  CGNCManager_Dozer::SetAutoState(HoldAutoState(stateBits));
}

// ---- Vertical error supervision ----

void CGNCManager_Dozer_3D::UpdateDeviationInterlock(double error) {
  const DWORD now = GetCurrentTickCount();
  const unsigned active = GetAutoControlsState(3);
  // An absent error (the guidance stale or invalid) says nothing about the blade: it neither
  // sets nor clears on grade or out of range, so automatics held off by a large deviation do not
  // come back merely because the guidance went quiet.
  if (IsPresent(error)) {
    bool onGrade = true;
    bool outOfRange = false;
    if ((active & kAxisMask) != 0) {
      const double e = std::fabs(error);
      // A blade above grade (a negative error: the design lies below the blade) is never too far
      // while a KWOBL feature works the blade down to it.
      const bool aboveWithKWOBL = error < 0 && IsAnyKWOBLFeatureActive();
      outOfRange = e > m_dMaximumControlsDeviation && !aboveWithKWOBL;
      onGrade = e <= m_dOnGradeThreshold || aboveWithKWOBL;
    }
    ApplyGradeState(onGrade, outOfRange, active, now);
  }
  UpdateOffGradeWarning(active, now);
}

double CGNCManager_Dozer_3D::SelectVerticalError(double left, double right) const {
  const bool hasLeft = IsPresent(left);
  const bool hasRight = IsPresent(right);
  if (!hasLeft && !hasRight) return kNoValue;
  if (!IsKWOBLFeature1Active()) {
    // The focus side alone, even when it has no value: the other side must not stand in for it.
    if (GetBladeFocus() == 0) return hasLeft ? left : kNoValue;
    if (GetBladeFocus() == 1) return hasRight ? right : kNoValue;
  }
  return hasLeft && hasRight ? (left + right) / 2.0 : kNoValue;
}
