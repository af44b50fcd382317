/*
 * Ties a cycle's guidance record to its plane and position, with design mode 0 without a plane.
 */
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"

// The mode reads the member because the parameter has been moved from; m_pDesignPlane must stay
// declared before m_nDesignMode.
CVerticalGuidanceParameters::CVerticalGuidanceParameters(std::shared_ptr<const CDesignPlaneParameters> plane,
                                                         std::shared_ptr<const CMachinePosition> position,
                                                         DWORD positionTime)
    : m_pDesignPlane(std::move(plane)),
      m_pPosition(std::move(position)),
      m_dwPositionTime(positionTime),
      m_nDesignMode(m_pDesignPlane ? m_pDesignPlane->m_nResult : 0) {}
