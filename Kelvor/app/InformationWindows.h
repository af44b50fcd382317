#pragma once
// The grade program's information windows on the run screen: the display line set and the
// seven information display windows, made through the factory the run-screen composition asks
// (RunScreenComposition.h). UI thread only.

#include <functional>

#include "Kelvor/runscreen/RunScreenDisplay.h"

class CDisplayWindow;

// The application's graphical view of a slot, null while it is not made.
using RunScreenViewLookup = std::function<CDisplayWindow*(ERunScreenView view)>;

// Registers the factory (start-up) and removes it again. The views come from `views`, which must
// answer until the factory is removed.
void RegisterInformationWindowFactory(RunScreenViewLookup views);
void UnregisterInformationWindowFactory();
