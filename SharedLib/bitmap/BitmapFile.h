#pragma once
// Windows bitmap files (.bmp) read from outside the program: the splash picture of the brand
// folder and the keypad surround's pictures named on the command line. A file is taken only when
// it is whole and well formed and within bounded sizes; anything else is refused with a system
// error code and nothing of it is used.
//
// Read: 'BM' files with a header of 40 to 124 bytes, 1, 4, 8, 16 (5-5-5), 24 and 32 bits a pixel,
// uncompressed, bottom-up or top-down.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/gdi/Gdi.h"

// The largest picture side and file taken.
constexpr int kMaxBitmapFileSide = 4096;
constexpr size_t kMaxBitmapFileBytes = 64u << 20;

struct CBitmapFilePixels {
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint32_t> m_vecPixels;  // 0x00RRGGBB, top row first
};

// ERROR_SUCCESS, or ERROR_BAD_FORMAT for a file that is not a bitmap the reader takes (truncated,
// malformed, compressed, too large). The picture is cleared on failure.
DWORD DecodeBitmapFile(const uint8_t* data, size_t size, CBitmapFilePixels* picture);
// The same from a file (a program path); the open's error code when it cannot be opened.
DWORD ReadBitmapFile(const std::string& path, CBitmapFilePixels* picture);
// A 32-bit bitmap of the picture; null when it cannot be made.
HBITMAP CreateBitmapFromPixels(const CBitmapFilePixels& picture);
