/*
 * Finds the formatting codes at the start of a DXF text, strips the codes so that the text can be
 * shown, and describes the font to fall back on. ParseTextFormat and CleanText are independent
 * readings of the same raw string: the format has to be taken from the raw text, because CleanText
 * removes the codes that ParseTextFormat looks for. Neither changes its argument, and malformed
 * codes raise no error.
 */
#include "NavigationEngineLib/dxf/DxfText.h"

#include <cstring>

namespace Plimvar {

CDxfFontHolder::~CDxfFontHolder() {
  // The holder deletes the handle it was given; it cannot be copied, so two holders made by
  // copying never delete one handle.
  if (m_hFont != nullptr) DeleteObject(m_hFont);
}

void InitDefaultLogFont(LOGFONT& font, const char* faceName) {
  font = LOGFONT{};
  font.lfWeight = 400;
  font.lfPitchAndFamily = 4;
  std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
  font.lfFaceName[LF_FACESIZE - 1] = '\0';
}

LOGFONT DxfDefaultFontDescription(const CDxfFontHolder* holder) {
  LOGFONT font{};
  if (holder != nullptr && GetObjectW(holder->GetFont(), sizeof(LOGFONT), &font) != 0) return font;
  InitDefaultLogFont(font, "Arial");
  return font;
}

namespace {

bool StartsNearFront(const std::string& text, const char* code) {
  const size_t at = text.find(code);
  // Position 1 allows for an opening brace before the code, as in "{\LPad}".
  return at == 0 || at == 1;
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

SDxfTextFormat ParseTextFormat(const std::string& text) {
  SDxfTextFormat format;
  format.underline = StartsNearFront(text, "\\L");
  const size_t font = text.find("\\f");
  if (font == 0 || font == 1) {
    // For "{\fArial|b1|i0;Pad}" font is 1 and from is 3, so code is "Arial|b1|i0": face "Arial",
    // bold set, italic not.
    const size_t from = font + 2;
    const size_t semicolon = text.find(';', from);
    const std::string code = text.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
    format.faceName = code.substr(0, code.find('|'));
    format.bold = Contains(code, "b1");
    format.italic = Contains(code, "i1");
    return format;
  }
  // With no space or line break find_first_of gives npos, and the whole text is the word.
  const std::string word = text.substr(0, text.find_first_of("\r\n "));
  format.bold = Contains(word, "%%B") || Contains(word, "%%b");
  format.italic = Contains(word, "%%I") || Contains(word, "%%i");
  format.underline = format.underline || Contains(word, "%%U") || Contains(word, "%%u");
  format.overline = Contains(word, "%%O") || Contains(word, "%%o");
  return format;
}

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& by) {
  // An empty string is found at every position without moving from on, so the loop below would not
  // end.
  if (what.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out += by;
    from = at + what.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string CleanText(const std::string& text) {
  std::string out = text;
  // An unescaped "{" goes with the first "}" of the text; an escaped one stays with its backslash.
  for (size_t at = out.find('{'); at != std::string::npos; at = out.find('{', at)) {
    if (at > 0 && out[at - 1] == '\\') {
      ++at;
      continue;
    }
    out.erase(at, 1);
    const size_t close = out.find('}');
    if (close != std::string::npos) {
      out.erase(close, 1);
      // A "}" before the brace moves the rest one further left: in "a}b{c" at goes from 3 to 2,
      // the place of "c". Otherwise a "{" standing there would be stepped over.
      if (close < at) --at;
    }
  }
  // A font code without its ";" takes the rest of the text, as its reading does.
  for (size_t at = out.find("\\f"); at != std::string::npos; at = out.find("\\f")) {
    const size_t semicolon = out.find(';', at + 2);
    out.erase(at, semicolon == std::string::npos ? std::string::npos : semicolon - at + 1);
  }
  for (const char* code : {"%%U", "%%u", "%%O", "%%o", "%%B", "%%b", "%%I", "%%i", "\\L", "\\l"}) {
    out = ReplaceAll(out, code, "");
  }
  out = ReplaceAll(out, "%%d", "\u00B0");
  out = ReplaceAll(out, "%%D", "\u00B0");
  return ReplaceAll(out, "\\P", "\n");
}

}  // namespace Plimvar
