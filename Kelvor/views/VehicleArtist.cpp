/*
 * Turns guidance offsets along the blade into ratios of its width, then applies the ratios to the
 * tip coordinates to place the guidance points. Positions supply the status and, for one machine
 * class, the width. The ratios are stored, so they change only when UpdateFocusRatios runs.
 */
#include "Kelvor/views/VehicleArtist.h"

#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"

CVehicleArtist::CVehicleArtist(CCanvasUnion* canvas, TraceCategory* trace, const CVehicleArtistConfig& config)
    : CMachineSymbolArtist(canvas, trace), m_config(config), m_nBladeFocus(config.m_nBladeFocus) {}

CVehicleArtist::~CVehicleArtist() = default;

void CVehicleArtist::UpdateMachinePosition(const std::shared_ptr<const CMachinePosition>& position) {
  m_pPosition = position;
  // A null position clears the stored one but leaves the last status and blade width in force.
  if (!position) return;
  m_pStatus = position->GetStatus();
  const C3DCoord& left = position->LeftPosition;
  const C3DCoord& right = position->RightPosition;
  if (m_config.m_nMachineClass == eKWOBLTTT && left.x != kNoValue && left.y != kNoValue && left.z != kNoValue &&
      !(right == CMachinePosition::kInvalidPoint))
    m_dBladeWidth = Distance(left, right);
}

void CVehicleArtist::SetPositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status) {
  m_pStatus = status;
}

void CVehicleArtist::ReadBladeFocus() {
  // The refresh rewrites m_config, so it must come before the focus is copied and the ratios are
  // computed.
  if (m_config.m_refresh) m_config.m_refresh(m_config);
  m_nBladeFocus = m_config.m_nBladeFocus;
  UpdateFocusRatios();
}

void CVehicleArtist::UpdateFocusRatios() {
  double first = kNoValue, second = kNoValue;
  if (m_config.m_focusOffsets) m_config.m_focusOffsets(m_dBladeWidth, &first, &second);
  // Guards the divisions below: without a usable width the first ratio falls back to the blade's
  // middle. With width 4 and first offset 1 it is 0.25.
  const bool width = m_dBladeWidth != kNoValue && m_dBladeWidth != 0;
  m_dFirstFocusRatio = width && first != kNoValue ? first / m_dBladeWidth : 0.5;
  m_dSecondFocusRatio = width && second != kNoValue ? second / m_dBladeWidth : kNoValue;
}

bool CVehicleArtist::GetFocusPoints(C3DCoord* first, C3DCoord* second) const {
  if (!m_pPosition || !m_pPosition->m_pGuidanceSettings || !m_pPosition->m_pGuidanceSettings->Is3DGuidanceMethod())
    return false;
  // Height is 0 because only plan coordinates are kept. Tips at x 10 and 14 with ratio 0.25 put
  // the first point at x 11.
  const C3DCoord left{m_dLeftTipX, m_dLeftTipY, 0};
  const C3DCoord right{m_dRightTipX, m_dRightTipY, 0};
  if (left.x == kNoValue || right.x == kNoValue) return false;
  *first = left + (right - left) * m_dFirstFocusRatio;
  *second =
      m_dSecondFocusRatio != kNoValue ? right - (right - left) * m_dSecondFocusRatio : CMachinePosition::kInvalidPoint;
  return true;
}
