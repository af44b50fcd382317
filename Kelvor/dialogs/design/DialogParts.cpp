/*
 * Small helpers through which the design dialogs test operator options, label their soft keys and
 * publish simple UI events on the message bus. They hold no state of their own.
 */
#include "Kelvor/dialogs/design/DialogParts.h"

#include <memory>

#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/SoftkeyButton.h"

namespace design {

bool IsDesignOptionEnabled(int option) {
  return GetProgramOperatorOptions() == nullptr || IsOperatorOptionEnabledInList(option);
}

COLORREF GetDesignOptionColour(int option) {
  // State 255 gives the grey. Without an options list the state is not asked for and the normal
  // colour results.
  return GetProgramOperatorOptions() != nullptr && GetOperatorOptionSoftkeyStateInList(option) == 255
             ? RGB(128, 128, 128)
             : 0;
}

void SetDesignSoftkey(CQM_SoftkeyDialog& dialog, int index, const std::string& caption, COLORREF colour) {
  // A dialog without soft keys, or an index without a button, is passed over silently.
  if (CSoftkeyButtonArray* keys = dialog.GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(index)) key->SetCaption(caption, colour);
}

void PublishDesignUIEvent(unsigned int event, unsigned int parameter) {
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  (new CMessage<CUIEvent>(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter})))
      ->Publish();
}

}  // namespace design
