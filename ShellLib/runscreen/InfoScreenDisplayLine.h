#pragma once
// The information line framework: how a line of an information window fills its cell (label
// with units on top, the value below, an optional indicator at the left of the value), which
// fonts it draws with, how its number is rounded, and its record in the screen layout
// description. The concrete lines (KelvorInfoScreenDisplayLine.h) only compute their texts from
// the display line set's snapshot. UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "ShellLib/runscreen/InfoScreenFontManager.h"
#include "host/gdi/GdiTypes.h"
#include "host/mfc/DC.h"
#include "host/mfc/GdiObject.h"

constexpr double kInfoNoValue = 1e308;

// The arrows of the indicator lines, UTF-8.
extern const char* const kIndicatorUp;     // U+25B2
extern const char* const kIndicatorDown;   // U+25BC
extern const char* const kIndicatorLeft;   // U+25C4
extern const char* const kIndicatorRight;  // U+25BA

// The record quoting of the layout description: characters from U+0100 up become "\x<decimal>#",
// then the text goes in double quotes with newline, tab and quote escaped.
std::string QuoteLayoutText(const std::string& utf8);

// The layout the lines take their cells from (InfoScreenLayout.h).
class CInfoScreenLayout;

// A double formatter for the lines: no plus, rounding on, and a zero threshold (half the display
// resolution) below which a displayed value counts as zero.
class CInfoScreenDoubleFormatter : public CQM_DoubleFormatter {
 public:
  CInfoScreenDoubleFormatter() : CQM_DoubleFormatter(-1, 0, 1, false, true, false, 1) {}
  void SetDecimals(int decimals);
  void SetResolution(double step);
  double GetZeroThreshold() const { return m_dZeroThreshold; }

 private:
  double m_dZeroThreshold = 0.5;
};

class CInfoScreenDisplayLine {
 public:
  explicit CInfoScreenDisplayLine(std::string name) : m_strName(std::move(name)) {}
  virtual ~CInfoScreenDisplayLine() = default;
  CInfoScreenDisplayLine(const CInfoScreenDisplayLine&) = delete;
  CInfoScreenDisplayLine& operator=(const CInfoScreenDisplayLine&) = delete;

  // Recomputes the value (and indicator and label where the line has them) from the snapshot.
  virtual void Update() = 0;
  // Re-reads the units and display settings the line depends on.
  virtual void ApplyUnits() = 0;
  virtual int GetDecimals() const = 0;
  // Appends the layout record (without line end).
  virtual void Describe(std::string* text) const;
  // Reads a record of Describe's form back, removing what it read from the front of the text.
  virtual void Parse(std::string* text);
  virtual void OnEvent(int /*code*/) {}
  virtual bool HasIndicator() const { return false; }
  virtual int GetIndicatorWidth(int /*height*/, int /*maxWidth*/) const { return 0; }
  // Takes cell `index` of the layout and splits it into label, value and indicator areas.
  virtual void SetArea(const CInfoScreenLayout& layout, int index);
  virtual void DrawValue(CDC* dc);
  virtual void DrawIndicator(CDC* /*dc*/) {}

  void Draw(CDC* dc);
  void DrawLabel(CDC* dc);

  const std::string& GetName() const { return m_strName; }
  const std::string& GetValue() const { return m_strValue; }
  const std::string& GetLabel() const { return m_strLabel; }
  const std::string& GetUnits() const { return m_strUnits; }
  const RECT& GetLabelRect() const { return m_rcLabel; }
  const RECT& GetValueRect() const { return m_rcValue; }
  const RECT& GetIndicatorRect() const { return m_rcIndicator; }
  int GetValueFontIndex() const { return m_nValueFont; }

 protected:
  void DrawCentred(CDC* dc, const std::string& text, const RECT& rect, int fontIndex, UINT format);

  std::string m_strName;
  std::string m_strValue;  // empty: no value ("N/A")
  std::string m_strLabel;
  std::string m_strUnits;
  RECT m_rcLabel{};
  RECT m_rcValue{};
  RECT m_rcIndicator{};
  COLORREF m_crBackground = RGB(255, 255, 255);
  std::shared_ptr<CInfoScreenFontManager> m_pFontManager;
  int m_nValueFont = -1;  // the font last used for the value
};

