#include "SharedLib/ui/BitmapCaptionFloatingPage.h"

#include "SharedLib/tables/DisplayTables.h"
#include "host/mfc/String.h"

CBitmapCaptionFloatingPage::CBitmapCaptionFloatingPage(UINT imageStripId, int imageWidth, int spacing)
    : m_nSpacing(spacing), m_nImageWidth(imageWidth), m_pImageList(std::make_unique<CQM_ImageList>()) {
  m_pImageList->Load(imageStripId, imageWidth, 4, RGB(255, 255, 255));
}

CBitmapCaptionFloatingPage::CBitmapCaptionFloatingPage() = default;

void CBitmapCaptionFloatingPage::SetContent(const std::string& title, const std::string& caption, int picture) {
  m_strTitle = title;
  m_strCaption = caption;
  if (m_pImageList) {
    m_nImageIndex = picture;
  } else {
    m_bitmap.DeleteObject();
    m_bitmap.LoadBitmapById(MapDisplayResourceId(static_cast<UINT>(picture)));
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CBitmapCaptionFloatingPage::Describe(std::string* className, std::string* content) {
  *className = "CBitmapCaptionFloatingPage";
  CString text;
  text.Format("%d,\"%s\"", m_pImageList ? 0 : static_cast<int>(m_bitmap.GetResourceId()), m_strTitle.c_str());
  *content = text.str();
}

void CBitmapCaptionFloatingPage::DrawContent(CDC* dc) {
  CRect area = GetPageRect();
  area.DeflateRect(3, 3);
  HDC hdc = dc->GetSafeHdc();
  HGDIOBJ oldFont = ::SelectObject(hdc, GetFontSlot(3));
  SIZE dummy{};
  ::GetTextExtentPoint32(hdc, "Dummy", 5, &dummy);
  const int lineHeight = dummy.cy;
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, RGB(0, 0, 0));
  if (!m_strTitle.empty()) {
    RECT line = area;
    ::DrawText(hdc, m_strTitle.c_str(), -1, &line, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  const int pictureTop = area.top + lineHeight;
  if (m_pImageList) {
    if (m_nImageIndex >= 0)
      m_pImageList->Draw(dc, m_nImageIndex, POINT{area.left + (area.Width() - m_nImageWidth) / 2, pictureTop},
                         ILD_TRANSPARENT);
  } else if (m_bitmap.m_hObject) {
    BITMAP info{};
    if (::GetObject(m_bitmap.m_hObject, sizeof info, &info)) {
      HDC memory = ::CreateCompatibleDC(hdc);
      HGDIOBJ old = ::SelectObject(memory, m_bitmap.m_hObject);
      ::BitBlt(hdc, area.left + (area.Width() - info.bmWidth) / 2, pictureTop, info.bmWidth, info.bmHeight, memory, 0,
               0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteDC(memory);
    }
  }
  if (!m_strCaption.empty()) {
    ::SelectObject(hdc, GetFontSlot(2));
    RECT text{area.left, area.top + lineHeight + m_nSpacing, area.right, area.bottom};
    ::DrawText(hdc, m_strCaption.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  }
  ::SelectObject(hdc, oldFont);
}
