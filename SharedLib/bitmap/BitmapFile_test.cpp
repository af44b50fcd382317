/*
 * Tests DecodeBitmapFile on fixture files held in memory; ReadBitmapFile and
 * CreateBitmapFromPixels are not called. The first test compares each decoded pixel with a formula
 * of its position. The second takes one good file and damages a copy for each case, expecting a
 * refusal and a cleared picture, then flips the sign of the height to check the row order.
 */
#include "SharedLib/bitmap/BitmapFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/win/WinError.h"

namespace {

// A file that cannot be opened yields an empty vector, so callers assert that it is not empty
// before they use it.
std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream file(std::string(QUENRIX_TESTDATA_DIR) + "/ui/pictures/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The fixtures were written by python3-pil (testdata/ui/pictures/make-fixtures.py), each pixel
// telling its place.
TEST(BitmapFile, FilesOfEveryDepthDecodeToThePixelsWritten) {
  // The colour encodes the place: pixel (3, 5) is 0x030AFC, from 3, 5 * 2 = 10 and 255 - 3 = 252.
  // A swapped channel, row or column therefore shows up. At 200 by 120 each part stays within a
  // byte.
  auto splash = [](int x, int y) { return static_cast<uint32_t>(x << 16 | (y * 2) << 8 | (255 - x)); };
  const uint32_t five[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  struct Case {
    const char* m_pszFile;
    int m_nWidth, m_nHeight;
    std::function<uint32_t(int, int)> m_expected;
  } cases[] = {
      {"splash_200x120.bmp", 200, 120, splash},     // 24 bits
      {"splash_200x120_32.bmp", 200, 120, splash},  // 32 bits
      {"five_colours_13x7.bmp", 13, 7, [&](int x, int y) { return five[(x + y) % 5]; }},
      {"one_bit_11x5.bmp", 11, 5, [](int x, int y) { return (x * y) % 3 == 0 ? 0xFFFFFFu : 0u; }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.m_pszFile);
    const std::vector<uint8_t> bytes = Fixture(each.m_pszFile);
    ASSERT_FALSE(bytes.empty());
    CBitmapFilePixels picture;
    ASSERT_EQ(DecodeBitmapFile(bytes.data(), bytes.size(), &picture), 0u);
    ASSERT_EQ(picture.m_nWidth, each.m_nWidth);
    ASSERT_EQ(picture.m_nHeight, each.m_nHeight);
    // Mismatches are counted and checked once, so a wrong decode gives one failure for the file
    // instead of one for each pixel.
    int wrong = 0;
    for (int y = 0; y < each.m_nHeight; ++y)
      for (int x = 0; x < each.m_nWidth; ++x)
        if (picture.m_vecPixels[static_cast<size_t>(y) * each.m_nWidth + x] != each.m_expected(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BitmapFile, TruncatedMalformedAndOversizedFilesAreRefused) {
  const std::vector<uint8_t> good = Fixture("five_colours_13x7.bmp");
  ASSERT_FALSE(good.empty());
  CBitmapFilePixels picture;
  // Every cut short of the whole file.
  int taken = 0;
  // This passes only if the fixture's pixel data runs to its very last byte, so that even a cut of
  // one byte is noticed.
  for (size_t length = 0; length < good.size(); ++length)
    if (DecodeBitmapFile(good.data(), length, &picture) == 0) ++taken;
  EXPECT_EQ(taken, 0);
  EXPECT_TRUE(picture.m_vecPixels.empty());
  // Offsets count from the start of the file, 14 bytes before the info header: 18 is the width, 22
  // the height, and 46 the number of colours used (14 + 32).
  struct Case {
    const char* m_pszWhat;
    size_t m_nAt;
    uint32_t m_nValue;
    int m_nBytes;
  } cases[] = {
      {"not BM", 0, 'X', 1},
      {"pixels past the end", 10, 0x4000, 4},
      {"header of 12 bytes", 14, 12, 4},
      {"header past the end", 14, 0x10000, 4},
      {"width 0", 18, 0, 4},
      {"width 5000", 18, 5000, 4},
      {"negative width", 18, 0xFFFFFFF0u, 4},
      {"height 0", 22, 0, 4},
      {"height -5000", 22, static_cast<uint32_t>(-5000), 4},
      {"two planes", 26, 2, 2},
      {"7 bits a pixel", 28, 7, 2},
      {"run-length compressed", 30, 1, 4},
      {"a palette larger than 8 bits hold", 46, 257, 4},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.m_pszWhat);
    std::vector<uint8_t> bad = good;
    // Fields of one or two bytes are written on their own, because a 4-byte write would also
    // change the neighbouring field and the refusal could then have another cause.
    if (each.m_nBytes == 4)
      Put32(&bad, each.m_nAt, each.m_nValue);
    else
      for (int i = 0; i < each.m_nBytes; ++i) bad[each.m_nAt + i] = static_cast<uint8_t>(each.m_nValue >> (8 * i));
    EXPECT_EQ(DecodeBitmapFile(bad.data(), bad.size(), &picture), static_cast<DWORD>(ERROR_BAD_FORMAT));
    // The same picture object serves all the cases; a zero width shows that the decoder cleared
    // it.
    EXPECT_EQ(picture.m_nWidth, 0);
  }
  // A top-down file is read top row first.
  std::vector<uint8_t> topDown = good;
  // Only the height changes, from 7 to -7, and the pixel bytes stay as they are, so the decoded
  // picture must come out upside down.
  Put32(&topDown, 22, static_cast<uint32_t>(-7));
  ASSERT_EQ(DecodeBitmapFile(topDown.data(), topDown.size(), &picture), 0u);
  CBitmapFilePixels upright;
  ASSERT_EQ(DecodeBitmapFile(good.data(), good.size(), &upright), 0u);
  // Compares the first pixel of each row: row 0 of the flipped picture with row 6 of the upright
  // one.
  for (int y = 0; y < 7; ++y)
    EXPECT_EQ(picture.m_vecPixels[static_cast<size_t>(y) * 13], upright.m_vecPixels[static_cast<size_t>(6 - y) * 13]);
}

}  // namespace
