#include "Kelvor/reporting/PrinterDrivers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/comm/SerialPort.h"
#include "host/file/ShellOpen.h"
#include "host/file/testing/TempRoot.h"

namespace {

using reporting::tBitmapFile_PrinterDriver;
using reporting::tESCPOS_PrinterDriver;
using reporting::tSerialPrinterDriverBase;

// One command of what the printer received, read by the ESC/POS command list.
struct SCommand {
  SCommand(std::string name, int a = 0, int b = 0) : m_strName(std::move(name)), m_nA(a), m_nB(b) {}
  std::string m_strName;     // "init", "spacing", "bitimage", "feed", "raster", "byte"
  int m_nA = 0, m_nB = 0;    // bit image: mode and column count; raster: bytes per row and rows
  std::vector<BYTE> m_data;  // the image bytes
};

std::vector<SCommand> Decode(const std::vector<BYTE>& bytes) {
  std::vector<SCommand> commands;
  size_t i = 0;
  const auto at = [&](size_t k) { return k < bytes.size() ? bytes[k] : BYTE{0}; };
  while (i < bytes.size()) {
    if (at(i) == 0x1B && at(i + 1) == 0x40) {
      commands.emplace_back("init");
      i += 2;
    } else if (at(i) == 0x1B && at(i + 1) == 0x33) {
      commands.emplace_back("spacing", at(i + 2));
      i += 3;
    } else if (at(i) == 0x1B && at(i + 1) == 0x4A) {
      commands.emplace_back("feed", at(i + 2));
      i += 3;
    } else if (at(i) == 0x1B && at(i + 1) == 0x2A) {
      const int mode = at(i + 2), n = at(i + 3) + 256 * at(i + 4);
      const size_t size = static_cast<size_t>(n) * (mode >= 32 ? 3 : 1);
      SCommand c{"bitimage", mode, n};
      c.m_data.assign(bytes.begin() + static_cast<long>(std::min(bytes.size(), i + 5)),
                      bytes.begin() + static_cast<long>(std::min(bytes.size(), i + 5 + size)));
      commands.push_back(std::move(c));
      i += 5 + size;
    } else if (at(i) == 0x1D && at(i + 1) == 0x76 && at(i + 2) == 0x30) {
      const int x = at(i + 4) + 256 * at(i + 5), y = at(i + 6) + 256 * at(i + 7);
      const size_t size = static_cast<size_t>(x) * static_cast<size_t>(y);
      SCommand c{"raster", x, y};
      c.m_data.assign(bytes.begin() + static_cast<long>(std::min(bytes.size(), i + 8)),
                      bytes.begin() + static_cast<long>(std::min(bytes.size(), i + 8 + size)));
      commands.push_back(std::move(c));
      i += 8 + size;
    } else {
      commands.emplace_back("byte", at(i));
      ++i;
    }
  }
  return commands;
}

// A pseudo-terminal as serial port 9: what the driver writes is collected from its master side.
class CPrinterPty {
 public:
  CPrinterPty() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
    host::SetSerialPortDevice(9, ptsname(m_master));
    m_reader = std::thread([this] {
      while (!m_bStop.load()) {
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        BYTE buffer[4096];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> guard(m_lock);
        m_bytes.insert(m_bytes.end(), buffer, buffer + n);
        m_arrived.notify_all();
      }
    });
  }
  ~CPrinterPty() {
    m_bStop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_master >= 0) close(m_master);
    host::SetSerialPortDevice(9, "");
  }
  // Waits until `count` bytes have come (real time, bounded) and takes them.
  std::vector<BYTE> Take(size_t count) {
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return m_bytes.size() >= count; });
    }
    // Bytes beyond the count must not come: a moment of real time for any that would is part of
    // what the caller checks.
    usleep(20000);
    std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_bytes, {});
  }
  bool IsOpen() const { return m_master >= 0; }

 private:
  int m_master = -1;
  std::atomic<bool> m_bStop{false};
  std::thread m_reader;
  std::mutex m_lock;
  std::condition_variable m_arrived;  // the reader added bytes
  std::vector<BYTE> m_bytes;
};

// Prints `lines` raster lines, each with dots in columns 0 and `last`.
void PrintLines(tSerialPrinterDriverBase& driver, int lines, int last) {
  for (int line = 0; line < lines; ++line) {
    driver.NewRasterLine();
    for (int x = 0; x <= last; ++x) driver.PutDot(x == 0 || x == last);
  }
}

}  // namespace

