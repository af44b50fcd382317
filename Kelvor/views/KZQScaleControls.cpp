/*
 * Draws the colour legend on top of the static control's own painting and builds the column of
 * number edits that goes with it. Boxes and edits both take their vertical step from kRowPitch, so
 * the two columns keep the same spacing. Tab in an edit calls the panel's FocusNext, which looks
 * the sender up among the owned edits and wraps after the last. CreateEdits needs the panel's
 * window to exist; until it has run, GetEdit gives null.
 */
#include "Kelvor/views/KZQScaleControls.h"

#include "NavigationEngineLib/drawing/Palette.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/platform/ResourceString.h"
#include "host/gdi/DeviceContext.h"

namespace {

// Grey 144, green, cyan, red and yellow, from the top band down.
const int kLegendPalette[CKZQLegend::kBands] = {4, 7, 6, 9, 10};
// The platform's height of a row of text.
int TextRowHeight() { return GetControlBoxType() == 3 ? 28 : 15; }

}  // namespace

LRESULT CKZQLegend::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The control paints first. The boxes then go on top through a client DC, which is not limited
  // to the update region that this painting has validated.
  const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
  if (message != WM_PAINT) return result;
  CClientDC dc(this);
  const int side = ScaleToScreenY(25);
  for (int i = 0; i < kBands; ++i) {
    // Band 2 starts at 7 + 2 * 32 = 71 and is 25 high, so it ends at 96, 7 short of band 3 at 103
    // (before scaling).
    const int y = ScaleToScreenY(7 + i * kRowPitch);
    RECT box{ScaleToScreenX(7), y, ScaleToScreenX(7) + side, y + side};
    CBrush brush(CPaletteColour::FromPaletteIndex(kLegendPalette[i]).ToColorRef());
    dc.FillRect(&box, &brush);
    dc.DrawEdge(&box, EDGE_BUMP, BF_RECT | BF_MONO);
  }
  // The line between the top band's box and the next.
  CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
  CPen* previous = dc.SelectObject(&pen);
  // The top box ends at 7 + 25 = 32 and the next starts at 39, so 35 falls in the gap.
  const int y = ScaleToScreenY(28 + 7);
  dc.MoveTo(0, y);
  dc.LineTo(ScaleToScreenX(7 + 31), y);
  dc.SelectObject(previous);
  return result;
}

// Without DLGC_WANTTAB a dialog would use Tab for its own navigation and OnKeyDown would not see
// it.
UINT CStepToNextEdit::OnGetDlgCode() { return CQM_Edit::OnGetDlgCode() | DLGC_WANTARROWS | DLGC_WANTTAB; }

void CStepToNextEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_TAB) m_owner.FocusNext(this);
  CQM_Edit::OnKeyDown(nChar, nRepCnt, nFlags);
}

CKZQThresholdEdits::~CKZQThresholdEdits() {
  // The edits hold a reference to this panel, so they go while it still exists.
  m_labels.clear();
  m_edits.clear();
}

void CKZQThresholdEdits::CreateEdits() {
  if (!m_hWnd || !m_edits.empty()) return;
  const std::string percent = LoadResourceStringOrEmpty(kPercentText);
  const int height = TextRowHeight();
  for (int i = 0; i < kEditCount; ++i) {
    // Each edit sits between two of the legend's boxes.
    const int top = ScaleToScreenY(7) + ScaleToScreenY(CKZQLegend::kRowPitch) * i + 17;
    auto edit = std::make_unique<CStepToNextEdit>(*this);
    edit->CreateEx(WS_EX_CLIENTEDGE, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                   CRect(5, top, 50, top + height), this, kFirstEditId + i);
    edit->SetFont(GetFont(), FALSE);
    edit->SetCharacterClasses(eClassDigits);
    auto label = std::make_unique<CStatic>();
    label->Create(percent.empty() ? "%" : percent.c_str(), WS_CHILD | WS_VISIBLE, CRect(55, top + 3, 95, top + height),
                  this);
    label->SetFont(GetFont(), FALSE);
    m_edits.push_back(std::move(edit));
    m_labels.push_back(std::move(label));
  }
}

CQM_Edit* CKZQThresholdEdits::GetEdit(int index) const {
  return index >= 0 && index < static_cast<int>(m_edits.size()) ? m_edits[static_cast<size_t>(index)].get() : nullptr;
}

void CKZQThresholdEdits::FocusNext(const CWnd* from) {
  for (size_t i = 0; i < m_edits.size(); ++i)
    if (m_edits[i].get() == from) {
      // From the last of four edits, (3 + 1) % 4 = 0 leads back to the first.
      m_edits[(i + 1) % m_edits.size()]->SetFocus();
      return;
    }
}
