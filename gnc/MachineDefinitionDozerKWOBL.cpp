/*
 * Builds a pipeline that only estimates and reports poses, and returns before any pose entry
 * exists when the body or the estimator cannot be had.
 */
#include "gnc/MachineDefinitionDozerKWOBL.h"

#include "gnc/ADC_2D.h"
#include "gnc/Engine.h"
#include "gnc/SE_Dozer_KWOBL.h"

namespace GNC {

bool CMachineDefinitionDozerKWOBL::CreateComponents(CEngine& engine, CPipeline& pipeline) {
  for (int& divider : pipeline.m_nDividers) divider = 1;
  const CImplementRecord* body = FindImplement(m_vecImplements, 0);
  if (!body) {
    engine.Log(CEngine::eLogError, "GNC machine definition has no machine body");
    return false;
  }
  pipeline.m_pSE = CSE_Dozer_KWOBL::Create(&engine, *body);
  if (!pipeline.m_pSE) return false;
  pipeline.m_pEstimates3D = std::make_shared<CEstimates3D>();
  pipeline.m_pEstimates3D->AddImplement(0);
  pipeline.m_pEstimates3D->AddImplement(1);
  pipeline.m_pEstimates3D->m_vecPoints.assign(4, GetInvalidCoord());
  // Both pointers share one object, so what is written as estimates is at once the poses, with no
  // conversion step.
  pipeline.m_pEstimates = pipeline.m_pEstimates3D;
  pipeline.m_pADC = std::make_unique<CADC_KWOBL>(&engine);
  return true;
}

}  // namespace GNC
