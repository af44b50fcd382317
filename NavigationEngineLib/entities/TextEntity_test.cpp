#include "NavigationEngineLib/entities/TextEntity.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "NavigationEngineLib/testing/ByteStream.h"
#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/HeldEntity.h"
#include "NavigationEngineLib/testing/ScopedDesignMemoryLimit.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

// The font of a text entity of that height in font 0 (Arial).
LOGFONT Font(int height) {
  CHeld text{new CTextEntity(0, 0, 0, {0, 0}, {0, height}, u"x", 0)};
  return text->GetFont();
}

struct CLayout {
  TextLineList lines;
  int32_t widest = -1;
  TEXTMETRIC metrics{};
  int count = 0;
};

CLayout Layout(const std::u16string& text, int height, int32_t width) {
  CLayout layout;
  layout.count = CTextEntity::LayoutText(text, Font(height), width, layout.lines, layout.widest, &layout.metrics);
  return layout;
}

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A text record: colour code 2, font 3, the given height, style and alignment, extent
// (100, 200)-(1100, 300), insertion point (100, 200).
std::vector<uint8_t> Record(int fontIndex, int32_t height, int style, float angle, int alignment,
                            const std::u16string& text) {
  CContainerBytes b;
  b.Byte(2)                                    // colour code 2 -> palette 13
      .Byte(static_cast<uint32_t>(fontIndex))  // font index
      .U32(static_cast<uint32_t>(height))      // font height, integer units
      .Byte(static_cast<uint32_t>(style))      // style flags
      .U32(Bits(angle))                        // angle, radians
      .U32(100)
      .U32(200)
      .U32(1100)
      .U32(300)  // extent: left, minimum y, right, maximum y
      .U32(100)
      .U32(200)                                  // insertion point
      .Byte(static_cast<uint32_t>(alignment))    // alignment code
      .U16(static_cast<uint32_t>(text.size()));  // character count
  for (char16_t c : text) b.U16(c);
  return b.Get();
}

TEST(TextEntityTest, ReadRecord) {
  CHeld text{new CTextEntity};
  CByteStream stream(Record(3, 25, CTextEntity::kBold | CTextEntity::kItalic, static_cast<float>(kHalfPi), 7, u"AB"));
  ASSERT_EQ(text->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError);
  EXPECT_EQ(text->GetText(), u"AB");
  EXPECT_EQ(text->GetColour(), 13);
  EXPECT_EQ(text->GetAlignment(), 7);
  EXPECT_EQ(text->GetBoxWidth(), 1000);
  EXPECT_STREQ(text->GetFont().lfFaceName, "Courier New");
  EXPECT_EQ(text->GetFont().lfHeight, 25);
  EXPECT_EQ(text->GetFont().lfWeight, FW_BOLD);
  EXPECT_EQ(text->GetFont().lfItalic, 1);
  EXPECT_EQ(text->GetFont().lfUnderline, 0);
  EXPECT_EQ(text->GetFont().lfEscapement, 900);
  EXPECT_EQ(text->GetFont().lfOrientation, 900);
  EXPECT_EQ(text->GetFont().lfPitchAndFamily, 4);
  EXPECT_EQ(text->GetPoints()[0], (CIntegerPoint{100, 200}));
  EXPECT_FALSE(text->IsConnectable());
  EXPECT_EQ(text->GetLines().size(), 1u);
  EXPECT_EQ(text->GetSquaredDistance({100, 200}), CGraphicalEntity::kNoDistance);
  EXPECT_EQ(text->GetLineWidth(), CGraphicalEntity::kNoWidth);

  const struct {
    std::vector<uint8_t> bytes;
    LWKReadError::ERR status;
    const char* what;
  } refused[] = {
      {Record(5, 25, 0, 0, 0, u"AB"), LWKReadError::eFileInvalid, "font index 5"},
      {Record(0, 25, 0, 0, 0, u""), LWKReadError::eIgnoreEntity, "no characters"},
      {std::vector<uint8_t>(37, 0), LWKReadError::eFileInvalid, "short header"},
  };
  for (const auto& c : refused) {
    CHeld refusedText{new CTextEntity};
    CByteStream refusedStream(c.bytes);
    EXPECT_EQ(refusedText->ReadRecord([] { return 0; }, refusedStream), c.status) << c.what;
  }
  // A count beyond the record: invalid, having read only what is there.
  std::vector<uint8_t> truncated = Record(0, 25, 0, 0, 0, u"ABCDEF");
  truncated[36] = 0xFF;
  truncated[37] = 0xFF;
  CHeld longCount{new CTextEntity};
  CByteStream longStream(truncated);
  EXPECT_EQ(longCount->ReadRecord([] { return 0; }, longStream), LWKReadError::eFileInvalid);
  EXPECT_EQ(longStream.GetBytesRead(), truncated.size());
  // The characters are charged to the design memory budget.
  {
    CScopedDesignMemoryLimit limit(CDesignMemoryBudget::GetUsed() + 5);
    CHeld refusedText{new CTextEntity};
    CByteStream refusedStream(Record(0, 25, 0, 0, 0, u"ABC"));
    EXPECT_EQ(refusedText->ReadRecord([] { return 0; }, refusedStream), LWKReadError::eOutOfMemory);
  }
  // Alignment codes beyond 15 and angles that are not numbers take the defaults.
  CHeld defaults{new CTextEntity};
  CByteStream defaultStream(Record(0, 25, 0, std::nanf(""), 200, u"A"));
  ASSERT_EQ(defaults->ReadRecord([] { return 0; }, defaultStream), LWKReadError::eNoError);
  EXPECT_EQ(defaults->GetAlignment(), 0);
  EXPECT_EQ(defaults->GetFont().lfEscapement, 0);
}

