#pragma once
// What the design dialogs share: the operator option test of their soft keys, a soft key's
// caption, the simple UI events they publish and the announcement of their work on the card.

#include <string>

#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"

namespace design {

// Every option counts as offered while the program has no operator options list.
bool IsDesignOptionEnabled(int option);
// Greyed (not selected while all options are forced on) or the normal text colour.
COLORREF GetDesignOptionColour(int option);
// The caption of the dialog's soft key (0 is soft key 1); empty blanks it.
void SetDesignSoftkey(CQM_SoftkeyDialog& dialog, int index, const std::string& caption, COLORREF colour = 0);
void PublishDesignUIEvent(unsigned int event, unsigned int parameter = 0);

// The design dialogs' file work on the card: the card's files and the design files are both
// active while the object lives.
class CDesignDialogFiles {
 private:
  CStorageCardActivity m_files{eCardActivityFiles};
  CStorageCardActivity m_designs{eCardActivityDesignFiles};
};

}  // namespace design
