/*
 * Writes pictures as GIF files and reads them back with decoders that share no code with the
 * writer, then compares size, palette, pixels and comment. Pattern and Palette make the input,
 * MakeSaver stores it bottom-up as the writer expects, and Decode returns it top row first, so
 * comparing with the input also checks the row order. The last two tests start from the screen
 * image instead. The writer gets paths such as "\shot.gif" in the fixture's temporary root, and
 * Host turns the name into the path that the decoders open.
 */
#include "SharedLib/bitmap/GifSaver.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "host/gdi/Gdi.h"
#include "host/testing/ScreenSize.h"

namespace {

// What giflib read from a file. ok stays false unless the file opens, decodes without error, holds
// exactly one image and has a global colour table; commentBlocks keeps the length of each comment
// sub-block in file order.
struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<DWORD> palette;
  std::vector<BYTE> pixels;  // top row first
  std::string comment;
  std::vector<int> commentBlocks;
};

// Reads the file with giflib, which shares no code with the writer.
Decoded Decode(const std::string& hostPath) {
  Decoded result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(hostPath.c_str(), &error);
  if (!gif) return result;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap) {
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      result.palette.push_back(static_cast<DWORD>(c.Red) << 16 | static_cast<DWORD>(c.Green) << 8 | c.Blue);
    }
    const SavedImage& image = gif->SavedImages[0];
    // RasterBits holds one byte per pixel without row padding, so width x height bytes are the
    // whole picture.
    result.pixels.assign(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
    // giflib keeps extensions that follow the last image on the file record, not on the image, and
    // the writer puts its comment after the image data.
    for (int i = 0; i < gif->ExtensionBlockCount; ++i) {
      const ExtensionBlock& block = gif->ExtensionBlocks[i];
      // The first sub-block of a comment carries the comment code and the later ones the
      // continuation code; both are needed to rebuild a text longer than 255 bytes.
      if (block.Function != COMMENT_EXT_FUNC_CODE && block.Function != CONTINUE_EXT_FUNC_CODE) continue;
      result.comment.append(reinterpret_cast<const char*>(block.Bytes), static_cast<size_t>(block.ByteCount));
      result.commentBlocks.push_back(block.ByteCount);
    }
    result.ok = true;
  }
  // Closing frees giflib's buffers, so everything in the result has been copied out before this.
  DGifCloseFile(gif, &error);
  return result;
}

// A picture given top row first, stored as the writer wants it: bottom-up, rows padded to 4.
CQM_GifSaver MakeSaver(int width, int height, const std::vector<BYTE>& topDown, std::vector<DWORD> palette,
                       std::string comment = "snapshot") {
  CQM_GifSaver saver;
  saver.m_nWidth = width;
  saver.m_nHeight = height;
  const int stride = (width + 3) & ~3;
  // The padding is filled with 0xCC, so a writer that took padding bytes for pixels would give a
  // different picture: a row of 37 pixels is stored in 40 bytes, the last 3 of them padding.
  saver.m_abPixels.assign(static_cast<size_t>(stride * height), 0xCC);
  for (int y = 0; y < height; ++y) {
    // The top row goes last in memory: with a height of 7, row 0 is stored as row 6.
    std::copy_n(topDown.begin() + y * width, width, saver.m_abPixels.begin() + (height - 1 - y) * stride);
  }
  saver.m_adwPalette = std::move(palette);
  saver.m_bHasImage = true;
  saver.m_strComment = std::move(comment);
  return saver;
}

// The channels step by different amounts (entry 0 is 0x102030, entry 1 is 0x112233), so swapped
// channels show up. The mask drops the carry out of red that high entries produce, keeping the
// 0x00RRGGBB form.
std::vector<DWORD> Palette(int n) {
  std::vector<DWORD> palette;
  for (int i = 0; i < n; ++i) palette.push_back(static_cast<DWORD>(i * 0x010203 + 0x102030) & 0xFFFFFF);
  return palette;
}

// Repeatable noise: the same seed gives the same pixels on every run, all below the colour count.
// The value comes from the upper bits, since the low bits of such a generator repeat after a short
// period.
std::vector<BYTE> Pattern(size_t n, int colours, uint32_t seed) {
  std::vector<BYTE> pixels(n);
  for (BYTE& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<BYTE>((seed >> 16) % static_cast<uint32_t>(colours));
  }
  return pixels;
}

class GifSaver : public host::testing::CTempRootTest {};

