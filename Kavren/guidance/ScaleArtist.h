#pragma once
// The scale bar of the paving views: the shared scale-bar artist in the unit of
// "Display.Units.Distance". Its view calls ReloadUnits on configuration change 15.

#include "ShellLib/runscreen/ScaleArtist.h"

namespace kavren {

class CScaleArtist : public CScaleArtistBase {
 public:
  CScaleArtist(CCanvasUnion* canvas, TraceCategory* trace);
};

}  // namespace kavren
