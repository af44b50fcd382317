#pragma once
// A dialog entry that shows one bitmap resource on a picture control of the dialog's template,
// as a floating bitmap page (centred, cut to the control where the picture is larger). UI thread.

#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/entries/Entry.h"
#include "host/mfc/Ctrls.h"

namespace setup {

class CPictureEntry final : public UI::CEntry {
 public:
  CPictureEntry(int control, UINT bitmap) : m_nControl(control), m_nBitmap(bitmap) {}
  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, m_nControl, m_picture); }
  void Initialise(CWnd* dialog) override {
    CEntry::Initialise(dialog);
    m_picture.SetBitmap(m_nBitmap);
  }

 private:
  int m_nControl;
  UINT m_nBitmap;
  CBitmapFloatingPage m_picture;
};

}  // namespace setup