TEST(TextEntityTest, HostileHeightsAnglesAndExtentsAreLaidOutSafely) {
  // Extreme heights, an angle far beyond any escapement, and an extent spanning the whole integer
  // range (its width wraps, so the text is not wrapped).
  for (int32_t height : {INT32_MIN, INT32_MAX, -100000, 0}) {
    CContainerBytes b;
    b.Byte(2).Byte(1).U32(static_cast<uint32_t>(height)).Byte(0xFF).U32(Bits(1e30f));
    b.U32(0x80000000u).U32(0).U32(0x7FFFFFFFu).U32(0);    // extent
    b.U32(0x7FFFFFFFu).U32(0x80000000u).Byte(11).U16(5);  // insertion point, alignment, count
    for (char16_t c : std::u16string(u"a b c")) b.U16(c);
    CHeld text{new CTextEntity};
    CByteStream stream(b.Get());
    ASSERT_EQ(text->ReadRecord([] { return 0; }, stream), LWKReadError::eNoError) << height;
    EXPECT_EQ(text->GetFont().lfEscapement, 0) << height;
    EXPECT_EQ(text->GetBoxWidth(), 0) << height;
    EXPECT_EQ(text->GetLines().size(), 1u) << height;
  }
}

TEST(TextEntityTest, FontTable) {
  EXPECT_EQ(CTextEntity::FontIndexFromName("arial"), 0);
  EXPECT_EQ(CTextEntity::FontIndexFromName("TIMES NEW ROMAN"), 2);
  EXPECT_EQ(CTextEntity::FontIndexFromName("Tahoma"), 4);
  EXPECT_EQ(CTextEntity::FontIndexFromName("Unknown"), 0);
}

