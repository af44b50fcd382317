#pragma once
// A block of text at an insertion point, with its own font, wrapping width and one of 16
// alignments; drawn only, never near, never connectable. The text is kept as the record holds it
// (UTF-16), so the laid-out lines are (start, length) pairs of its code units.
//
// Layout measures the text with the host's fonts in a memory device context; UpdateExtent lays
// it out and sets the extent to the rotated block's bounding rectangle, taking the measuring font
// and the layout of a text seen before from a cache that all text entities share.

#include <string>
#include <utility>
#include <vector>

#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObject.h"

using TextLineList = std::vector<std::pair<int32_t, int32_t>>;

class CTextEntity : public CGraphicalEntity {
 public:
  // Style flags as records hold them.
  static constexpr int kUnderline = 0x01;
  static constexpr int kBold = 0x02;
  static constexpr int kStrikeOut = 0x04;
  static constexpr int kItalic = 0x08;
  static constexpr int kFontCount = 5;

  CTextEntity();
  // From a drawing file: the box width and font height are the spans from the insertion point
  // to the second point; angle in radians.
  CTextEntity(int fontIndex, int styleFlags, int alignment, const CIntegerPoint& insertion, const CIntegerPoint& second,
              const std::u16string& text, double angle);

  void Draw(CForegroundArtist& artist, CDC* dc) override;
  int64_t GetSquaredDistance(const CIntegerPoint&) const override { return kNoDistance; }
  int GetPointCount() const override { return 1; }
  CGraphicalEntity* CreateOffsetCopy(const CEntityOffset&, double, double) const override { return nullptr; }
  int GetType() const override { return eText; }
  int GetColour() const override { return m_nColour; }
  void SetColour(int colour) override { m_nColour = colour; }
  int32_t GetLineWidth() const override { return kNoWidth; }
  CIntegerRect GetExtent() const override { return m_extent; }
  // Lays the text out afresh and sets the extent.
  void UpdateExtent() override;
  bool GetOverlap(const CIntegerRect& rect) const override { return m_extent.Overlaps(rect); }
  // Colour code, font index (0-4), font height (signed 32-bit), style flags, angle (32-bit
  // float, radians), the extent (four signed 32-bit), the insertion point, the alignment code, the
  // character count (unsigned 16-bit), then the UTF-16 characters.
  LWKReadError::ERR ReadRecord(const EntityAbortCallback& abort, CSimpleStream& stream) override;
  const CIntegerPoint* GetEndPoint(bool) const override { return nullptr; }
  void TranslateExtent(const CIntegerPoint& offset) override { m_extent.Offset(offset.x, offset.y); }

  int GetAlignment() const { return m_nAlignment; }
  double GetAngle() const { return m_dAngle; }
  int32_t GetBoxWidth() const { return m_nBoxWidth; }
  const LOGFONT& GetFont() const { return m_font; }
  const std::u16string& GetText() const { return m_strText; }
  const TextLineList& GetLines() const { return m_vecLines; }

  // Appends the lines of the text wrapped to `width` (0: one line) when set in the font, and
  // answers how many the list holds. Wrapping counts characters, estimated from the one-line width;
  // measured widths give only the widest line. No lines when no device context or font can be made.
  static int LayoutText(const std::u16string& text, const LOGFONT& font, int32_t width, TextLineList& lines,
                        int32_t& widest, TEXTMETRIC* metrics);
  // The index of the first face of the font table that matches, ignoring case; 0 when none does.
  static int FontIndexFromName(const char* face);
  static const char* FontNameFromIndex(int index);
  // Whether UpdateExtent takes layouts from the shared cache (the default) or lays every text out
  // with a font of its own; the benchmarks compare the two.
  static void SetLayoutCache(bool enabled);

 private:
  void SetFont(int fontIndex, int32_t height, int styleFlags, double angle);

  int m_nAlignment = 0;
  int m_nColour = 0;
  double m_dAngle = 0;
  int32_t m_nBoxWidth = 0;
  LOGFONT m_font{};
  std::u16string m_strText;
  CIntegerRect m_extent;
  TextLineList m_vecLines;
};
