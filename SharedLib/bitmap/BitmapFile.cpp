/*
 * Turns the bytes of a .bmp file into top-down 0x00RRGGBB pixels and those pixels into a GDI
 * bitmap. ReadBitmapFile loads a whole file into memory and hands it to DecodeBitmapFile, which
 * checks every size and offset against the buffer before it touches a pixel. Both clear the
 * caller's picture first, and the decoder fills it only after the last check, so a refusal leaves
 * it empty. CreateBitmapFromPixels is a separate step that copies a decoded picture into a new DIB
 * section. Nothing is shared between calls.
 */
#include "SharedLib/bitmap/BitmapFile.h"

#include <cstring>

#include "host/file/File.h"
#include "host/kernel/Handle.h"
#include "host/win/WinError.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr size_t kFileHeaderBytes = 14;
constexpr DWORD kBadFormat = static_cast<DWORD>(ERROR_BAD_FORMAT);

}  // namespace

DWORD DecodeBitmapFile(const uint8_t* data, size_t size, CBitmapFilePixels* picture) {
  *picture = CBitmapFilePixels{};
  // At least 54 bytes are required up front, so all the fixed header fields below (the last ends
  // at byte 50) can be read without further checks.
  if (!data || size < kFileHeaderBytes + 40 || size > kMaxBitmapFileBytes || data[0] != 'B' || data[1] != 'M')
    return kBadFormat;
  const uint32_t pixelOffset = U32(data + 10);
  const uint8_t* info = data + kFileHeaderBytes;
  const uint32_t headerBytes = U32(info);
  if (headerBytes < 40 || headerBytes > 124 || kFileHeaderBytes + headerBytes > size) return kBadFormat;
  const int32_t width = static_cast<int32_t>(U32(info + 4));
  const int32_t rawHeight = static_cast<int32_t>(U32(info + 8));
  const uint16_t planes = U16(info + 12);
  const uint16_t bits = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  const uint32_t coloursUsed = U32(info + 32);
  if (planes != 1 || compression != 0 /* BI_RGB */) return kBadFormat;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kBadFormat;
  // The range check comes before the sign is dropped: the lowest 32-bit value has no positive
  // counterpart, so negating it would overflow.
  if (width < 1 || width > kMaxBitmapFileSide || rawHeight == 0 || rawHeight < -kMaxBitmapFileSide ||
      rawHeight > kMaxBitmapFileSide)
    return kBadFormat;
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;

  std::vector<uint32_t> palette;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    // A count of zero in the file stands for a full table, for example 16 entries at 4 bits.
    const uint32_t count = coloursUsed ? coloursUsed : most;
    if (count > most) return kBadFormat;
    const size_t start = kFileHeaderBytes + headerBytes;
    if (start + static_cast<size_t>(count) * 4 > size) return kBadFormat;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* q = data + start + i * 4;  // blue, green, red, reserved
      palette.push_back(static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0]);
    }
    // Filling up to 2^bits entries means that no index a pixel can hold reaches outside the
    // vector, so the loop below needs no check.
    palette.resize(most, 0);  // indexes past the table are black
  }
  // Rows are padded to whole 32-bit units: 13 pixels of 4 bits are 52 bits, (52 + 31) / 32 = 2
  // units, so 8 bytes.
  const size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // The offset is compared with the size first, so the subtraction cannot wrap around.
  if (pixelOffset < kFileHeaderBytes + 40 || pixelOffset > size ||
      rowBytes * static_cast<size_t>(height) > size - pixelOffset)
    return kBadFormat;

  picture->m_nWidth = width;
  picture->m_nHeight = height;
  picture->m_vecPixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the lowest row first: with height 7, output row 0 comes from stored
    // row 6.
    const uint8_t* row = data + pixelOffset + rowBytes * static_cast<size_t>(topDown ? y : height - 1 - y);
    uint32_t* out = picture->m_vecPixels.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      uint32_t colour = 0;
      switch (bits) {
        // The leftmost pixel sits in the highest bit of its byte, and at 4 bits in the high half.
        case 1: colour = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: colour = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: colour = palette[row[x]]; break;
        case 16: {
          const uint16_t v = U16(row + x * 2);
          // Repeating the top bits in the low ones stretches 0..31 over the full 0..255: 31 gives
          // 248 | 7 = 255, and 16 gives 128 | 4 = 132.
          auto widen = [](uint32_t five) { return (five << 3) | (five >> 2); };
          colour = widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
          break;
        }
        case 24: colour = static_cast<uint32_t>(row[x * 3 + 2]) << 16 | row[x * 3 + 1] << 8 | row[x * 3]; break;
        default: colour = static_cast<uint32_t>(row[x * 4 + 2]) << 16 | row[x * 4 + 1] << 8 | row[x * 4]; break;
      }
      out[x] = colour;
    }
  }
  return static_cast<DWORD>(ERROR_SUCCESS);
}

DWORD ReadBitmapFile(const std::string& path, CBitmapFilePixels* picture) {
  *picture = CBitmapFilePixels{};
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The fallback keeps a failed open from being returned as zero, which is ERROR_SUCCESS.
    return error ? error : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
  }
  LONGLONG length = 0;
  DWORD result = static_cast<DWORD>(ERROR_SUCCESS);
  if (!GetFileSizeEx(file, &length) || length < 0 || static_cast<unsigned long long>(length) > kMaxBitmapFileBytes) {
    result = kBadFormat;
  } else {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    DWORD read = 0;
    // An empty file skips the read and is refused by the decoder's size check; a short read counts
    // as a failure.
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
      result = kBadFormat;
    else
      result = DecodeBitmapFile(bytes.data(), bytes.size(), picture);
  }
  CloseHandle(file);
  return result;
}

HBITMAP CreateBitmapFromPixels(const CBitmapFilePixels& picture) {
  if (picture.m_nWidth < 1 || picture.m_nHeight < 1) return nullptr;
  // The negative height makes the section top-down like m_vecPixels, and 32-bit rows have no
  // padding, so one memcpy moves the whole picture. The vector must hold exactly width times
  // height pixels, since its own size sets the copied length. The caller owns the returned bitmap.
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), picture.m_nWidth, -picture.m_nHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  std::memcpy(bits, picture.m_vecPixels.data(), picture.m_vecPixels.size() * sizeof(uint32_t));
  return bitmap;
}
