#pragma once
// The grade program's information windows on the run screen: the display line set and the
// seven information display windows, made through the factory the run-screen composition asks
// (RunScreenComposition.h). UI thread only.

// Registers the factory (start-up) and removes it again.
void RegisterInformationWindowFactory();
void UnregisterInformationWindowFactory();
