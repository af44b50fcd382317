#pragma once
// The main window's flashing-message windows over the toolkit's CQM_FlashingMessageWindow. The
// main window gives rectangles in screen coordinates; the toolkit's window takes its area in the
// parent's client coordinates. A change of style makes the window again in the new mode with the
// same message.

#include <memory>

#include "Kelvor/app/MainFrameParts.h"
#include "SharedLib/ui/FlashingMessageWindow.h"

class CFlashingWindowAdapter final : public CMainFrameFlashingWindow {
 public:
  // The blink of the main window's flashing messages: 1000 ms on, 1500 ms off.
  static constexpr DWORD kOnTimeMs = 1000;
  static constexpr DWORD kOffTimeMs = 1500;

  CFlashingWindowAdapter(CWnd* parent, const RECT& screenRect, int style);

  void Show(bool show) override { m_pWindow->Show(show); }
  bool IsShown() const override { return m_pWindow->IsShown(); }
  void SetStyle(int style) override;
  int GetStyle() const override { return m_pWindow->GetMode(); }
  void Move(const RECT& screenRect) override;
  void Tick(DWORD elapsedMs) override { m_pWindow->Tick(elapsedMs); }
  // The identifier's text from the run screen's flashing-message table (SetFlashingMessage).
  bool SetMessageFromId(UINT id, const std::string& text) override;
  void ClearMessage() override { m_pWindow->KillMessage(false); }
  void SetText(const std::string& text) override { m_pWindow->SetMessageText(text); }
  bool IsSwitchedOn() const override { return m_pWindow->HasMessage(); }

  CQM_FlashingMessageWindow& GetWindow() const { return *m_pWindow; }

 private:
  RECT ToClient(const RECT& screenRect) const;

  CWnd* m_pParent;
  RECT m_rcArea;  // in the parent's client coordinates
  std::unique_ptr<CQM_FlashingMessageWindow> m_pWindow;
};
