#pragma once
// Test helper: a beeper without settings of its own (nothing stored or loaded), for tests of the
// beeper and of whatever sounds it.

#include "SharedLib/toolkit/Beeper.h"

class CTestBeeper : public CBeeper {
 public:
  bool HasChanged() override { return false; }
  void Reload() override {}
  void Store() override {}
  void Load() override {}
  void Save() override {}
};
