#pragma once
// What the inner managers' base tells the controls state manager. The manager itself belongs to
// the blade control engine (a library above this one); the inner manager that owns it hands it
// over through this interface.

#include "host/win/WinTypes.h"

class CControlsStateInterface {
 public:
  // 0 none, 1 off design, 2 on a design, 3 design data loading.
  virtual void SetDesignState(int state, DWORD tick) = 0;
  virtual void SetDataLoading(bool loading) = 0;
  virtual void OnGuidanceSettingsChanged() = 0;
  virtual void Reset() = 0;

 protected:
  ~CControlsStateInterface() = default;
};
