#pragma once
// Test helper: a plain pop-up window with one list box, as a dialog template makes it, and the
// given strings as the current resource module while it lives; Open binds a list entry to the
// list box and initialises it over the window. Header-only.

#include <map>
#include <memory>
#include <string>

#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"
#include "host/mfc/Wnd.h"
#include "host/resources/ResourceModule.h"

namespace ui::testing {

class CListBoxDialog {
 public:
  CListBoxDialog(int listId, const std::map<UINT, std::string>& strings)
      : m_previous(host::GetCurrentResourceModule()) {
    host::SetCurrentResourceModule(MakeStringModule(strings));
    m_window.CreateEx(0, nullptr, "List", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 200), nullptr, 0);
    ::CreateWindowEx(0, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, 10, 10, 200, 100,
                     m_window.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(listId)), nullptr, nullptr);
  }
  ~CListBoxDialog() {
    m_window.DestroyWindow();
    host::SetCurrentResourceModule(m_previous);
    host::DeleteTempMaps();
  }
  CListBoxDialog(const CListBoxDialog&) = delete;
  CListBoxDialog& operator=(const CListBoxDialog&) = delete;

  void Open(UI::CEntry& entry) {
    CDataExchange exchange(&m_window, FALSE);
    entry.DoDataExchange(&exchange);
    entry.Initialise(&m_window);
  }

  CWnd m_window;

 private:
  std::shared_ptr<host::CResourceModule> m_previous;
};

}  // namespace ui::testing
