#include "SharedLib/bitmap/DibSection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include <optional>
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenSize.h"

namespace {

WORD PixelAt(const CDibSection& dib, int x, int y) {
  const DibPixels& pixels = dib.GetPixels();
  WORD value;
  std::memcpy(&value, pixels.m_pBits + (dib.GetHeight() - 1 - y) * pixels.m_nStride + 2 * x, sizeof value);
  return value;
}

class Bitmaps : public ::testing::Test {
 protected:
  std::optional<host::testing::CScreenSizeForTest> m_screenSize;
  void SetUp() override {
    m_screenSize.emplace(64, 48);
    m_screen = host::CreateScreenDC(POINT{0, 0}, nullptr);
  }
  void TearDown() override { host::DeleteScreenDC(m_screen); }
  HDC m_screen = nullptr;
};

TEST_F(Bitmaps, DibSectionFillsSolidAndCheckerboardRectanglesInsideItsBounds) {
  std::unique_ptr<CDibSection> dib(CDibSection::Create(m_screen, 7, 5));
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->GetBitsPerPixel(), 16);
  EXPECT_EQ(dib->GetPixels().m_nStride, 16);                    // 14 bytes padded to 4
  EXPECT_EQ(CDibSection::ToPixel(RGB(255, 255, 255)), 0x7FFF);  // the unused top bit clear
  EXPECT_EQ(CDibSection::ToPixel(RGB(0x80, 0x40, 0x0F)), (0x10 << 10) | (0x08 << 5) | 0x01);

  dib->FillRect(RECT{1, 1, 3, 3}, RGB(255, 0, 0), true);
  EXPECT_EQ(PixelAt(*dib, 1, 1), 0xFFFF);  // x + y even: white
  EXPECT_EQ(PixelAt(*dib, 2, 2), 0xFFFF);
  EXPECT_EQ(PixelAt(*dib, 2, 1), 0x7C00);
  EXPECT_EQ(PixelAt(*dib, 1, 2), 0x7C00);
  EXPECT_EQ(PixelAt(*dib, 3, 3), 0);  // right and bottom edges are outside
  EXPECT_TRUE(EqualRect(&dib->GetDirtyRect(), std::make_unique<RECT>(RECT{1, 1, 3, 3}).get()));

