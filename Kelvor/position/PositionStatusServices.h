#pragma once
// The grade program's answers to the machine position status's questions: the machine facts,
// read from the machine configuration when the services are made (at start-up, after the
// registry is initialised) and again on Refresh. The vertical guidance settings and the controls
// state are not in this build yet: they keep the defaults of CPositionStatusFacts, which allow no
// automatic control.

#include <memory>

#include "SharedLib/position/PositionStatusFacts.h"

class CProgramPositionStatusServices : public CPositionStatusServices {
 public:
  CProgramPositionStatusServices() { Refresh(); }
  const CPositionStatusFacts& GetFacts() const override { return m_facts; }
  // On the thread that owns the machine configuration, while no cycle runs.
  void Refresh();

 private:
  CPositionStatusFacts m_facts;
};
