#pragma once
// Text styles and the formatting codes of DXF texts: the font descriptions the STYLE table gives,
// the holder of a caller's default font, and the reading and stripping of the inline codes of
// TEXT and MTEXT records (font "\f...;", underline "\L", the "%%" codes, braces, paragraphs).

#include <string>

#include "host/gdi/GdiObject.h"

namespace Plimvar {

// Owns a font handle a caller gives the drawing reader as its default text font.
class CDxfFontHolder {
 public:
  explicit CDxfFontHolder(HFONT font) : m_hFont(font) {}
  ~CDxfFontHolder();
  CDxfFontHolder(const CDxfFontHolder&) = delete;
  CDxfFontHolder& operator=(const CDxfFontHolder&) = delete;

  HFONT GetFont() const { return m_hFont; }

 private:
  HFONT m_hFont;
};

// One text style: a font description and a text height in drawing units.
class CDxfInfo_STYLE {
 public:
  CDxfInfo_STYLE(const LOGFONT& font, double height) : m_font(font), m_dHeight(height) {}
  virtual ~CDxfInfo_STYLE() = default;
  virtual void SetHeight(double height) { m_dHeight = height; }
  virtual double GetHeight() const { return m_dHeight; }
  const LOGFONT& GetFont() const { return m_font; }

 private:
  LOGFONT m_font;
  double m_dHeight;
};

// Every field 0 except weight 400 and pitch-and-family 4; the face name copied (cut to fit).
void InitDefaultLogFont(LOGFONT& font, const char* faceName);

// The font description of `holder`'s font, or the default one with the face "Arial" when there is
// no holder or its font cannot be read.
LOGFONT DxfDefaultFontDescription(const CDxfFontHolder* holder);

struct SDxfTextFormat {
  std::string faceName;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool overline = false;
};

// The face and flags a text's leading codes ask for: a font code "\f" at character 0 or 1 gives
// the face and bold ("b1") and italic ("i1"); otherwise the "%%" codes of the first word do.
// Underline also comes from a "\L" at character 0 or 1.
SDxfTextFormat ParseTextFormat(const std::string& text);

// The displayable text: unescaped braces, font codes, the underline, overline, bold and italic
// codes removed, "%%d" as the degree sign and "\P" as a line feed. No other code is touched.
std::string CleanText(const std::string& text);

// `text` with every occurrence of `what` replaced by `by`, left to right; a replacement is not
// scanned again. An empty `what` replaces nothing.
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& by);

}  // namespace Plimvar
