// The text members of the drawing reader: the style map and the conversion of TEXT and MTEXT
// records into the text primitive.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "NavigationEngineLib/dxf/DxfDrawingReader.h"
#include "SharedLib/numeric/Numeric.h"

namespace Plimvar {

bool CBaseDXFReader::SNoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

bool CBaseDXFReader::ReplaceStyle(const CDxfInfo_STYLE&, const CDxf_STYLE&) { return false; }

CDxfInfo_STYLE* CBaseDXFReader::AddStyle(const std::string& name, const LOGFONT& font, double height) {
  const auto found = m_mapStyles.find(name);
  if (found != m_mapStyles.end()) {
    found->second = std::make_unique<CDxfInfo_STYLE>(font, height);
    return found->second.get();
  }
  // Each entry is charged with its name and map node; a file naming more styles than the read may
  // keep gets the default style for the rest.
  if (m_mapStyles.size() >= kMaxStyles || !m_styleCharge.Add(sizeof(CDxfInfo_STYLE) + 64 + name.size())) {
    if (m_pOverflowStyle == nullptr) {
      m_pOverflowStyle =
          std::make_unique<CDxfInfo_STYLE>(DxfDefaultFontDescription(m_pDefaultFont), kDefaultStyleHeight);
    }
    return m_pOverflowStyle.get();
  }
  auto& entry = m_mapStyles[name];
  entry = std::make_unique<CDxfInfo_STYLE>(font, height);
  return entry.get();
}

void CBaseDXFReader::OnStyle(const CDxf_STYLE& entry) {
  const auto found = m_mapStyles.find(entry.m_strName);
  if (found != m_mapStyles.end() && !ReplaceStyle(*found->second, entry)) return;
  LOGFONT font = DxfDefaultFontDescription(m_pDefaultFont);
  if (entry.m_dObliqueAngle != 0) {
    // Tenths of a degree, truncated; a value beyond the field's range is held at its end.
    const double tenths = std::trunc(entry.m_dObliqueAngle * 1800 / kPi);
    constexpr double kLimit = std::numeric_limits<LONG>::max();
    font.lfEscapement = std::isfinite(tenths) ? static_cast<LONG>(std::clamp(tenths, -kLimit, kLimit)) : 0;
  }
  AddStyle(entry.m_strName, font, entry.m_dFixedHeight);
}

CDxfInfo_STYLE* CBaseDXFReader::GetTextStyle(const CDxfTextEntity& record) {
  const auto found = m_mapStyles.find(record.m_strStyle);
  if (found != m_mapStyles.end()) return found->second.get();
  OnStyleNotFound(record);
  return AddStyle(record.m_strStyle, DxfDefaultFontDescription(m_pDefaultFont), kDefaultStyleHeight);
}

void CBaseDXFReader::OnText(const CDxfTextEntity& record, uint32_t& error) {
  SelectLayer(record);
  const CDxfInfo_STYLE* style = GetTextStyle(record);
  const LOGFONT font = style->GetFont();
  if (record.m_strText.empty() || !IsLayerVisible()) return;
  const double rotation = record.GetRotation();
  const double height = record.m_dHeight != 0 ? record.m_dHeight : style->GetHeight();
  const double width = record.m_dFurther[0];  // the MTEXT reference width; TEXT leaves it 0
  const CDxfPoint position = record.GetPosition();
  const CDxfPoint first = TransformPoint(position);
  const CDxfPoint second =
      TransformPoint(CDxfPoint(position.x + width, position.y + kTextBoxHeightFactor * height, position.z));
  const SDxfTextFormat format = ParseTextFormat(record.m_strText);
  error = DrawText(font, first, second, CleanText(record.m_strText), format.bold, format.italic, format.underline,
                   format.overline, rotation, format.faceName, record.GetJustification(), EntityColour(record));
}

}  // namespace Plimvar
