#pragma once
// What the plan view's coverage artists ask of the coverage subsystem: the extent of the open
// coverage grid and the thread of the coverage renderer. The coverage subsystem registers its
// answers at start-up; until it does (and in a program without it) no grid is open, so the
// coverage artists draw nothing.

#include <string>

#include "SharedLib/numeric/WorldRect.h"
#include "host/win/WinTypes.h"

class CCoverageServices {
 public:
  virtual ~CCoverageServices() = default;
  // World metres; empty when no grid is open.
  virtual CWorldRect GetOpenCoverageGridExtent() const { return CWorldRect(); }
  // The renderer's thread, whose priority a coverage artist raises when it draws; null without one.
  virtual HANDLE GetCoverageRendererThread() const { return nullptr; }
  // The text of the coverage value at the world point (metres) for the layer; empty without one.
  virtual std::string GetCoverageValueText(double /*x*/, double /*y*/, int /*layer*/) const { return {}; }
};

// Null puts the defaults back. Set before the views exist; read on their display threads.
void SetCoverageServices(CCoverageServices* services);
CCoverageServices& GetCoverageServices();