// Byte pairs: "ESC" is 1B, blanks, commas and lower case are taken, an odd digit dropped, the
// characters after "9" count on from 3.
TEST(PrinterDriversTest, RawTextBecomesBytes) {
  using V = std::vector<BYTE>;
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes("ESC 40"), (V{0x1B, 0x40}));
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes("1d, 56 00"), (V{0x1D, 0x56, 0x00}));
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes("1B4"), (V{0x1B}));
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes(":;<=>?@0"), (V{0x34, 0x56, 0x78, 0x90}));
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes("12G34"), (V{0x12}));
  // Upper case first and blanks out before "ESC" is looked for.
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes("esc 4 0"), (V{0x1B, 0x40}));
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes("E S,C64"), (V{0x1B, 0x64}));
  EXPECT_EQ(tSerialPrinterDriverBase::ParseRawBytes(std::string(3000, 'A')).size(), 511u);
}

TEST(PrinterDriversTest, WidthsFollowTheModelAndResolution) {
  struct Case {
    const char* type;
    int override;
    int width, dpi;
    tESCPOS_PrinterDriver::EBandMode mode;
  };
  using M = tESCPOS_PrinterDriver::EBandMode;
  for (const Case& c : std::vector<Case>{{"ESCPOS", -1, 568, 203, M::eBitImage},
                                         {"ESCPOS-TSP650", -1, 503, 180, M::eBitImage},
                                         {"ESCPOS-TSP650", 203, 568, 203, M::eBitImage},
                                         {"ESCPOS-GSv00", -1, 568, 203, M::eRaster},
                                         {"ESCPOS-SPRT-T8", 100000, 2272, 812, M::eRaster}}) {
    tESCPOS_PrinterDriver driver("COM9:", 38400, c.override);
    int width = 0, dpi = 0;
    ASSERT_TRUE(driver.Setup(c.type, &width, &dpi));
    EXPECT_EQ(width, c.width) << c.type;
    EXPECT_EQ(dpi, c.dpi) << c.type;
    EXPECT_EQ(driver.GetBandMode(), c.mode) << c.type;
  }
}

// 100 lines in bit-image mode: bands go when lines 24, 48, 72 and 96 start, the rest at the end;
// the rightmost dot in column 99 gives nL 100, nH 0 and 300 bytes; dots past 568 are dropped.
TEST(PrinterDriversTest, BitImageBandsOnThePort) {
  CPrinterPty pty;
  ASSERT_TRUE(pty.IsOpen());
  tESCPOS_PrinterDriver driver("COM9:", 38400, -1);
  std::vector<DWORD> pauses;
  driver.m_pause = [&](DWORD ms) { pauses.push_back(ms); };
  std::string name;
  ASSERT_TRUE(driver.Open(&name));
  EXPECT_EQ(name, "ESCPOS");
  int width = 0, dpi = 0;
  driver.Setup("ESCPOS", &width, &dpi);
  driver.BeginJob();
  PrintLines(driver, 100, 99);
  driver.NewRasterLine();
  for (int x = 0; x < 600; ++x) driver.PutDot(true);
  driver.EndJob();
  const std::vector<SCommand> commands = Decode(pty.Take(2 + 3 + 5 * (5 + 568 * 3 + 3)));
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0].m_strName, "init");
  EXPECT_EQ(commands[1].m_strName, "spacing");
  std::vector<int> columns;
  for (const SCommand& c : commands)
    if (c.m_strName == "bitimage") {
      EXPECT_EQ(c.m_nA, 33);
      columns.push_back(c.m_nB);
    }
  EXPECT_EQ(columns, (std::vector<int>{100, 100, 100, 100, 568}));
  // The first band: rows 1 to 23 (line 1 in row 1), the top row empty; column 99 of row 1 set.
  const SCommand& first = commands[2];
  ASSERT_EQ(first.m_data.size(), 300u);
  EXPECT_EQ(first.m_data[0], 0x7F);
  EXPECT_EQ(first.m_data[99 * 3 + 2], 0xFF);
  EXPECT_EQ(first.m_data[50 * 3], 0x00);
  EXPECT_EQ(commands[3].m_strName, "feed");
  // 250 ms after the initialisation, 50 ms after each write.
  EXPECT_EQ(pauses.size(), 2u + 1u + 5u);
  EXPECT_EQ(pauses[1], 250u);
}

