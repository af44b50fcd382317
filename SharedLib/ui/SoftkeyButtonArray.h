#pragma once
// The soft-key panel: a borderless tool window of six buttons at the right-hand edge of its
// owner (a sheet, or the run screen), button i standing for F1 + i. It never takes the focus or
// the activation; the key and touch messages its buttons post go on to the owner.

#include <memory>

#include "SharedLib/ui/SoftkeyButton.h"

class CSoftkeyButtonArray {
 public:
  static constexpr int kButtonCount = 6;
  static constexpr UINT kFirstButtonId = 2048;
  // Placement: the run screen's panel lies inside the owner's client area, a sheet's beside it.
  static constexpr int kPlacementInside = 0;
  static constexpr int kPlacementBeside = 2;

  CSoftkeyButtonArray();
  ~CSoftkeyButtonArray();
  CSoftkeyButtonArray(const CSoftkeyButtonArray&) = delete;
  CSoftkeyButtonArray& operator=(const CSoftkeyButtonArray&) = delete;

  // Makes the panel window and the buttons' windows; 1.
  int CreatePanel(CWnd* owner, int placement);
  void PositionPanel(CWnd* owner);
  // The rectangle's right edge becomes the panel's left edge in the owner's client coordinates.
  void ExcludeFromRect(RECT* rect) const;
  std::shared_ptr<CQM_SoftkeyButton> GetButton(int index) const;
  // Puts a caller's button (or, for none, a new plain one) in place of button index; returns the
  // one it replaced when a caller had installed it. Nothing changes when the window cannot be made.
  std::shared_ptr<CQM_SoftkeyButton> ReplaceButton(int index, std::shared_ptr<CQM_SoftkeyButton> button);
  void SetShowPressed(bool show);
  void Destroy();

  HWND GetPanelWindow() const { return m_hPanel; }
  void SetDelayShow(bool delay) { m_bDelayShow = delay; }
  // While the owner is covered by another modal window the panel is hidden and stays hidden.
  void SetHidden(bool hidden);
  bool IsHidden() const { return m_bHidden; }

  static int GetPanelWidth();
  static int GetPanelHeight();
  // The button rectangle in panel coordinates.
  static RECT GetButtonRect(int index);

  static LRESULT PanelProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HWND m_hPanel = nullptr;
  std::shared_ptr<CQM_SoftkeyButton> m_buttons[kButtonCount];
  bool m_bMadeByPanel[kButtonCount] = {};
  int m_nPlacement = kPlacementBeside;
  CWnd* m_pOwner = nullptr;
  bool m_bDelayShow = false;
  bool m_bHidden = false;
};
