#pragma once
// The elements of the run screen's graphical status bar (GraphicalStatusBar.h): on/off icons, the
// direction icon, texts with an icon on either side, and the box of small icons at the right end,
// with the container that owns them. Each element draws itself into the rectangle the bar gives
// it, names itself in a short text and writes one dump line, which AddFromDump reads back.
//
// The icons are cells of one shared strip (set up by the first bar), drawn in a colour chosen by
// an icon style: 256 white, 512 green, 768 and 1024 red, 1280 yellow, anything else the current
// text colour. Index -1 is a blank cell, -2 nothing at all. Used on the UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "host/mfc/Wnd.h"

namespace statusbar {

constexpr int kNoIcon = -2;     // draws nothing (an on/off icon with it as off icon hides)
constexpr int kBlankIcon = -1;  // a cell of the background colour
constexpr int kTextNoIcon = 255;

// The shared icon strip: icon n is the cell at x = n x icon width.
int GetIconWidth();
int GetIconHeight();
void SetIconSize(int width, int height);
COLORREF GetBackgroundColour();
// Loads the strip and keeps the background colour, the first time only; the strip is kept as a
// monochrome bitmap so that each style can colour it.
void SetUpStrip(UINT bitmapId, COLORREF background);
bool HasStrip();
// Frees the strip and forgets the colour (tests, and the end of the program).
void ResetStrip();
COLORREF GetStyleColour(int style, COLORREF current);
// Draws one icon at (x, y) on a row of the status bar's height.
void DrawIcon(CDC* dc, int index, int style, int x, int y);
// "<a>" for icon 0, "<b>" for icon 1 …; empty for no icon.
std::string IconLetter(int index);

}  // namespace statusbar

class CStatusBarElement {
 public:
  CStatusBarElement(int id, int width, int height) : m_nId(id), m_nWidth(width), m_nHeight(height) {}
  virtual ~CStatusBarElement() = default;
  CStatusBarElement(const CStatusBarElement&) = delete;
  CStatusBarElement& operator=(const CStatusBarElement&) = delete;

  virtual void Draw(CDC* dc, int left, int top, int right, int bottom, COLORREF background) = 0;
  virtual std::string GetText() const { return std::string(); }
  // Appends the element's dump line; an invisible element writes nothing.
  virtual void Dump(std::string* out) const = 0;

  int m_nId;
  int m_nWidth;
  int m_nHeight;
  bool m_bVisible = true;
};

class CStatusBarElementContainer {
 public:
  CStatusBarElementContainer() = default;
  virtual ~CStatusBarElementContainer() = default;
  CStatusBarElementContainer(const CStatusBarElementContainer&) = delete;
  CStatusBarElementContainer& operator=(const CStatusBarElementContainer&) = delete;

  virtual CStatusBarElement* Find(int id) const;
  virtual void Remove(int id);
  virtual void Add(std::unique_ptr<CStatusBarElement> element);
  // Appends the element that one dump line describes; a line of another key, or one that is
  // not exactly what Dump writes, adds nothing. False when nothing was added. For tests and the
  // fuzz target: the program adds the elements it makes.
  virtual bool AddFromDump(const std::string& line);
  virtual void DumpAll(std::string* out) const;

  const std::vector<std::unique_ptr<CStatusBarElement>>& GetElements() const { return m_vecElements; }

 protected:
  std::vector<std::unique_ptr<CStatusBarElement>> m_vecElements;
};

// An icon with an on and an off look.
class CSBE_Icon : public CStatusBarElement {
 public:
  CSBE_Icon(int id, int offIcon, int offStyle, int onIcon, int onStyle);

  void Draw(CDC* dc, int left, int top, int right, int bottom, COLORREF background) override;
  std::string GetText() const override;
  void Dump(std::string* out) const override;
  // With the off icon kNoIcon, SetOff hides the element and SetOn shows it again.
  virtual bool SetOff();
  virtual bool SetOn();

  int CurrentIcon() const { return m_bOn ? m_nOnIcon : m_nOffIcon; }
  int CurrentStyle() const { return m_bOn ? m_nOnStyle : m_nOffStyle; }

  int m_nIconId;
  int m_nOnIcon;
  int m_nOffIcon;
  int m_nOnStyle;
  int m_nOffStyle;
  bool m_bOn = false;
};

// Direction 1 and 2 show icons 8 and 9 in yellow; any other direction shows nothing.
class CSBE_DirectionIcon : public CStatusBarElement {
 public:
  static constexpr int kId = 8;
  CSBE_DirectionIcon();

  void Draw(CDC* dc, int left, int top, int right, int bottom, COLORREF background) override;
  std::string GetText() const override;
  void Dump(std::string* out) const override;

  int Icon() const { return m_nDirection == 1 ? 8 : m_nDirection == 2 ? 9 : kNoIconIndex; }

  int m_nDirection = 0;
  int m_nStyle = 1280;

 private:
  static constexpr int kNoIconIndex = -2;
};

// A text, with an optional icon on each side.
class CSBE_Text : public CStatusBarElement {
 public:
  CSBE_Text(int id, COLORREF background);

  void Draw(CDC* dc, int left, int top, int right, int bottom, COLORREF background) override;
  std::string GetText() const override;
  void Dump(std::string* out) const override;
  // An icon code holds the index in bits 0 to 7 (255: none) and the style in bits 8 to 11.
  void SetText(const std::string& text, int leftIconCode = statusbar::kTextNoIcon,
               int rightIconCode = statusbar::kTextNoIcon);

  bool HasLeftIcon() const { return m_nLeftIcon != statusbar::kTextNoIcon; }
  bool HasRightIcon() const { return m_nRightIcon != statusbar::kTextNoIcon; }

  COLORREF m_crText = RGB(255, 255, 255);
  COLORREF m_crBackground;
  std::string m_strText;
  int m_nLeftIcon = statusbar::kTextNoIcon;
  int m_nRightIcon = statusbar::kTextNoIcon;
  int m_nLeftStyle = 0;
  int m_nRightStyle = 0;
  int m_nTextWidth = 0;
  int m_nTextHeight = 0;
  int m_nIconWidth = 0;
  int m_nIconHeight = 0;
};

// The box of small icons at the right end of the bar: its visible elements from the right edge
// leftwards.
class CSBE_IconBox : public CStatusBarElement, public CStatusBarElementContainer {
 public:
  static constexpr int kId = 1;
  explicit CSBE_IconBox(int width);

  void Draw(CDC* dc, int left, int top, int right, int bottom, COLORREF background) override;
  std::string GetText() const override;
  void Dump(std::string* out) const override;
  // The widths of the visible elements together.
  int GetVisibleWidth() const;
};
