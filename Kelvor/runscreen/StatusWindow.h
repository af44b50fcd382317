#pragma once
// One of the run screen's three small status windows (left, right, middle) on the bottom edge of
// the run-screen area: one short text in its colour and an optional row of icons. A newly
// selected text shows in the big font for 1500 ms; after that a flashing text (mode 1) is drawn
// every other 500 ms, any other text steadily. Time comes from Tick on the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/WindowManager.h"
#include "host/gdi/GdiTypes.h"

class CWnd;
class CDC;
class CStatusWndView;

class CStatusWnd final : public CQM_WindowNotificationHandler {
 public:
  static constexpr DWORD kBigTextMs = 1500;
  static constexpr DWORD kFlashMs = 500;
  enum EPosition { eLeft = 0, eRight = 1, eMiddle = 2 };

  struct CTextEntry {
    int m_nId;
    std::string m_strText;
    COLORREF m_crColour;
    int m_nMode;  // 1: flashing
  };
  struct CIconEntry {
    int m_nId;
    int m_nCell;  // negative: hidden
    UINT m_nStrip;
    int m_nCellWidth;
    int m_nCellHeight;
  };

  explicit CStatusWnd(int position);
  ~CStatusWnd() override;
  // The current text points into the window's own entries.
  CStatusWnd(const CStatusWnd&) = delete;
  CStatusWnd& operator=(const CStatusWnd&) = delete;

  void AddText(int id, const std::string& text, COLORREF colour, int mode);
  void AddIcon(int id, int cell, UINT strip, int cellWidth, int cellHeight);
  void ClearAll();
  // Makes the entry current; nothing happens when it is current already. Unless quiet, the big
  // text starts with the phase on.
  void SelectText(int id, bool quiet);
  void SetIcon(int id, int cell);
  // The window: a child of the parent (the main window), hidden until shown. Without it the
  // status window keeps its state and draws nothing.
  bool Create(CWnd* parent);
  void Destroy();
  void Show(bool show);
  // Follows a dialog: the window then shows only while that dialog, or a window inside it, is
  // the top managed window (and not at all once the dialog has gone), made again as a pop-up the
  // dialog owns so that the dialog does not cover it. Null (or the parent): the run screen, a
  // child of the parent again. A dialog that is no window yet is followed once it shows.
  void AttachTo(CWnd* dialog);
  // The managed windows changed: a pending attach completes, visibility is decided again.
  void HandleWindowEvent(const WindowManagerEvent& event) override;
  bool IsAttachedToDialog() const { return m_pAttached && m_pAttached != m_pParent; }
  bool IsPopup() const;
  bool HasWindow() const;
  bool IsVisible() const;
  void Tick(DWORD elapsedMs);
  // Places the window on the bottom edge of the owner rectangle (the run-screen area).
  void Layout(const RECT& owner);
  // "SW=<side>,<text>,<colour>,Big|Small,<left>,<top>,<width>,<height>\n" when shown with a text.
  void Describe(std::string* text) const;

  bool IsShown() const { return m_bShown; }
  const CTextEntry* GetCurrentText() const { return m_pCurrent; }
  int GetCurrentTextId() const { return m_pCurrent ? m_pCurrent->m_nId : -1; }
  int GetIconCell(int id) const;
  bool IsBig() const { return m_dwBigTime != 0; }
  bool IsPhaseOn() const { return m_bPhase; }
  // The text is drawn now.
  bool IsTextDrawn() const { return m_pCurrent && (m_bPhase || m_dwBigTime != 0); }
  const RECT& GetRect() const { return m_rcWindow; }
  CWnd* GetWindow() const;
  // White, the current text in its colour (while drawn), the visible icons left to right and a
  // one-pixel border, into a client rectangle of the window's size.
  void Paint(CDC* dc, const RECT& client) const;

 private:
  SIZE MeasureText(bool big) const;
  SIZE MeasureIcons() const;
  void ApplyWindow();
  void Repaint();
  // Destroys the window and makes it again: a pop-up owned by the attached dialog, or a child of
  // the parent.
  void Recreate();
  // The window rectangle in the coordinates the window is placed in (the screen for a pop-up).
  RECT PlacedRect() const;

  int m_nPosition;
  std::vector<CTextEntry> m_texts;
  std::vector<CIconEntry> m_icons;
  const CTextEntry* m_pCurrent = nullptr;
  bool m_bShown = false;
  bool m_bPhase = true;
  DWORD m_dwBigTime = 0;
  DWORD m_dwFlashTime = kFlashMs;
  RECT m_rcOwner{};
  RECT m_rcWindow{};
  std::unique_ptr<CStatusWndView> m_pView;
  CWnd* m_pParent = nullptr;
  CWnd* m_pAttached = nullptr;
  HWND m_hAttached = nullptr;
  bool m_bAttachPending = false;
  bool m_bRecreating = false;
};

// The tallest icon of any status window, or the normal text height of "Dummy text" plus 2.
int GetStatusWindowHeight();

// What the automatic-control texts of the three windows are chosen by.
struct SAutoStatusFacts {
  unsigned int m_anSelectors[6] = {};  // GetAutoControlsState of selectors 0 to 5
  bool m_bGraderOrMill = false;
  bool m_bCompactorWithIntelligentCompaction = false;
  bool m_bConfigAllowsAutos = true;
  bool m_bAutoControlActive = false;
  bool m_bDesignLoaded = false;  // the LoadedFile setting is not empty
  int m_nMethod = 0;
  int m_nLeftSource = 0;
  int m_nRightSource = 0;
  bool m_bHasFeatureStatus = false;
  int m_nFeatureCount = 0;
  int m_nFeatureMode = 0;
  bool m_bFeatureEngaged = false;
  bool m_bTestFlag = false;  // either of the display manager's valve-test flags
};

// Registers the texts and icons and selects the first texts.
void InitialiseAutoStatusWindows(CStatusWnd windows[3], const SAutoStatusFacts& facts);
void UpdateAutoStatusWindows(CStatusWnd windows[3], const SAutoStatusFacts& facts);
