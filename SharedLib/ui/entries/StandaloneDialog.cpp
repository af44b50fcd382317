#include "SharedLib/ui/entries/StandaloneDialog.h"

namespace UI {

CStandaloneDialog::CStandaloneDialog(UINT dialogId, std::shared_ptr<CSomethingChanged> changed)
    : CSmartDialog(dialogId, std::move(changed)) {}

CStandaloneDialog::~CStandaloneDialog() = default;

CStandaloneDialog& CStandaloneDialog::SetBlankSoftkey(unsigned position) {
  return SetSoftkey(position, std::make_unique<CBlankSoftkeyEntry>());
}

}  // namespace UI
