#pragma once
// The paving program's beeper: the toolkit's beeper with its patterns bound to two settings.
// The warning sounds (patterns 3 to 5) sound exactly when Display.Beeper.WarningMessages is set,
// the key click (pattern 10) exactly when Display.Beeper.KeyOrSwitch is; every other pattern is
// off. While the key click is on, its hook is installed on the UI thread.

#include "SharedLib/toolkit/Beeper.h"

namespace kavren {

class CKavrenBeeper : public CBeeper {
 public:
  ~CKavrenBeeper() override;

  // True when a pattern's enabled state differs from what the two settings give now.
  bool HasChanged() override;
  // The settings applied again, then what sounds is checked against them.
  void Reload() override;
  // Save, under the lock.
  void Store() override;
  // Every pattern's flag from the settings, and the key-click hook to match pattern 10.
  void Load() override;
  // The two settings from patterns 3 and 10 (each committed at once).
  void Save() override;

  // The patterns bound to settings: 3, 4, 5 and 10.
  static bool IsConfigurablePattern(int pattern);

  // Start-up and after every re-creation of the modules: Load, then Store, so that the settings
  // and the flags agree.
  void Initialise();

  bool IsKeyClickInstalled() const { return m_bKeyClick; }

 private:
  bool Expected(int pattern) const;
  void SetKeyClick(bool on);

  bool m_bKeyClick = false;
};

}  // namespace kavren
