#pragma once
// The engine's clock: the program tick in seconds.

#include "SharedLib/time/VirtualTick.h"

namespace GNC {

class CTimeSource {
 public:
  virtual ~CTimeSource() = default;
  virtual double Now() const { return GetCurrentTickCount() / 1000.0; }
};

}  // namespace GNC
