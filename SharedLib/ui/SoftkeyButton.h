#pragma once
// One soft key on the screen: an owner-drawn button with a caption of at most two lines and an
// optional picture, shown pressed while its key is held. A touch on the button is turned into the
// same key messages as the physical key, posted to the panel, which hands them to its owner.
//
// A button is enabled exactly when it has a caption or a picture; a disabled button never shows
// pressed.

#include <string>

#include "host/mfc/Ctrls.h"

// Where the picture goes against the caption.
enum ESoftkeyPicturePlacement {
  eSoftkeyPictureLeft = 0,     // picture left of the text
  eSoftkeyTextAbove = 1,       // text above the picture
  eSoftkeyTextLeft = 2,        // text left of the picture
  eSoftkeyTextOverPicture = 3  // text over the picture, with an outline
};

class CQM_SoftkeyButton : public CBitmapButton {
 public:
  explicit CQM_SoftkeyButton(const std::string& caption = std::string(), UINT virtualKey = 0);
  ~CQM_SoftkeyButton() override;

  // The button's window, always owner-drawn; not pressed.
  virtual BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // A button without caption and picture is disabled instead; otherwise pressed when it shows
  // pressing. Repainted in every case.
  virtual void Press();
  virtual void Release();
  virtual void SetPressed(bool pressed);
  virtual bool IsPressed() const { return m_bPressed; }
  virtual const std::string& GetCaption() const { return m_strCaption; }
  // The string resource (empty when missing); colour 0 keeps the default text colour.
  virtual void SetCaption(UINT stringId, COLORREF textColour);
  // Nothing happens for the same colour and the same non-empty caption.
  virtual void SetCaption(const std::string& caption, COLORREF textColour);
  COLORREF GetTextColour() const { return m_crText; }

  // The bitmap resource of the id (after the display's substitution) as the picture; 0 for none.
  BOOL SetBitmapId(UINT id);
  UINT GetBitmapId() const { return m_nBitmapId; }
  void DeleteBitmaps();
  // Hands over the picture without deleting it.
  HBITMAP DetachBitmap();
  void SetPicturePlacement(int placement) { m_nPicturePlacement = placement; }
  void UpdateEnabled();
  void SetVirtualKey(UINT key) { m_nVirtualKey = key; }
  UINT GetVirtualKey() const { return m_nVirtualKey; }
  void SetShowPressed(bool show) { m_bShowsPressed = show; }
  // The command the key stands for, 0 for none: kept for the key's owner, not drawn.
  void SetCommandValue(int value) { m_nCommandValue = value; }
  int GetCommandValue() const { return m_nCommandValue; }
  void SetOutlineColour(COLORREF colour) { m_crOutline = colour; }
  void SetBackgroundColour(COLORREF colour) { m_crBackground = colour; }
  // How often a caption was measured for fitting (it is fitted once per change of the caption,
  // the key's width or its font).
  int GetFitCount() const { return m_nFitCount; }
  const std::string& GetFittedCaption() const { return m_strFitted; }
  // A caption line wider than the key is first drawn in a smaller size of the key's font (down
  // to kSmallestFontPercent of it); when even that is too wide, a key without a picture wraps
  // the caption at its spaces onto as many lines as its height holds (again from the full size
  // down); only a caption that fits in none of these ways loses characters, and a number in it
  // then goes whole or not at all. On by default; off, the caption is only wrapped or cut in the
  // key's own font.
  static constexpr int kSmallestFontPercent = 70;
  // For tests: the program keeps it on.
  void SetShrinksToFit(bool shrinks);
  // The fitted caption lost characters.
  bool IsCaptionCut() const { return m_bCut; }
  // The size of the key's font the caption was fitted in, in percent.
  int GetFittedFontPercent() const { return m_nFittedPercent; }

  void OnLButtonDown(UINT nFlags, CPoint point) override;
  void OnLButtonDblClk(UINT nFlags, CPoint point) override;
  void OnMouseMove(UINT nFlags, CPoint point) override;
  void OnLButtonUp(UINT nFlags, CPoint point) override;
  void OnSetFocus(CWnd* pOldWnd) override;
  BOOL OnEraseBkgnd(CDC* pDC) override;

 private:
  bool IsEnabledByContent() const { return !m_strCaption.empty() || m_bitmap.m_hObject; }
  void FitCaption(HDC hdc, int width, int height);
  // Whether every line of the caption fits the width in the DC's font.
  bool CaptionFits(HDC hdc, int width) const;
  // The caption broken at spaces so that every line fits the width and the lines the height;
  // false when a word is too wide or the lines too many.
  bool WrapCaption(HDC hdc, int width, int height, std::string* wrapped) const;
  std::string CutCaption(HDC hdc, int width) const;
  HBITMAP RecolouredPicture();
  void DeleteRecolouredPicture();
  bool ContainsPoint(CPoint point) const;

  UINT m_nBitmapId = 0;
  COLORREF m_crText = 0;
  COLORREF m_crOutline = RGB(255, 255, 255);
  COLORREF m_crBackground;
  bool m_bPressed = false;
  bool m_bSingleLine = false;
  bool m_bFitted = false;
  bool m_bCut = false;
  int m_nFittedWidth = 0;  // the size and font the fitted caption was made for
  int m_nFittedHeight = 0;
  HGDIOBJ m_hFittedFont = nullptr;
  UINT m_nVirtualKey;
  std::string m_strCaption;
  std::string m_strFitted;
  bool m_bPressedAtTouch = false;
  bool m_bShowsPressed = true;
  int m_nPicturePlacement = eSoftkeyPictureLeft;
  int m_nFitCount = 0;
  bool m_bShrinksToFit = true;
  int m_nFittedPercent = 100;
  CFont m_smallerFont;  // the caption's font while m_nFittedPercent is below 100
  int m_nCommandValue = 0;
  // The picture with the background grey and black recoloured, for the colours it was made in.
  HBITMAP m_hRecoloured = nullptr;
  COLORREF m_crRecolouredText = 0;
  COLORREF m_crRecolouredBackground = 0;
};

// The longest start of the text, cut at whole UTF-8 characters, whose width fits.
std::string CutToWidth(HDC hdc, const std::string& text, int width);
// The same, except that a number the cut would enter is left out whole (with its sign and the
// spaces before it).
std::string CutKeepingNumbers(HDC hdc, const std::string& text, int width);