TEST_F(GifSaver, FilesDecodeToThePixelsDrawn) {
  struct Case {
    const char* what;
    int width, height, colours;
    std::vector<BYTE> pixels;
    // packed is 0xF0 plus the table depth less one: 16 colours have depth 4 and give 0xF3. The
    // minimum code size is the depth, but at least 2, so 2 colours give 2.
    BYTE packed, minimumCodeSize;
  } cases[] = {
      // Random 8-bit pixels fill the string table many times over (clear code after 4094).
      {"256 colours, table resets", 301, 203, 256, Pattern(301 * 203, 256, 1), 0xF7, 8},
      {"2 colours", 37, 11, 2, Pattern(37 * 11, 2, 2), 0xF0, 2},
      {"16 colours, odd width", 13, 7, 16, Pattern(13 * 7, 16, 3), 0xF3, 4},
      // One colour over a large screen: long runs push the codes to 12 bits.
      {"flat 800x480", 800, 480, 4, std::vector<BYTE>(800 * 480, 3), 0xF1, 2},
      {"1 pixel", 1, 1, 2, {1}, 0xF0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CQM_GifSaver saver = MakeSaver(c.width, c.height, c.pixels, Palette(c.colours));
    ASSERT_TRUE(saver.WriteGif("\\shot.gif"));
    const std::string file = ReadHost("shot.gif");
    ASSERT_GT(file.size(), 14u);
    EXPECT_EQ(file.substr(0, 6), "GIF87a");
    EXPECT_EQ(static_cast<BYTE>(file[10]), c.packed);
    // Bytes in the colour table: 0xF3 has 3 in its low bits, and 3 << 4 = 48 bytes are 16 entries
    // of 3.
    const size_t table = 3u << ((c.packed & 7) + 1);
    // The header and screen descriptor take 13 bytes and the image descriptor 10, so with 256
    // colours the code size is at 13 + 768 + 10 = 791.
    EXPECT_EQ(static_cast<BYTE>(file[13 + table + 10]), c.minimumCodeSize);
    EXPECT_EQ(static_cast<BYTE>(file.back()), 0x3B);
    const Decoded decoded = Decode(Host("shot.gif"));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    // Each case has a power of two colours, so the table needs no padding and equals the palette
    // given.
    EXPECT_EQ(decoded.palette, Palette(c.colours));
    EXPECT_TRUE(decoded.pixels == c.pixels);
    EXPECT_EQ(decoded.comment, "snapshot");
  }
}

TEST_F(GifSaver, PalettesOfFewerThanTwoOrUnevenSizesStillGiveValidFiles) {
  for (int colours : {1, 3, 5}) {
    SCOPED_TRACE(colours);
    const std::vector<BYTE> pixels = Pattern(40 * 30, colours, 7);
    ASSERT_TRUE(MakeSaver(40, 30, pixels, Palette(colours)).WriteGif("\\small.gif"));
    const Decoded decoded = Decode(Host("small.gif"));
    ASSERT_TRUE(decoded.ok);
    std::vector<DWORD> padded = Palette(colours);
    // The file's table grows to the next power of two with black entries: 1 colour becomes 2, 3
    // become 4 and 5 become 8.
    padded.resize(colours <= 2 ? 2 : colours <= 4 ? 4 : 8, 0);
    EXPECT_EQ(decoded.palette, padded);
    EXPECT_TRUE(decoded.pixels == pixels);
  }
  // Indexes past the table are drawn as colour 0 instead of corrupting the code stream.
  const Decoded decoded = [&] {
    // With two colours the clear code is 4 and the end code 5, so an index of 7 written as it
    // stands would be read as a string code.
    EXPECT_TRUE(MakeSaver(4, 1, {0, 1, 7, 200}, Palette(2)).WriteGif("\\out.gif"));
    return Decode(Host("out.gif"));
  }();
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.pixels, (std::vector<BYTE>{0, 1, 0, 0}));
}

TEST_F(GifSaver, CommentIsWrittenInSubBlocks) {
  CTraceCapture trace;
  const std::string comment = std::string(299, 'c') + "\xc3\xa9";  // 300 characters
  ASSERT_TRUE(MakeSaver(8, 8, Pattern(64, 4, 4), Palette(4), comment).WriteGif("\\c.gif"));
  EXPECT_TRUE(trace.Contains("...Completed (filename \"\\c.gif\")"));
  Decoded decoded = Decode(Host("c.gif"));
  ASSERT_TRUE(decoded.ok);
  // The blocks count ANSI bytes: the accented letter takes two bytes in UTF-8 but one in the file,
  // so 300 bytes split into 255 and 45.
  EXPECT_EQ(decoded.commentBlocks, (std::vector<int>{255, 45}));
  EXPECT_EQ(decoded.comment, std::string(299, 'c') + "\xe9");
  ASSERT_TRUE(MakeSaver(8, 8, Pattern(64, 4, 4), Palette(4), "").WriteGif("\\e.gif"));
  // An empty comment would be an extension without data sub-blocks, which giflib cannot read.
  const std::string file = ReadHost("e.gif");
  // The length is given because the expected text begins with a zero byte, where a plain C string
  // would end.
  EXPECT_EQ(file.substr(file.size() - 2), std::string("\x00\x3B", 2));
  decoded = Decode(Host("e.gif"));
  ASSERT_TRUE(decoded.ok);
  EXPECT_TRUE(decoded.commentBlocks.empty());
}

