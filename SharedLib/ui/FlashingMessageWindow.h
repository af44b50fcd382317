#pragma once
// A borderless box that blinks an urgent message in the middle of an area of its parent until
// the message is withdrawn. One message at a time: a new message replaces the old one without
// restarting the blink; withdrawing it lets the current on phase run out first. The owner drives
// the blink with Tick (the main window every 500 ms of its window timer). The window never takes
// the focus and hands every key it gets to its parent. All on the UI thread.

#include <mutex>
#include <string>

#include "host/mfc/Dialog.h"
#include "host/resources/ResourceModule.h"

class CQM_FlashingMessageWindow : public CDialog {
 public:
  // mode: 0 child of the parent, 1 pop-up and child, 2 pop-up (area converted to the screen).
  // area: in the parent's client coordinates.
  CQM_FlashingMessageWindow(CWnd* parent, const RECT& area, int mode, DWORD onTimeMs, DWORD offTimeMs);
  ~CQM_FlashingMessageWindow() override;

  // The background that is not a colour of the box's own: the box is filled with the parent's
  // background colour, so that what the parent drew under it never shows through.
  static constexpr COLORREF kTransparentBackground = 0xC0C0C0;

  // True when a message was already up (replaced), false for a new one. An empty text is the
  // caller's error: logged and taken as KillMessage(false).
  bool MessageToDisplay(const std::string& text, const std::string& secondary, COLORREF textColour = 0,
                        COLORREF background = kTransparentBackground, WORD iconId = 0);
  bool SetMessageText(const std::string& text, COLORREF textColour = 0, COLORREF background = kTransparentBackground,
                      WORD iconId = 0);
  // immediately false and the box shown: it goes at the end of the on phase.
  void KillMessage(bool immediately);
  void Show(bool enable);
  void Tick(DWORD elapsedMs);
  void SetArea(int left, int top, int right, int bottom);

  bool IsShown() const { return m_bShown; }
  bool IsEnabled() const { return m_bEnabled; }
  int GetMode() const { return m_nMode; }
  WORD GetIconId() const { return m_wIconId; }
  HICON GetIcon() const { return m_hIcon; }
  COLORREF GetTextColour() const { return m_crText; }
  COLORREF GetBackgroundColour() const { return m_crBackground; }
  bool HasMessage() const { return !m_strText.empty(); }
  const std::string& GetMessageText() const { return m_strText; }
  const std::string& GetSecondaryText() const { return m_strSecondary; }
  bool IsOnPhase() const { return m_bPhase; }
  DWORD GetCountdown() const { return m_dwCountdown; }
  bool IsKillPending() const { return m_bKillPending; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* pDC) override;

 private:
  void CreateWindowForMode(int mode);
  void ShowNow();
  void Hide();
  void SetPhase(bool on);
  void RecalcLayout();
  // Measures (draw false) or draws line 1 and line 2 centred in the area; returns their size.
  SIZE DrawLines(HDC hdc, const RECT& area, bool draw) const;

  CWnd* m_pParent;
  RECT m_rcArea;
  int m_nMode;
  std::string m_strText;
  std::string m_strSecondary;
  std::string m_strLine1;
  std::string m_strLine2;
  COLORREF m_crText = 0;
  COLORREF m_crBackground = kTransparentBackground;
  WORD m_wIconId = 0;
  HICON m_hIcon = nullptr;  // shared: never destroyed
  DWORD m_dwCountdown = 0;
  bool m_bShown = false;
  bool m_bEnabled = true;
  bool m_bKillPending = false;
  const DWORD m_dwOnTime;
  const DWORD m_dwOffTime;
  bool m_bPhase = false;
  mutable std::recursive_mutex m_lock;  // the texts, against painting
  host::CDialogTemplate m_template;
};

// The flashing window that is visible now, or null.
CQM_FlashingMessageWindow* GetCurrentFlashingWindow();
