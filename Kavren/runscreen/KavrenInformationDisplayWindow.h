#pragma once
// The paving program's information display window: the shared window over the lines that a list
// of Display.TextScreens keys chooses, one key per line in line order. Configuration change 14
// (the information lines changed) makes the lines again from the keys, so a changed key shows
// without a restart. UI thread only.

#include "Kavren/settings/PavingKeys.h"
#include "ShellLib/runscreen/InformationDisplayWindow.h"

namespace kavren {

class CKavrenInformationDisplayWindow final : public CInformationDisplayWindow {
 public:
  // The configuration change that makes the lines again.
  static constexpr int kLinesChanged = 14;

  CKavrenInformationDisplayWindow(int screen, const CInfoLineList& keys);

  // One line per key whose type makes one; a type without a line leaves no gap.
  void LoadLines();
  void OnInfoEvent(int code) override;

 private:
  CInfoLineList m_keys;
};

}  // namespace kavren
