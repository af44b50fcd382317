/*
 * Exercises the brush cache against GDI objects: which brush a colour gets, how long its handle
 * lives and what a hatched brush paints. Equal handles show reuse, and GetObjectType, which
 * answers 0 for a deleted handle, shows when a brush is gone. The last test fills one cache from
 * two threads.
 */
#include "Kelvor/runscreen/LegendBrushCache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/mfc/DC.h"
#include "host/mfc/GdiObject.h"

namespace {

TEST(LegendBrushCacheTest, SolidBrushesAreKeptPerColourAndStockOnesServeBlackAndWhite) {
  CLegendBrushCache cache;
  EXPECT_EQ(static_cast<HBRUSH>(cache.GetBrush(0x000000)), GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(static_cast<HBRUSH>(cache.GetBrush(0xFFFFFF)), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(cache.GetCount(), 0u);
  // The CBrush answer dies at the end of the statement, but a cached brush is only lent, so the
  // bare handle stays good until Empty.
  HBRUSH red = cache.GetBrush(0x0000FF);
  EXPECT_FALSE(cache.GetBrush(0x0000FF).IsTemporary());
  EXPECT_EQ(static_cast<HBRUSH>(cache.GetBrush(0x0000FF)), red);
  EXPECT_NE(static_cast<HBRUSH>(cache.GetBrush(0x00FF00)), red);
  EXPECT_EQ(cache.GetCount(), 2u);
  LOGBRUSH logBrush{};
  ASSERT_NE(GetObject(red, sizeof(logBrush), &logBrush), 0);
  EXPECT_EQ(logBrush.lbColor, 0x0000FFu);
  cache.Empty();
  EXPECT_EQ(cache.GetCount(), 0u);
  EXPECT_EQ(GetObjectType(red), 0u) << "emptying deletes the brushes";
}

TEST(LegendBrushCacheTest, AFullCacheLendsABrushOfTheColourForOneDrawAndKeepsEveryBrush) {
  CLegendBrushCache cache;
  std::vector<HBRUSH> brushes;
  // The colours run from 0x020202 to 0xC8C8C8: a hundred different ones, none black or white,
  // which would take no entry. 0x0B0B0B has odd bytes and so is not among them.
  for (COLORREF i = 1; i <= CLegendBrushCache::kCapacity; ++i) brushes.push_back(cache.GetBrush(i * 0x020202));
  EXPECT_EQ(cache.GetCount(), CLegendBrushCache::kCapacity);
  HBRUSH lent = nullptr;
  {
    const CLegendBrushCache::CBrush extra = cache.GetBrush(0x0B0B0B);
    EXPECT_TRUE(extra.IsTemporary());
    lent = extra;
    LOGBRUSH logBrush{};
    ASSERT_NE(GetObject(lent, sizeof(logBrush), &logBrush), 0);
    EXPECT_EQ(logBrush.lbColor, 0x0B0B0Bu) << "the band's own colour, not a neighbour's";
  }
  EXPECT_EQ(GetObjectType(lent), 0u) << "deleted once the draw is done";
  // The hundredth colour, 0xC8C8C8, is still found in the full cache.
  EXPECT_FALSE(cache.GetBrush(brushes.size() * 0x020202).IsTemporary());
  EXPECT_EQ(cache.GetCount(), CLegendBrushCache::kCapacity);
  for (HBRUSH brush : brushes) EXPECT_NE(GetObjectType(brush), 0u);
}

TEST(LegendBrushCacheTest, HatchedColoursPaintACheckerboardOfTheColourAndTheBackground) {
  CLegendBrushCache cache;
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.Attach(CreateCompatibleBitmap(nullptr, 8, 8)));
  CBitmap* previous = dc.SelectObject(&bitmap);
  dc.SetBkColor(0xFFFFFF);
  HBRUSH hatched = cache.PrepareDC(dc, CLegendBrushCache::kHatched | 0x0000FF);
  EXPECT_EQ(static_cast<HBRUSH>(cache.GetBrush(CLegendBrushCache::kHatched | 0x00FF00)), hatched)
      << "one pattern brush for every hatch";
  const RECT all{0, 0, 8, 8};
  FillRect(dc.GetSafeHdc(), &all, hatched);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(dc.GetPixel(x, y), (x + y) % 2 == 0 ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;
    }
  }
  // The bitmap is declared after the DC and destroyed before it, so it has to be out of the DC by
  // then.
  dc.SelectObject(previous);
}

}  // namespace

namespace {

// The plan view's display thread and the UI thread's compaction legend fill one cache at once:
// every colour gets one brush, and the cache holds no more than its room.
TEST(LegendBrushCacheTest, TwoThreadsFillingTheCacheShareEveryBrush) {
  CLegendBrushCache cache;
  std::vector<HBRUSH> first(80), second(80);
  // Eighty colours fit in the hundred places, so no answer is temporary and the handles can be
  // compared after the join. Were search and insertion not under one lock, both threads could add
  // the same colour and the count would pass 80.
  std::thread other([&] {
    for (size_t i = 0; i < second.size(); ++i) second[i] = cache.GetBrush(static_cast<COLORREF>(0x010101 * (i + 1)));
  });
  for (size_t i = 0; i < first.size(); ++i) first[i] = cache.GetBrush(static_cast<COLORREF>(0x010101 * (i + 1)));
  other.join();
  EXPECT_EQ(first, second);
  EXPECT_EQ(cache.GetCount(), first.size());
}

}  // namespace
