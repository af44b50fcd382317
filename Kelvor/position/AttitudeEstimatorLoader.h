#pragma once
// The attitude estimators built from the machine's GPS settings, their buffers loaded from where
// the last run saved them and saved there again when they are destroyed.

#include <functional>
#include <memory>

#include "Kelvor/position/AttitudeEstimator.h"

// What the estimators need to know of the machine beyond its settings.
struct CAttitudeMachineFacts {
  bool m_bOneReceiverOrTotalStation = false;
  bool m_bHas3DSensor = false;
  bool m_bDemonstrationMode = false;
  bool m_bStartUpSystemTypeFlag = false;
};

// The facts of the machine given, with the program's demonstration mode and its start-up
// system-type flag.
CAttitudeMachineFacts ReadAttitudeMachineFacts(bool oneReceiverOrTotalStation, bool has3DSensor);

// Enabled only when the machine's settings have MaxOrientationIntervalLength; publish gets the
// UI events 17 to 21.
std::unique_ptr<COrientationEstimator> LoadOrientationEstimator(const CAttitudeMachineFacts& facts,
                                                                std::function<void(unsigned int uiEvent)> publish);
std::unique_ptr<CPitchEstimator> LoadPitchEstimator(const CAttitudeMachineFacts& facts);
