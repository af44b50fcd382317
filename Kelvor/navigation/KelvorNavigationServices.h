#pragma once
// The grade program's answers to its navigation processor: the machine facts from the machine
// object and the settings, and the rest through the hooks the application sets when it creates
// the processor (the message box, the automatic-controls state, what follows a design load).

#include <functional>
#include <memory>

#include "NavigationEngineLib/processor/NavigationProcessorServices.h"

struct CKelvorNavigationHooks {
  // A message box on the UI thread: title, text, what to do, question style.
  std::function<void(const std::string&, const std::string&, const std::string&, bool)> m_messageBox;
  std::function<BYTE(int selector)> m_autoControlsState;
  // The newest machine position of the latest-message store, when at most the age old.
  std::function<std::shared_ptr<const CMachinePosition>(DWORD maximumAgeMs)> m_latestPosition;
  CAvoidanceZoneReaderOptions m_avoidanceZoneOptions;
  // A design loaded: its file and reference point (on the processor thread).
  std::function<void(const std::string& path, const C3DCoord& referencePoint)> m_designLoaded;
};

std::shared_ptr<CNavigationProcessorServices> CreateKelvorNavigationServices(CKelvorNavigationHooks hooks);