  // A rectangle past the edges paints only what is inside and stays inside the buffer.
  dib->FillRect(RECT{-100, 4, 100, 100}, RGB(0, 0, 255), false);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(*dib, x, 4), 0x001F);
  const RECT dirty{0, 1, 7, 5};
  EXPECT_TRUE(EqualRect(&dib->GetDirtyRect(), &dirty));
  dib->FillRect(RECT{50, 50, 60, 60}, RGB(0, 0, 255), false);
  EXPECT_TRUE(EqualRect(&dib->GetDirtyRect(), &dirty));

  dib->ResetDirtyRect();
  dib->Clear();
  EXPECT_EQ(PixelAt(*dib, 2, 1), 0xFFFF);
  EXPECT_TRUE(EqualRect(&dib->GetDirtyRect(), &dib->GetFullRect()));

  // The section is a real bitmap in its DC: a blit copies it to the screen.
  dib->FillRect(RECT{0, 0, 7, 5}, RGB(0, 255, 0), false);
  ASSERT_TRUE(BitBlt(m_screen, 10, 10, 7, 5, dib->GetDC(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(m_screen, 12, 12), RGB(0, 255, 0));
}

TEST_F(Bitmaps, DibSectionCreationFailuresAreTraced) {
  CTraceCapture trace;
  EXPECT_EQ(CDibSection::Create(m_screen, 0, 10), nullptr);
  EXPECT_EQ(CDibSection::Create(m_screen, 100000, 100000), nullptr);
  EXPECT_TRUE(trace.Contains("CDibSection: Failed to create DIB section. (100000 x 100000 x 16) ErrorCode = "));
  EXPECT_EQ(CDibSection::Create(m_screen, 0x7FFFFFFF, 0x7FFFFFFF), nullptr);  // the size cannot even be computed
  EXPECT_EQ(trace.Count("CDibSection::Create() Failed"), 3u);
}

TEST_F(Bitmaps, MemoryBitmapStartsAndClearsWhite) {
  MemoryBitmap bitmap;
  ASSERT_TRUE(bitmap.Create(m_screen, 20, 10));
  EXPECT_EQ(GetPixel(bitmap.GetDC(), 19, 9), RGB(255, 255, 255));
  const RECT all{0, 0, 20, 10};
  FillRect(bitmap.GetDC(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(bitmap.GetDC(), 5, 5), RGB(0, 0, 0));
  bitmap.Clear();
  EXPECT_EQ(GetPixel(bitmap.GetDC(), 5, 5), RGB(255, 255, 255));
  const size_t objects = host::CountGdiObjects();
  {
    MemoryBitmap other;
    ASSERT_TRUE(other.Create(m_screen, 4, 4));
  }
  EXPECT_EQ(host::CountGdiObjects(), objects);
}

class FakeLookup : public CResourceLookupBase {
 public:
  std::map<UINT, std::string> m_texts;
  std::string LookupString(UINT id) override { return m_texts[id]; }
};

TEST_F(Bitmaps, FontsAreCreatedFromTheirSpecificationsAndBadOnesSkipped) {
  CTraceCapture trace;
  FakeLookup lookup;
  lookup.m_texts = {
      {20107, "Arial:11:0:0:0"}, {20129, "Arial:12:1:0:0"}, {20999, "no font here"}, {20108, "Tahoma:11:0:0:0"}};
  lookup.CreateFonts({{20107, 0}, {20129, 1}, {20999, 2}, {20108, 40}});
  EXPECT_TRUE(GetFontSlot(0));
  EXPECT_TRUE(GetFontSlot(1));
  EXPECT_FALSE(GetFontSlot(2));
  EXPECT_TRUE(GetFontSlot(40));
  LOGFONT bold{};
  ASSERT_GT(GetObject(GetFontSlot(1), sizeof bold, &bold), 0);
  EXPECT_EQ(bold.lfWeight, FW_BOLD);
  EXPECT_EQ(bold.lfHeight, -12);  // a character height
  EXPECT_EQ(trace.Count("Fontspec \"no font here\" not understood, or font creation failed"), 1u);
  EXPECT_FALSE(SetFontFromSpec(kFontSlotCount, "Arial:11:0:0:0"));
  // Recreating a slot replaces its font without leaking the old one.
  const size_t objects = host::CountGdiObjects();
  EXPECT_TRUE(SetFontFromSpec(0, "Tahoma:14:0:0:0"));
  EXPECT_EQ(host::CountGdiObjects(), objects);
  DeleteFontSlots();
  EXPECT_FALSE(GetFontSlot(0));
}

class AnyFontLookup : public CResourceLookupBase {
 public:
  std::vector<UINT> m_ids;
  std::string LookupString(UINT id) override {
    m_ids.push_back(id);
    return "Tahoma:11:0:0:0";
  }
};

TEST_F(Bitmaps, TheFittedTypesFontTableEndsWithTheDefaultFontInSlot40) {
  AnyFontLookup lookup;
  lookup.CreateFonts();
  ASSERT_FALSE(lookup.m_ids.empty());
  EXPECT_EQ(lookup.m_ids.back(), 20108u);
  EXPECT_TRUE(GetFontSlot(40));
  DeleteFontSlots();
}

TEST(PeriodicTrigger, RunsOutAfterItsPeriodOnTheProgramTick) {
  CDrivenTickClock clock;
  CQM_PeriodicTrigger trigger(500);
  EXPECT_FALSE(trigger.HasElapsed());
  clock.Advance(499);
  EXPECT_FALSE(trigger.HasElapsed());
  clock.Advance(1);
  EXPECT_TRUE(trigger.HasElapsed());
  EXPECT_TRUE(trigger.Restart());
  EXPECT_FALSE(trigger.HasElapsed());
}

class FileExistsTest : public host::testing::CTempRootTest {};

TEST_F(FileExistsTest, OnlyFilesExist) {
  WriteHost("folder/file.txt", "x");
  EXPECT_TRUE(FileExists("\\folder\\file.txt"));
  EXPECT_FALSE(FileExists("\\folder"));
  EXPECT_FALSE(FileExists("\\folder\\missing.txt"));
  EXPECT_FALSE(FileExists(nullptr));
}

}  // namespace
