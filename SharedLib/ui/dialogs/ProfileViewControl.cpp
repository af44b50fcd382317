/*
 * Paints a profile or its description in a subclassed static and wraps either control as a
 * CProfileDisplay. ShowProfile stores the shared profile and requests a repaint; WM_PAINT later
 * calls the virtual Draw, which is where the two controls differ. The profile is read at paint
 * time, so after a change to it Redraw is enough.
 */
#include "SharedLib/ui/dialogs/ProfileViewControl.h"

#include <string>
#include <utility>

#include "host/gdi/Gdi.h"

namespace toolkit {

void CProfileViewControl::ShowProfile(std::shared_ptr<const CProfileEditingModel> profile) {
  m_pProfile = std::move(profile);
  Redraw();
}

void CProfileViewControl::Redraw() {
  // Without a window the profile is just kept for the first paint. FALSE skips the background
  // erase, because Draw fills the whole client area itself.
  if (m_hWnd) Invalidate(FALSE);
}

void CProfileViewControl::Draw(HDC dc, const RECT& client) {
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &client, white);
  DeleteObject(white);
  HBRUSH frame = CreateSolidBrush(0);
  FrameRect(dc, &client, frame);
  DeleteObject(frame);
  if (!m_pProfile) return;
  RECT area = client;
  // Negative amounts shrink the rectangle: a 100 by 60 client leaves (6, 6) to (94, 54) for the
  // profile.
  InflateRect(&area, -kMargin, -kMargin);
  m_pProfile->Draw(dc, area);
}

void CProfileDescriptionControl::Draw(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &client, background);
  DeleteObject(background);
  if (!m_pProfile) return;
  const std::string text = m_pProfile->Describe();
  RECT area = client;
  InflateRect(&area, -2, -2);
  // Keeps the text from painting its own background boxes over the fill.
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_LEFT | DT_WORDBREAK);
}

LRESULT CProfileViewControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      // Null means the control uses the system font, and the device context then keeps its
      // default.
      HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
      HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
      Draw(dc, client);
      // The old font goes back before EndPaint releases the device context.
      if (old) SelectObject(dc, old);
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
    // Nonzero reports the background as erased, which avoids a flash before Draw fills it.
    case WM_ERASEBKGND: return 1;
    default: return CStatic::WindowProc(message, wParam, lParam);
  }
}

namespace {

class CToolkitProfileDisplay final : public CProfileDisplay {
 public:
  explicit CToolkitProfileDisplay(bool description)
      : m_pControl(description ? std::make_unique<CProfileDescriptionControl>()
                               : std::make_unique<CProfileViewControl>()) {}
  CWnd& GetWindow() override { return *m_pControl; }
  void ShowProfile(std::shared_ptr<const CProfileEditingModel> profile) override {
    m_pControl->ShowProfile(std::move(profile));
  }
  void Redraw() override { m_pControl->Redraw(); }

 private:
  // Owns the control, so the reference from GetWindow is valid only while this display lives.
  std::unique_ptr<CProfileViewControl> m_pControl;
};

}  // namespace

std::unique_ptr<CProfileDisplay> MakeToolkitProfileDisplay(CProfileDisplay::EKind kind) {
  // Only the description kind gets the text control; the selection and editor views share the
  // drawing one.
  return std::make_unique<CToolkitProfileDisplay>(kind == CProfileDisplay::eEditorDescription);
}

}  // namespace toolkit
