#pragma once
// What the design dialogs share: the operator option test of their soft keys, a soft key's
// caption and the simple UI events they publish.

#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"

namespace design {

// Every option counts as offered while the program has no operator options list.
bool IsDesignOptionEnabled(int option);
// Greyed (not selected while all options are forced on) or the normal text colour.
COLORREF GetDesignOptionColour(int option);
// The caption of the dialog's soft key (0 is soft key 1); empty blanks it.
void SetDesignSoftkey(CQM_SoftkeyDialog& dialog, int index, const std::string& caption, COLORREF colour = 0);
void PublishDesignUIEvent(unsigned int event, unsigned int parameter = 0);

}  // namespace design
