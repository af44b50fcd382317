#pragma once
// Machine facts that a test sets by hand, for the machine position status to ask; registers
// itself while it lives (ScopedPositionStatusFacts) or is registered by the test.

#include <memory>

#include "SharedLib/position/PositionStatusFacts.h"

class CFixedPositionStatusFacts : public CPositionStatusServices {
 public:
  const CPositionStatusFacts& GetFacts() const override { return m_facts; }
  CPositionStatusFacts m_facts;
};

// A GNSS machine guiding with a 3D method, registered for the life of the object.
class CScopedPositionStatusFacts {
 public:
  CScopedPositionStatusFacts() {
    m_pFacts->m_facts.m_bHas3DPositioning = true;
    m_pFacts->m_facts.m_bIs3DSystem = true;
    m_pFacts->m_facts.m_nGuidanceMethod = 0;
    SetPositionStatusServices(m_pFacts);
  }
  ~CScopedPositionStatusFacts() { SetPositionStatusServices(nullptr); }
  CScopedPositionStatusFacts(const CScopedPositionStatusFacts&) = delete;
  CScopedPositionStatusFacts& operator=(const CScopedPositionStatusFacts&) = delete;

  CPositionStatusFacts& Facts() { return m_pFacts->m_facts; }

 private:
  std::shared_ptr<CFixedPositionStatusFacts> m_pFacts = std::make_shared<CFixedPositionStatusFacts>();
};
