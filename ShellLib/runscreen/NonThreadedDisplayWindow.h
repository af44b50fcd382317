#pragma once
// The display window kind painted on the UI thread (the information display window derives from
// it); the threaded kind is ThreadedGraphicalDisplayWindow.h. Painting stays with the subclass.

#include "SharedLib/ui/DisplayWindow.h"

class CNonThreadedDisplayWindow : public CDisplayWindow {
 public:
  bool IsDrawnByUIThread() override { return true; }
};
