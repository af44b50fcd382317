/*
 * Ends a manual pan once the machine has moved away from a remembered point, and passes circle-fit
 * progress to the view's bar. Machine positions are reduced to a CPanCheckPosition first, so the
 * pan rule itself needs no machine.
 */
#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"

#include "Kelvor/machine/Machine.h"
#include "Kelvor/runscreen/CircleFitProgressBarArtist.h"
#include "SharedLib/position/CircleFitProgress.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"

void CKelvorViewPanState::CheckPanReset(const CPanCheckPosition* position) {
  if (!m_bPanned || !position) return;
  if (!position->m_bHighAccuracy && !(m_bLowAccuracyCounts && position->m_bLowAccuracyOrBetter)) return;
  const double x = position->m_dFocusX;
  const double y = position->m_dFocusY;
  // Testing X alone is enough, because both coordinates are set and cleared together.
  if (m_panX == kNoPosition) {
    m_panX = x;
    m_panY = y;
    return;
  }
  const double dx = x - m_panX;
  const double dy = y - m_panY;
  // Squared metres are compared, which needs no root; a move of exactly 1 m keeps the pan.
  // Clearing the point makes the next pan remember a new one.
  if (dx * dx + dy * dy > 1.0) {
    m_bPanned = false;
    m_panX = kNoPosition;
    m_panY = kNoPosition;
  }
}

void CKelvorThreadedGraphicalDisplayWindow::UpdateAutoPanSuspension(
    const std::shared_ptr<const CMachinePosition>& position) {
  if (!position || !position->GetStatus()) {
    // Goes through the virtual overload, so an override also learns that there is no position.
    UpdateAutoPanSuspension(static_cast<const CPanCheckPosition*>(nullptr));
    return;
  }
  const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
  const CPanCheckPosition check{position->GetStatus()->IsHighAccuracy(), position->GetStatus()->IsAtLeastLowAccuracy(),
                                focus.x, focus.y};
  UpdateAutoPanSuspension(&check);
}

void CKelvorThreadedGraphicalDisplayWindow::OnInitialise() {
  // A repeated call must not add a second bar.
  if (!ShowsCircleFitProgress() || m_pCircleFitProgress) return;
  m_pCircleFitProgress = new CCircleFitProgressBarArtist(GetCanvas(), nullptr);
  AddArtist(m_pCircleFitProgress, kForeground);
}

bool CKelvorThreadedGraphicalDisplayWindow::ShowsCircleFitProgress() const {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  return machine && machine->m_bIsExcavator3DSingle;
}

void CKelvorThreadedGraphicalDisplayWindow::ProcessMessage(std::shared_ptr<const CCircleFitProgress> progress) {
  if (m_pCircleFitProgress && progress) m_pCircleFitProgress->SetProgress(progress->GetFraction());
}