TEST(TextEntityTest, LayoutTextWraps) {
  const int32_t whole = Layout(u"abcd efgh", 25, 0).widest;
  ASSERT_GT(whole, 0);
  // Unwrapped: one line whatever the text.
  const CLayout unwrapped = Layout(u"abcd efgh\nijkl", 25, 0);
  EXPECT_EQ(unwrapped.lines, (TextLineList{{0, 14}}));
  // Room for 6 of the 9 characters: a line per word.
  const int32_t sixCharacters = (whole * 6 + 8) / 9;
  const CLayout two = Layout(u"abcd efgh", 25, sixCharacters);
  EXPECT_EQ(two.count, 2);
  EXPECT_EQ(two.lines, (TextLineList{{0, 4}, {5, 4}}));
  EXPECT_GT(two.widest, 0);
  EXPECT_LT(two.widest, whole);
  // Paragraphs, runs of spaces, and a word longer than a line, which ends at the next space.
  const int32_t perCharacter = whole / 9 + 1;
  const struct {
    std::u16string text;
    int characters;  // the estimated characters per line
    TextLineList lines;
  } cases[] = {
      {u"ab\ncd", 6, {{0, 2}, {3, 2}}},           {u"abcd   efgh", 6, {{0, 4}, {7, 4}}},
      {u"abcdefghij kl", 4, {{0, 10}, {11, 2}}},  {u"abcdefghij", 4, {{0, 10}}},
      {u"ab\n\ncd", 6, {{0, 2}, {3, 0}, {4, 2}}},
  };
  for (const auto& c : cases) {
    // The width gives the count through the one-line width of this very text.
    const int32_t oneLine = Layout(c.text, 25, 0).widest;
    const auto length = static_cast<int32_t>(c.text.size());
    const int32_t width = (oneLine * c.characters + length - 1) / length;
    const CLayout layout = Layout(c.text, 25, width);
    EXPECT_EQ(layout.lines, c.lines) << std::string(c.text.begin(), c.text.end()) << " " << perCharacter;
  }
  // A text that measures nothing on one line gives one line instead of dividing by zero.
  const CLayout nothing = Layout(u"\u200b\u200b\u200b", 25, 100);
  EXPECT_EQ(nothing.lines, (TextLineList{{0, 3}}));
  EXPECT_EQ(nothing.widest, 0);
  // Lines are appended to what the list holds.
  TextLineList lines{{9, 9}};
  int32_t widest = 0;
  EXPECT_EQ(CTextEntity::LayoutText(u"ab", Font(25), 0, lines, widest, nullptr), 2);
  EXPECT_EQ(CTextEntity::LayoutText(u"", Font(25), 0, lines, widest, nullptr), 2);
}

TEST(TextEntityTest, OffsetsOfTheSixteenAlignmentCodes) {
  const CLayout one = Layout(u"abcd", 25, 0);
  const TEXTMETRIC& tm = one.metrics;
  const int32_t w = static_cast<int32_t>(std::trunc(one.widest * 1.4));
  const int32_t spacing = tm.tmHeight + tm.tmExternalLeading;
  const int32_t box = 1000;
  const int32_t d = tm.tmDescent, a = tm.tmAscent;
  // x and y of the block's anchor corner relative to the insertion point, one line.
  const struct {
    int code;
    int32_t x, y;
  } cases[] = {
      {0, 0, -d},
      {1, -w / 2, -d},
      {2, -w, -d},
      {3, 0, 0},
      {4, -w / 2, 0},
      {5, -w, 0},
      {6, 0, -d - a / 2 - spacing / 2},
      {7, -w / 2, -d - a / 2 - spacing / 2},
      {8, -w, -d - a / 2 - spacing / 2},
      {9, 0, -spacing},
      {10, -w / 2, -spacing},
      {11, -w, -spacing},
      {12, (box - w) / 2, -spacing / 2},
      {13, -w / 2, -spacing / 2},
      {14, (box - w) / 2, -spacing / 2},
      {15, 0, -d},
  };
  for (const auto& c : cases) {
    CHeld text{new CTextEntity(0, 0, c.code, {5000, 7000}, {5000 + box, 7025}, u"abcd", 0)};
    text->UpdateExtent();
    EXPECT_EQ(text->GetExtent().left, 5000 + c.x) << c.code;
    EXPECT_EQ(text->GetExtent().top, 7000 + c.y) << c.code;
    EXPECT_EQ(text->GetExtent().right, 5000 + c.x + w) << c.code;
    EXPECT_EQ(text->GetExtent().bottom, 7000 + c.y + spacing) << c.code;
  }
  // Two lines in the middle row: the odd-line correction drops out.
  CHeld twoLines{new CTextEntity(0, 0, 6, {0, 0}, {1000, 25}, u"ab\ncd", 0)};
  twoLines->UpdateExtent();
  EXPECT_EQ(twoLines->GetExtent().top, -spacing);
  // Turned a quarter: the offset (x, y) becomes (-y, x) and the block stands on its side.
  CHeld turned{new CTextEntity(0, 0, 2, {0, 0}, {0, 25}, u"abcd", kHalfPi)};
  turned->UpdateExtent();
  EXPECT_NEAR(turned->GetExtent().left, -spacing + d, 1);
  EXPECT_NEAR(turned->GetExtent().right, d, 1);
  EXPECT_NEAR(turned->GetExtent().top, -w, 1);
  EXPECT_NEAR(turned->GetExtent().bottom, 0, 1);
}

