// Where the snapshot GIF's LZW coder clears its string table, read back code by code.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "SharedLib/bitmap/GifSaver.h"

namespace {

CQM_GifSaver Picture(int width, int height, int colours, unsigned seed) {
  CQM_GifSaver saver;
  saver.m_nWidth = width;
  saver.m_nHeight = height;
  const int stride = (width + 3) & ~3;
  saver.m_abPixels.assign(static_cast<size_t>(stride) * height, 0);
  std::mt19937 random(seed);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) saver.m_abPixels[row * stride + x] = static_cast<BYTE>(random() % colours);
  for (int i = 0; i < colours; ++i) saver.m_adwPalette.push_back(static_cast<DWORD>(i * 0x010101));
  saver.m_bHasImage = true;
  return saver;
}

// Offsets of the fixed parts for a global table of `colours` entries.
size_t ImageDescriptorAt(int colours) { return 13 + 3 * static_cast<size_t>(colours); }

struct Decoded {
  int minimumCodeSize = 0;
  std::vector<BYTE> pixels;          // top row first
  std::vector<int> nextCodeAtClear;  // the decoder's next code at each clear after the first
};

// A plain GIF LZW decoder that also notes where the clear codes fall.
Decoded DecodeImageData(const std::vector<BYTE>& file, size_t at) {
  Decoded d;
  d.minimumCodeSize = file[at++];
  std::vector<BYTE> data;
  while (file[at] != 0) {
    const size_t n = file[at++];
    data.insert(data.end(), file.begin() + at, file.begin() + at + n);
    at += n;
  }
  const int clear = 1 << d.minimumCodeSize, endCode = clear + 1;
  std::vector<std::vector<BYTE>> table;
  int width = d.minimumCodeSize + 1;
  size_t bit = 0;
  auto read = [&]() {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    return code;
  };
  auto reset = [&]() {
    table.clear();
    for (int i = 0; i < clear + 2; ++i) table.push_back({static_cast<BYTE>(i)});
    width = d.minimumCodeSize + 1;
  };
  std::vector<BYTE> previous;
  bool first = true;
  while (bit + width <= data.size() * 8) {
    const int code = read();
    if (code == clear) {
      if (!first) d.nextCodeAtClear.push_back(static_cast<int>(table.size()));
      first = false;
      reset();
      previous.clear();
      continue;
    }
    if (code == endCode) break;
    std::vector<BYTE> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[code];
    } else {
      entry = previous;
      entry.push_back(previous.at(0));
    }
    if (!previous.empty()) {
      std::vector<BYTE> added = previous;
      added.push_back(entry[0]);
      table.push_back(added);
    }
    d.pixels.insert(d.pixels.end(), entry.begin(), entry.end());
    previous = entry;
    if (static_cast<int>(table.size()) == (1 << width) && width < 12) ++width;
  }
  return d;
}

std::vector<BYTE> TopDown(const CQM_GifSaver& saver) {
  const int stride = (saver.m_nWidth + 3) & ~3;
  std::vector<BYTE> pixels;
  for (int row = saver.m_nHeight - 1; row >= 0; --row)
    pixels.insert(pixels.end(), saver.m_abPixels.begin() + row * stride,
                  saver.m_abPixels.begin() + row * stride + saver.m_nWidth);
  return pixels;
}

TEST(GifCodeStream, AFullTableIsClearedAfterCode4094) {
  CQM_GifSaver saver = Picture(203, 150, 256, 7);
  const std::vector<BYTE> file = saver.EncodeGif();
  const Decoded decoded = DecodeImageData(file, ImageDescriptorAt(256) + 10);
  EXPECT_EQ(decoded.pixels, TopDown(saver));
  ASSERT_FALSE(decoded.nextCodeAtClear.empty());
  // The decoder lags the encoder by one entry: code 4094 is the encoder's last, never seen.
  for (int next : decoded.nextCodeAtClear) EXPECT_EQ(next, 4094);
}

}  // namespace
