#include "SharedLib/ui/BitmapFloatingPage.h"

#include "SharedLib/tables/DisplayTables.h"
#include "host/mfc/String.h"

void CBitmapFloatingPage::SetBitmap(UINT resourceId) {
  m_bitmap.DeleteObject();
  m_bitmap.LoadBitmapById(MapDisplayResourceId(resourceId));
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CBitmapFloatingPage::Describe(std::string* className, std::string* content) {
  *className = "CBitmapFloatingPage";
  CString text;
  text.Format("%d", static_cast<int>(m_bitmap.GetResourceId()));
  *content = text.str();
}

void CBitmapFloatingPage::DrawContent(CDC* dc) {
  DrawBitmapCentred(dc, static_cast<HBITMAP>(m_bitmap.m_hObject), GetPageRect());
}
