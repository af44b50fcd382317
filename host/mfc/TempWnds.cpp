// The temporary CWnd wrappers that FromHandle makes for windows no object is bound to, each of
// the class of its window's control, kept per thread until DeleteTempMaps.
#include <memory>
#include <string>
#include <unordered_map>

#include "host/mfc/Ctrls.h"
#include "host/mfc/Dialog.h"
#include "host/mfc/Wnd.h"

namespace {

struct CTempWnds {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  ~CTempWnds() {
    for (auto& [h, w] : map) w->m_hWnd = nullptr;
  }
};
thread_local CTempWnds t_temps;

}  // namespace

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  auto& slot = t_temps.map[hwnd];
  if (!slot) {
    // The wrapper has the class of the window's control, so that GetDlgItem's answer may be cast
    // to CEdit, CListBox… as callers do.
    char name[32] = {};
    ::GetClassName(hwnd, name, sizeof name);
    const std::string cls = name;
    if (cls == WC_STATIC)
      slot = std::make_unique<CStatic>();
    else if (cls == WC_BUTTON)
      slot = std::make_unique<CButton>();
    else if (cls == WC_EDIT)
      slot = std::make_unique<CEdit>();
    else if (cls == WC_LISTBOX)
      slot = std::make_unique<CListBox>();
    else if (cls == WC_TREEVIEW)
      slot = std::make_unique<CTreeCtrl>();
    else if (cls == TRACKBAR_CLASS)
      slot = std::make_unique<CSliderCtrl>();
    else if (cls == PROGRESS_CLASS)
      slot = std::make_unique<CProgressCtrl>();
    else if (cls == WC_SCROLLBAR)
      slot = std::make_unique<CScrollBar>();
    else if (cls == WC_DIALOG)
      slot = std::make_unique<CDialog>();
    else
      slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
  }
  return slot.get();
}

namespace host {

void DeleteTempMaps() {
  for (auto& [h, w] : t_temps.map) w->m_hWnd = nullptr;
  t_temps.map.clear();
  DeleteTempGdiMaps();
  DeleteTempDCMaps();
}

}  // namespace host
