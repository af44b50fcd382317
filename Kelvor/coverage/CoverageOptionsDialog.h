#pragma once
// "Map Recording Options": whether the mapped strip is bounded by the blade tips or by the two
// vertical guidance points (MappingBetweenVGPoints). OK stores the choice and announces it with
// configuration change 21, even when it did not change; Esc after a change asks first.

#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"

class CCoverageOptionsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 1105;
  static constexpr int kLabel = 869;
  static constexpr int kList = 872;
  static constexpr int kDescription = 538;

  CCoverageOptionsDialog();

  // True while the second entry (vertical guidance points) is chosen.
  bool IsBetweenGuidancePoints() const { return m_bBetweenPoints; }
  UI::CFreeListBoxEntry& GetList() { return *m_pList; }

 private:
  bool m_bBetweenPoints = false;
  UI::CFreeListBoxEntry* m_pList = nullptr;
};
