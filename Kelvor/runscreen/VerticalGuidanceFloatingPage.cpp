#include "Kelvor/runscreen/VerticalGuidanceFloatingPage.h"

#include <algorithm>

#include "SharedLib/ui/DescribeControl.h"
#include "host/gdi/Gdi.h"

CVerticalGuidanceFloatingPage::CVerticalGuidanceFloatingPage() : m_pImageList(std::make_unique<CQM_ImageList>()) {
  m_pImageList->Load(kImageStrip, kImageWidth, 4, RGB(255, 255, 255));
  for (const UINT extra : kExtraImages) m_pImageList->AddBitmap(extra);
}

void CVerticalGuidanceFloatingPage::SetTexts(const std::string& title, const std::string& description) {
  m_strTitle = title;
  m_strDescription = description;
  if (m_hWnd) {
    SetWindowText((title + "|" + description).c_str());
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
}

void CVerticalGuidanceFloatingPage::DrawContent(CDC* dc) {
  CRect area = GetPageRect();
  area.DeflateRect(3, 3);
  HDC hdc = dc->GetSafeHdc();
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, RGB(0, 0, 0));
  HGDIOBJ oldFont = ::SelectObject(hdc, GetFontSlot(kTitleFontSlot));
  SIZE title{};
  ::GetTextExtentPoint32(hdc, m_strTitle.c_str(), static_cast<int>(m_strTitle.size()), &title);
  RECT titleBox = area;
  ::DrawText(hdc, m_strTitle.c_str(), -1, &titleBox, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);

  ::SelectObject(hdc, GetFontSlot(kDescriptionFontSlot));
  SIZE start{};
  const int measured = static_cast<int>(std::min<size_t>(m_strDescription.size(), 20));
  ::GetTextExtentPoint32(hdc, m_strDescription.c_str(), measured, &start);

  m_bStacked = m_bCompactLayout || area.Width() - std::max<int>(kImageWidth, title.cx) < start.cx;
  const POINT image{area.left, area.top + title.cy};
  RECT text = m_bStacked ? RECT{area.left, area.top + title.cy + 50, area.right, area.bottom}
                         : RECT{area.left + area.Width() / 2, area.top, area.right, area.bottom};
  if (m_pImageList && m_nImageIndex >= 0) m_pImageList->Draw(dc, m_nImageIndex, image, ILD_TRANSPARENT);
  ::DrawText(hdc, m_strDescription.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(hdc, oldFont);
}

void CVerticalGuidanceFloatingPage::Describe(std::string* className, std::string* content) {
  *className = "CVerticalGuidanceFloatingPage";
  *content =
      std::to_string(m_nImageIndex) + "," + QuoteTestString(m_strTitle) + "," + QuoteTestString(m_strDescription);
}