// A line whose value is a text; long texts wrap.
class CGenericStringLine : public CInfoScreenDisplayLine {
 public:
  using CInfoScreenDisplayLine::CInfoScreenDisplayLine;
  void ApplyUnits() override {}
  int GetDecimals() const override { return 0; }
  void DrawValue(CDC* dc) override;
};

// A numeric line: the value times the unit factor, formatted.
class CDoubleValueLine : public CInfoScreenDisplayLine {
 public:
  using CInfoScreenDisplayLine::CInfoScreenDisplayLine;
  int GetDecimals() const override { return m_formatter.m_nMaxDecimals; }
  void Describe(std::string* text) const override;
  void Parse(std::string* text) override;
  // 1e308 empties the value; otherwise the formatter's text of value x unit factor.
  virtual void SetValue(double value);

  double GetUnitFactor() const { return m_dUnitFactor; }
  int GetDecimalPointPosition() const { return m_nDecimalPoint; }
  const CInfoScreenDoubleFormatter& GetFormatter() const { return m_formatter; }

 protected:
  double m_dUnitFactor = 1;
  CInfoScreenDoubleFormatter m_formatter;
  int32_t m_nDecimalPoint = -1;
};

// A numeric line with an arrow at the left of the value, optionally coloured.
class CLineWithIndicator : public CDoubleValueLine {
 public:
  enum EColour { eBlack = 0, eRed = 1, eBlue = 2, eGreen = 3 };

  using CDoubleValueLine::CDoubleValueLine;
  bool HasIndicator() const override { return true; }
  int GetIndicatorWidth(int /*height*/, int maxWidth) const override { return maxWidth + 1; }
  void DrawValue(CDC* dc) override;
  void DrawIndicator(CDC* dc) override;
  void Describe(std::string* text) const override;
  void Parse(std::string* text) override;

  const std::string& GetIndicator() const { return m_strIndicator; }
  int GetIndicatorColour() const { return m_nIndicatorColour; }
  static COLORREF GetColour(int colour);

 protected:
  std::string m_strIndicator;
  int m_nIndicatorColour = eBlack;
  bool m_bColoured = false;
};

// A slope or angle line with an optional direction icon (a cell of a bitmap strip: 0 negative,
// 1 level, 2 positive).
class CGenericSlopeLine : public CInfoScreenDisplayLine {
 public:
  CGenericSlopeLine(std::string name, UINT smallStrip, UINT largeStrip);
  ~CGenericSlopeLine() override;

  void Update() override;
  int GetDecimals() const override { return m_slope.m_nMaxDecimals; }
  bool HasIndicator() const override { return ShowsDirection(); }
  int GetIndicatorWidth(int height, int /*maxWidth*/) const override { return height < 24 ? 16 : 32; }
  void SetArea(const CInfoScreenLayout& layout, int index) override;
  void DrawIndicator(CDC* dc) override;
  void Describe(std::string* text) const override;
  void Parse(std::string* text) override;

  virtual void SetSlopeUnits(int kind);
  // The tangent of the angle; 1e308 for none.
  virtual double GetSlope() = 0;
  // True when the value is shown unsigned and the icon tells the sense.
  virtual bool ShowsDirection() const = 0;

  int GetIconIndex() const { return m_nIconIndex; }
  int GetSlopeUnits() const { return static_cast<int>(m_slope.m_eUnits); }

 protected:
  Formatters::Slope m_slope{eSlopeRatio};
  int m_nIconIndex = 1;
  UINT m_nSmallStrip;
  UINT m_nLargeStrip;
  int m_nCellWidth = 16;
  int m_nCellHeight = 14;
  CDC m_iconDC;
  CBitmap m_iconBitmap;
  // A handle, not the temporary wrapper CDC::SelectObject answers (gone at the next idle time).
  HGDIOBJ m_hOldBitmap = nullptr;
  bool m_bIconLoaded = false;
};
