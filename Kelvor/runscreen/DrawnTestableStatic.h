#pragma once
// A static control that owns a profile drawer (ProfileDrawer.h) and hands its drawing, its
// settings and its test state to it; without a drawer every forward does nothing and answers 0.
// The background is never erased: the drawer's picture covers the control. The screen
// description request (WM_DESCRIBE_CONTROL) goes to Describe, which the profile view controls
// supply. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/runscreen/ProfileDrawer.h"
#include "host/mfc/Ctrls.h"

class CDrawnTestableStatic : public CStatic {
 public:
  explicit CDrawnTestableStatic(std::shared_ptr<CProfileDrawer> drawer = nullptr) : m_pDrawer(std::move(drawer)) {}
  ~CDrawnTestableStatic() override = default;

  virtual void WriteTestState(std::string* text);
  virtual void ReadTestState(const std::string& text);
  virtual void Describe(std::string* className, std::string* content) = 0;

  // The drawer's rectangle: the given one, or the client rectangle without one.
  void SetDrawingRect(HDC dc, const RECT* rect = nullptr);
  // Draws; with postPaint a WM_PAINT is posted to the drawer's owner window as well.
  void Redraw(bool postPaint);
  void SetTitle(bool shown, int position);
  bool SetScaleBar(bool shown, int companion);
  void SetEdgeStyle(int style);
  void SetProfile(std::shared_ptr<CDrawableProfile> profile);

  const std::shared_ptr<CProfileDrawer>& GetDrawer() const { return m_pDrawer; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::shared_ptr<CProfileDrawer> m_pDrawer;
};
