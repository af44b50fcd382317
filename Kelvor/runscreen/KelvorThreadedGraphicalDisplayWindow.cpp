#include "Kelvor/runscreen/KelvorThreadedGraphicalDisplayWindow.h"

void CKelvorViewPanState::CheckPanReset(const CPanCheckPosition* position) {
  if (!m_bPanned || !position) return;
  if (!position->m_bHighAccuracy && !(m_bLowAccuracyCounts && position->m_bLowAccuracyOrBetter)) return;
  const double x = position->m_dFocusX;
  const double y = position->m_dFocusY;
  if (m_panX == kNoPosition) {
    m_panX = x;
    m_panY = y;
    return;
  }
  const double dx = x - m_panX;
  const double dy = y - m_panY;
  if (dx * dx + dy * dy > 1.0) {
    m_bPanned = false;
    m_panX = kNoPosition;
    m_panY = kNoPosition;
  }
}
