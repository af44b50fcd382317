#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kelvor/reporting/PrinterDrivers.h"
#include "host/file/ShellOpen.h"
#include "host/file/testing/TempRoot.h"

using namespace reporting;

// Columns of three bytes in a 24-dot band: a dot of row r is bit 0x80 >> (r mod 8) of byte
// r / 8 of its column, the top dot the most significant bit; the first row of a band is row 1.
TEST(PrinterBandsTest, DotsAreStoredByColumnsTopBitFirst) {
  tGraphicsBandBuffer band(8, 24);
  EXPECT_EQ(band.GetBytesPerColumn(), 3);
  EXPECT_FALSE(band.NextRow());  // row 1
  for (bool on : {true, false, true}) band.SetDot(on);
  for (int row = 2; row <= 9; ++row) band.NextRow();  // row 9: byte 1 of each column
  band.SetDot(false);
  band.SetDot(true);
  band.SetDot(true);
  std::vector<BYTE> expected(24, 0);
  expected[0] = 0x40;          // column 0, row 1
  expected[6] = 0x40;          // column 2, row 1
  expected[1 * 3 + 1] = 0x40;  // column 1, row 9
  expected[2 * 3 + 1] = 0x40;  // column 2, row 9
  EXPECT_EQ(band.GetData(), expected);
  EXPECT_EQ(band.GetLastColumn(), 2);
}

// Raster rows: row r takes bit 0x80 >> r of each column, columns left to right in each byte.
TEST(PrinterBandsTest, RasterRowsReadTheColumnsLeftToRight) {
  tGraphicsBandBuffer band(16, 8);
  band.NextRow();  // row 1
  for (int column = 0; column < 16; ++column) band.SetDot(column == 0 || column == 9);
  band.NextRow();  // row 2
  for (int column = 0; column < 16; ++column) band.SetDot(column == 7);
  std::vector<BYTE> expected(16, 0);
  expected[1 * 2 + 0] = 0x80;
  expected[1 * 2 + 1] = 0x40;
  expected[2 * 2 + 0] = 0x01;
  EXPECT_EQ(band.ToRaster(), expected);
}

class BitmapHeaderTest : public host::testing::CTempRootTest {};

// The header of the report bitmap: a 600-pixel, 1-bit picture with white as colour 0 and black
// as colour 1, the pixel data at 62; the height the number of rows.
TEST_F(BitmapHeaderTest, HeaderFields) {
  host::SetShellOpenHandler([](const std::string&) { return true; });
  tBitmapFile_PrinterDriver driver("COM3:", 9600, -1);
  driver.m_strFileName = "\\REPORT.BMP";
  int width = 0, dpi = 0;
  ASSERT_TRUE(driver.Open(nullptr));
  driver.Setup("BMP", &width, &dpi);
  EXPECT_EQ(dpi, 203);
  ASSERT_TRUE(driver.BeginJob());
  driver.NewRasterLine();
  driver.PutDot(true);
  ASSERT_TRUE(driver.EndJob());
  host::SetShellOpenHandler(nullptr);
  const std::string file = ReadHost("REPORT.BMP");
  ASSERT_EQ(file.size(), 9u * 76 + 62);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, file.data() + at, 2);
    return v;
  };
  EXPECT_EQ(file.substr(0, 2), "BM");
  const uint32_t fields[][2] = {{2, 9 * 76 + 62}, {6, 0},  {10, 62}, {14, 40}, {18, 600}, {22, 9},        {30, 0},
                                {34, 0},          {38, 0}, {42, 0},  {46, 2},  {50, 0},   {54, 0xFFFFFF}, {58, 0}};
  for (const auto& [at, value] : fields) EXPECT_EQ(u32(at), value) << "offset " << at;
  EXPECT_EQ(u16(26), 1);
  EXPECT_EQ(u16(28), 1);
  // The last row of the file is the top of the printout: a margin row; the dot's row comes
  // first, its dot at bit 0x80 of byte 2.
  EXPECT_EQ(static_cast<unsigned char>(file[62 + 2]), 0x80);
  EXPECT_EQ(static_cast<unsigned char>(file[62 + 8 * 76 + 2]), 0);
}
