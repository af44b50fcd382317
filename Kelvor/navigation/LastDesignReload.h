#pragma once
// The automatic design selection of start-up: the design the machine worked on last (the folder
// of Common\LastDesign File) is handed to the navigation processor again, as the operator's
// selection would hand it over, so that the machine guides on it without the operator choosing
// it anew. When that folder holds no design any more, the design is deselected instead and
// terrain recording is switched off, without asking the operator.
//
// At start no design is loaded and no module holds one, so the reload publishes the design at
// once; the operator's selection, which replaces a loaded design, first has every module drop it.

#include <functional>
#include <string>

enum class ELastDesignReload {
  eNoLastDesign,   // File names no design folder: nothing done
  eDesignGone,     // the folder holds no design: deselected
  eLoadRequested,  // the design was published for loading
};

struct SLastDesignReloadServices {
  // The settings listeners are told before the design changes (reason 1: the design deselected,
  // 0: the automatic selection).
  std::function<void(int reason)> m_notifySettingsChanged;
};

// Runs the reload on the calling thread (the UI thread at start-up); logs what it did.
ELastDesignReload ReloadLastDesign(const SLastDesignReloadServices& services);