TEST_F(GifSaver, RefusesMissingImagesAndUnwritableFiles) {
  CQM_GifSaver saver = MakeSaver(8, 8, Pattern(64, 4, 4), Palette(4));
  EXPECT_FALSE(saver.WriteGif("\\no\\folder\\x.gif"));
  saver.m_bHasImage = false;
  EXPECT_FALSE(saver.WriteGif("\\x.gif"));
  // The picture is refused before the file is created, so not even an empty file is left behind.
  EXPECT_FALSE(Exists("x.gif"));
  saver.m_bHasImage = true;
  // An 8 x 8 picture needs 64 bytes.
  saver.m_abPixels.resize(10);  // shorter than the picture
  EXPECT_FALSE(saver.WriteGif("\\x.gif"));
  saver = MakeSaver(8, 8, Pattern(64, 4, 4), {});
  EXPECT_FALSE(saver.WriteGif("\\x.gif"));
}

TEST_F(GifSaver, CapturesTheScreen) {
  host::testing::CScreenSizeForTest screenSize(64, 40);
  HDC window = host::CreateScreenDC(POINT{0, 0}, nullptr);
  // The right and bottom edges of a RECT lie outside it, so the box covers x 10 to 29 and y 5 to
  // 24; the pixels checked below are its first and last corners and the one just beyond.
  RECT all{0, 0, 64, 40}, box{10, 5, 30, 25};
  FillRect(window, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(window, &box, red);
  DeleteObject(red);
  host::DeleteScreenDC(window);

  CQM_GifSaver saver;
  ASSERT_TRUE(saver.CaptureScreen("capture"));
  ASSERT_TRUE(saver.WriteGif("\\screen.gif"));
  const Decoded decoded = Decode(Host("screen.gif"));
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.width, 64);
  ASSERT_EQ(decoded.height, 40);
  // Compares colours, not indexes, because the palette order follows how often each colour occurs
  // on the screen.
  auto colourAt = [&](int x, int y) { return decoded.palette[decoded.pixels[static_cast<size_t>(y * 64 + x)]]; };
  EXPECT_EQ(colourAt(0, 0), 0xFFFFFFu);
  // Palette entries hold red in the high byte, while a COLORREF holds it in the low one; without
  // the conversion this red would come out as blue.
  EXPECT_EQ(colourAt(10, 5), 0xFF0000u);
  EXPECT_EQ(colourAt(29, 24), 0xFF0000u);
  EXPECT_EQ(colourAt(30, 25), 0xFFFFFFu);
  EXPECT_EQ(decoded.comment, "capture");
}

// Debian's Python imaging library decodes the file: an oracle that shares nothing with the writer
// or with giflib.
TEST_F(GifSaver, ASnapshotDecodedByAnIndependentReaderMatchesTheScreen) {
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-pil is not installed (Debian package python3-pil): the independent GIF check is skipped";
  host::testing::CScreenSizeForTest screenSize(800, 480);
  HDC screen = host::CreateScreenDC(POINT{0, 0}, nullptr);
  RECT all{0, 0, 800, 480};
  FillRect(screen, &all, GetSysColorBrush(COLOR_BTNFACE));
  // The whole screen, text included, has to stay within 256 colours: CaptureScreen keeps only the
  // 256 most frequent, and the comparison below allows no differing pixel.
  const COLORREF colours[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(200, 30, 30), RGB(20, 160, 60), RGB(30, 60, 220)};
  // Boxes 120 wide every 150 pixels; the last runs from 640 to 760 and still fits the 800.
  for (int i = 0; i < 5; ++i) {
    RECT box{40 + i * 150, 60, 160 + i * 150, 200};
    HBRUSH brush = CreateSolidBrush(colours[i]);
    FillRect(screen, &box, brush);
    DeleteObject(brush);
  }
  SetBkMode(screen, TRANSPARENT);
  RECT line{40, 260, 760, 300};
  DrawText(screen, "Snapshot 17:45, design North ramp", -1, &line, DT_LEFT | DT_NOPREFIX);
  host::DeleteScreenDC(screen);

  CQM_GifSaver saver;
  ASSERT_TRUE(saver.CaptureScreen("screen"));
  ASSERT_TRUE(saver.WriteGif("\\snap.gif"));
  const std::string raw = Host("snap.rgb");
  // Python writes the picture as bare RGB triples, top row first, with no header. The paths stand
  // in single quotes for the shell, so they must not contain one themselves.
  const std::string command =
      "/usr/bin/python3 -c 'import sys; from PIL import Image; "
      "open(sys.argv[2], \"wb\").write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' '" +
      Host("snap.gif") + "' '" + raw + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(raw, std::ios::binary);
  const std::string rgb((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(rgb.size(), 800u * 480u * 3u);
  host::CScreen& shown = host::GetScreen();
  // Differences are counted and reported once, since a check per pixel could report 384000
  // failures.
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x) {
      // Three bytes per pixel: the pixel at x 2, y 1 starts at (800 + 2) x 3 = 2406.
      const size_t at = (static_cast<size_t>(y) * 800 + x) * 3;
      const COLORREF decoded =
          RGB(static_cast<BYTE>(rgb[at]), static_cast<BYTE>(rgb[at + 1]), static_cast<BYTE>(rgb[at + 2]));
      // The expected colour is read from the screen now, not from the capture, so nothing may draw
      // on the screen after CaptureScreen.
      if (decoded != shown.GetPixelColour(x, y)) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
