#pragma once
// The KWOBL dozer's machine definition. The machine reports its blade relative to its GNSS
// antenna, so the pipeline only estimates and reports poses: the KWOBL estimator on the sensors
// of implement 0 (a GNSS antenna, a gear direction source and a dynamic offsets source) and the
// application data calculator; no control errors, controller or actuator interface. Without
// implement 0 or one of those three sensors the definition builds nothing.

#include <memory>
#include <vector>

#include "gnc/MachineDefinition.h"
#include "gnc/MachineDescription.h"

namespace GNC {

class CMachineDefinitionDozerKWOBL : public CMachineDefinition {
 public:
  std::unique_ptr<CMachineDefinition> Clone() const override {
    return std::make_unique<CMachineDefinitionDozerKWOBL>(*this);
  }
  bool CreateComponents(CEngine& engine, CPipeline& pipeline) override;

  std::vector<CImplementRecord> m_vecImplements;
};

}  // namespace GNC
