#pragma once
// The stand-alone entry dialog: an entry dialog on a soft-key dialog of its own, with six soft
// keys, run with DoModal (IDOK when its OK cycle completed, IDCANCEL when it was cancelled or an
// entry aborted). Concrete dialogs derive from it, or their opener fills one with entries.

#include <memory>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/entries/SmartDialog.h"

namespace UI {

class CStandaloneDialog : public CSmartDialog<CStandaloneDialog, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  // changed: the dialog's change callback, may be null.
  explicit CStandaloneDialog(UINT dialogId, std::shared_ptr<CSomethingChanged> changed = nullptr);
  ~CStandaloneDialog() override;

  // Makes the soft key at a filled position blank.
  CStandaloneDialog& SetBlankSoftkey(unsigned position);
};

}  // namespace UI
