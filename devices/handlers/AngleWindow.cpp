/*
 * Tests a direction against a window: unknown limits first, then the order of the zenith limits,
 * then the zenith range, and last the horizontal range with its wrap.
 */
#include "devices/handlers/AngleWindow.h"

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};
}  // namespace

bool CAngleWindow::IsInWindow(double zenith, double horizontal) const {
  if (m_dZenithLower == kNoValue || m_dZenithUpper == kNoValue || m_dHorizontalLeft == kNoValue ||
      m_dHorizontalRight == kNoValue) {
    return false;
  }
  if (m_dZenithUpper < m_dZenithLower) {
    WriteTraceIfEnabled(kWarning, "IsInWindow, upper angle (%f) is lower than lower angle (%f)!", m_dZenithUpper,
                        m_dZenithLower);
    return false;
  }
  if (zenith < m_dZenithLower || zenith > m_dZenithUpper) return false;
  if (m_dHorizontalRight > m_dHorizontalLeft) {
    return m_dHorizontalLeft <= horizontal && horizontal <= m_dHorizontalRight;
  }
  // From 6.0 to 0.5, 6.2 passes the first test and 0.3 the second, while 3.0 fails both; with
  // equal limits one of them holds for every angle.
  return horizontal >= m_dHorizontalLeft || horizontal <= m_dHorizontalRight;
}