TEST(TextEntityTest, TallTextIsLaidOutInAScaledFont) {
  // Height 2500 is laid out at 25 and scaled by 100, box width included.
  const CLayout small = Layout(u"abcd efgh", 25, 0);
  CHeld tall{new CTextEntity(0, 0, 3, {0, 0}, {0, 2500}, u"abcd efgh", 0)};
  tall->UpdateExtent();
  EXPECT_EQ(tall->GetExtent().right, static_cast<int32_t>(std::trunc(100.0 * small.widest * 1.4)));
  EXPECT_EQ(tall->GetExtent().bottom, 100 * (small.metrics.tmHeight + small.metrics.tmExternalLeading));
  // Laying out again does not add lines.
  tall->UpdateExtent();
  EXPECT_EQ(tall->GetLines().size(), 1u);
}

}  // namespace

// The shared layout cache gives every text the lines and extent it gets laid out on its own, to
// the unit: in every font and style, turned, wrapped, scaled, and for a text met a second time in
// another font, size or box.
TEST(TextEntityTest, CachedLayoutsEqualFreshOnes) {
  struct Case {
    int font, style, alignment;
    int32_t width, height;
    double angle;
    std::u16string text;
  };
  const std::u16string longText = u"The kerb line runs along the north edge of the pad and turns at the manhole";
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 2000, 0, u"MH 1042 IL 99.35"},
      {1, CTextEntity::kBold, 4, 0, 2000, 0.5, u"MH 1042 IL 99.35"},
      {2, CTextEntity::kItalic | CTextEntity::kUnderline, 7, 0, 5000, 2.0, u"MH 1042 IL 99.35"},
      {3, CTextEntity::kStrikeOut, 13, 40000, 3000, -1.25, longText},
      {4, 0, 12, 90000, 800, 3.0, longText},
      {0, 0, 9, 25000, 120000, 0.75, longText},  // scaled down to measure
      {0, 0, 6, 0, 2000, 0, u"two\nlines"},
      {1, 0, 2, 0, 37, 1.0, u"x"},
      {4, CTextEntity::kBold | CTextEntity::kItalic, 14, 3000, 2500, 0.3, u"wrap this text tightly please"},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second pass finds every layout in the cache
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "font " << c.font << " alignment " << c.alignment << " pass " << pass);
      const CIntegerPoint at{1000, 2000}, second{1000 + c.width, 2000 + c.height};
      CTextEntity::SetLayoutCache(false);
      CHeld fresh{new CTextEntity(c.font, c.style, c.alignment, at, second, c.text, c.angle)};
      fresh->UpdateExtent();
      CTextEntity::SetLayoutCache(true);
      CHeld cached{new CTextEntity(c.font, c.style, c.alignment, at, second, c.text, c.angle)};
      cached->UpdateExtent();
      EXPECT_EQ(fresh->GetLines(), cached->GetLines());
      const CIntegerRect a = fresh->GetExtent(), b = cached->GetExtent();
      EXPECT_EQ((std::array<int32_t, 4>{a.left, a.top, a.right, a.bottom}),
                (std::array<int32_t, 4>{b.left, b.top, b.right, b.bottom}));
      EXPECT_GT(cached->GetExtent().GetWidth(), 0);
    }
  }
}
