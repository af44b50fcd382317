#pragma once
// The machine symbol as the run screen's pages see it: a foreground artist fed machine positions
// and position statuses, with a warning sign and widths it can reload. The plan-view symbols live
// in Kelvor_views, above this library, which registers the factory at start-up; with none
// registered CreateMachineSymbolArtist gives null and logs that no symbol is drawn. The
// factory is set once at start-up, before any window thread asks for it.

#include <functional>
#include <memory>

#include "ShellLib/runscreen/NonThreadedArtist.h"

class CMachinePosition;
class CMachinePositionStatus;

class CMachineSymbolArtist : public CNonThreadedForegroundArtist {
 public:
  using CNonThreadedForegroundArtist::CNonThreadedForegroundArtist;
  virtual void OnMachinePosition(const std::shared_ptr<const CMachinePosition>& position) = 0;
  virtual void SetPositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status) = 0;
  virtual void ShowWarningSign(bool show) = 0;
  virtual void ReloadDimensions() = 0;
  // The symbol is rebuilt on the next frame.
  virtual void InvalidateSymbol() = 0;
};

using MachineSymbolFactory = std::function<std::unique_ptr<CMachineSymbolArtist>(CCanvasUnion*, TraceCategory*)>;

void SetMachineSymbolFactory(MachineSymbolFactory factory);
std::unique_ptr<CMachineSymbolArtist> CreateMachineSymbolArtist(CCanvasUnion* canvas, TraceCategory* trace);
