#pragma once
// The grade program's answers to the machine position status's questions. The machine facts are
// read from the machine configuration when the services are made (at start-up, after the
// registry is initialised) and again on Refresh. The vertical guidance method and the navigation
// design model change while the program runs (the operator's method choice, every design load),
// so those two are read afresh at each question. The guidance sources and the controls state are
// not answered yet: they keep the defaults of CPositionStatusFacts, which allow no automatic
// control.

#include <memory>

#include "SharedLib/position/PositionStatusFacts.h"

class CProgramPositionStatusServices : public CPositionStatusServices {
 public:
  CProgramPositionStatusServices() { Refresh(); }
  // The answer lives in the asking thread's own copy until that thread asks again.
  const CPositionStatusFacts& GetFacts() const override;
  // On the thread that owns the machine configuration, while no cycle runs.
  void Refresh();

 private:
  CPositionStatusFacts m_facts;
};