// Raster mode: every band of 8 lines goes at the full width, 71 bytes a row; raw text flushes
// the band first.
TEST(PrinterDriversTest, RasterBandsAndRawBytesOnThePort) {
  CPrinterPty pty;
  ASSERT_TRUE(pty.IsOpen());
  tESCPOS_PrinterDriver driver("COM9:", 9600, -1);
  driver.m_pause = [](DWORD) {};
  ASSERT_TRUE(driver.Open(nullptr));
  driver.Setup("ESCPOS-GSv00", nullptr, nullptr);
  driver.BeginJob();
  PrintLines(driver, 10, 9);
  EXPECT_TRUE(driver.SendRaw("1d 56 00"));
  driver.EndJob();
  const std::vector<SCommand> commands = Decode(pty.Take(5 + 2 * (8 + 568) + 3));
  std::vector<std::string> names;
  for (const SCommand& c : commands) names.push_back(c.m_strName);
  EXPECT_EQ(names, (std::vector<std::string>{"init", "spacing", "raster", "raster", "byte", "byte", "byte"}));
  ASSERT_EQ(commands[2].m_nA, 71);
  EXPECT_EQ(commands[2].m_nB, 8);
  ASSERT_EQ(commands[2].m_data.size(), 568u);
  // Row 0 is empty (the first line is row 1); row 1 has dots 0 and 9.
  EXPECT_EQ(commands[2].m_data[0], 0x00);
  EXPECT_EQ(commands[2].m_data[71], 0x80);
  EXPECT_EQ(commands[2].m_data[72], 0x40);
  EXPECT_EQ(commands[4].m_nA, 0x1D);
  EXPECT_EQ(commands[6].m_nA, 0x00);
}

TEST(PrinterDriversTest, WithoutAPortNothingIsSent) {
  tESCPOS_PrinterDriver driver("COM29:", 9600, -1);
  EXPECT_FALSE(driver.Open(nullptr));
  EXPECT_FALSE(driver.SendRaw("1B40"));
}

class BitmapDriverTest : public host::testing::CTempRootTest {};

// 100 lines plus the 8 margin rows: height 108 and 108 x 76 + 62 bytes; at most 584 dots a
// line after the margin; the shell is asked to open the file. Python reads the file back and
// writes it as a PNG for the reviewed picture.
TEST_F(BitmapDriverTest, TheBitmapFileHoldsThePrintout) {
  std::vector<std::string> opened;
  host::SetShellOpenHandler([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  tBitmapFile_PrinterDriver driver("COM3:", 38400, -1);
  driver.m_strFileName = "\\REPORT.BMP";
  std::string name;
  ASSERT_TRUE(driver.Open(&name));
  EXPECT_EQ(name, "BMP");
  int width = 0, dpi = 0;
  driver.Setup("BMP", &width, &dpi);
  EXPECT_EQ(width, 568);
  ASSERT_TRUE(driver.BeginJob());
  for (int line = 0; line < 100; ++line) {
    driver.NewRasterLine();
    // A diagonal and a line too long for the paper.
    for (int x = 0; x < 700; ++x) driver.PutDot(x == line * 5 || (line == 50));
  }
  ASSERT_TRUE(driver.EndJob());
  driver.ReleaseImage();
  host::SetShellOpenHandler(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"\\REPORT.BMP"});

  const std::string png = std::string(QUENRIX_TESTDATA_DIR) + "/kelvor/points/report_bitmap.png";
  const std::string command = "python3 " + std::string(QUENRIX_TESTDATA_DIR) +
                              "/../Kelvor/reporting/testing/read_bmp.py " + Host("REPORT.BMP") + " 108 " +
                              Host("drawn.png");
  ASSERT_EQ(std::system(command.c_str()), 0);
  if (getenv("QUENRIX_UPDATE_REFERENCES")) {
    std::filesystem::copy_file(Host("drawn.png"), png, std::filesystem::copy_options::overwrite_existing);
  }
  EXPECT_EQ(ReadHost("drawn.png"), [&] {
    std::ifstream in(png, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }());
}
