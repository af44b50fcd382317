#include "SharedLib/bitmap/GifSaver.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "SharedLib/bitmap/BitmapSaver.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/File.h"
#include "host/gdi/Gdi.h"

namespace {

// The LZW string table: 4096 entries linked as first child and next sibling.
constexpr int kTableSize = 4096;
constexpr int kNoCode = 0xFFFF;
constexpr int kLastCodeBeforeClear = 4094;

// Packs codes least significant bit first into data sub-blocks of at most 255 bytes.
class GifBitPacker {
 public:
  explicit GifBitPacker(std::vector<BYTE>& out) : m_out(out) {}

  void Put(unsigned code, int width) {
    m_accumulator |= static_cast<uint32_t>(code) << m_nBits;
    m_nBits += width;
    while (m_nBits >= 8) {
      PutByte(static_cast<BYTE>(m_accumulator));
      m_accumulator >>= 8;
      m_nBits -= 8;
    }
  }

  // Writes the partly filled byte, the last shorter sub-block and the zero-length block.
  void Finish() {
    if (m_nBits > 0) PutByte(static_cast<BYTE>(m_accumulator));
    if (m_nBlock > 0) WriteBlock();
    m_out.push_back(0);
  }

 private:
  void PutByte(BYTE value) {
    m_abBlock[m_nBlock++] = value;
    if (m_nBlock == 255) WriteBlock();
  }
  void WriteBlock() {
    m_out.push_back(static_cast<BYTE>(m_nBlock));
    m_out.insert(m_out.end(), m_abBlock, m_abBlock + m_nBlock);
    m_nBlock = 0;
  }

  std::vector<BYTE>& m_out;
  uint32_t m_accumulator = 0;
  int m_nBits = 0;
  BYTE m_abBlock[255] = {};
  int m_nBlock = 0;
};

struct StringTable {
  uint16_t firstChild[kTableSize];
  uint16_t nextSibling[kTableSize];
  BYTE suffix[kTableSize];

  void Clear() { std::fill(std::begin(firstChild), std::end(firstChild), kNoCode); }
  int Find(int prefix, BYTE value) const {
    for (int code = firstChild[prefix]; code != kNoCode; code = nextSibling[code]) {
      if (suffix[code] == value) return code;
    }
    return kNoCode;
  }
  void Add(int code, int prefix, BYTE value) {
    suffix[code] = value;
    firstChild[code] = kNoCode;
    nextSibling[code] = firstChild[prefix];
    firstChild[prefix] = static_cast<uint16_t>(code);
  }
};

// Compresses the pixels, taken top row first, into image data sub-blocks.
void CompressImage(std::vector<BYTE>& out, int minimumCodeSize, const std::vector<BYTE>& pixels) {
  out.push_back(static_cast<BYTE>(minimumCodeSize));
  GifBitPacker packer(out);
  const int clearCode = 1 << minimumCodeSize;
  const int endCode = clearCode + 1;
  auto table = std::make_unique<StringTable>();
  table->Clear();
  int width = minimumCodeSize + 1;
  int nextCode = clearCode + 2;
  packer.Put(clearCode, width);
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const BYTE value = pixels[i];
    const int found = table->Find(prefix, value);
    if (found != kNoCode) {
      prefix = found;
      continue;
    }
    packer.Put(prefix, width);
    const int assigned = nextCode++;
    table->Add(assigned, prefix, value);
    if (assigned == (1 << width)) ++width;
    if (assigned == kLastCodeBeforeClear) {
      packer.Put(clearCode, width);
      table->Clear();
      width = minimumCodeSize + 1;
      nextCode = clearCode + 2;
    }
    prefix = value;
  }
  packer.Put(prefix, width);
  packer.Put(endCode, width);
  packer.Finish();
}

void PutWord(std::vector<BYTE>& out, int value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

// UTF-8 to the ANSI code page (Latin-1 here): characters it cannot hold become '?'.
std::string ToAnsi(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const BYTE lead = static_cast<BYTE>(text[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (i + length > text.size()) length = 1;
    uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<BYTE>(text[i + k]) & 0x3F);
    out.push_back(length == 1 && lead >= 0x80 ? '?' : code < 0x100 ? static_cast<char>(code) : '?');
    i += static_cast<size_t>(length);
  }
  return out;
}

void PutSubBlocks(std::vector<BYTE>& out, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, bytes.size() - at);
    out.push_back(static_cast<BYTE>(n));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
}

}  // namespace

std::vector<BYTE> CQM_GifSaver::EncodeGif() const {
  std::vector<BYTE> out;
  if (!m_bHasImage || m_nWidth < 1 || m_nHeight < 1 || m_nWidth > 0xFFFF || m_nHeight > 0xFFFF ||
      m_adwPalette.empty() || m_adwPalette.size() > 256) {
    return out;
  }
  const size_t stride = (static_cast<size_t>(m_nWidth) + 3) & ~size_t{3};
  if (m_abPixels.size() < stride * static_cast<size_t>(m_nHeight)) return out;

  // The colour table has 2^d entries, d at least 1: a GIF cannot declare fewer than two colours,
  // and a palette short of a power of two is padded with black.
  int depth = 1;
  while ((1u << depth) < m_adwPalette.size()) ++depth;
  const int colours = 1 << depth;
  const int minimumCodeSize = std::max(depth, 2);

  for (char c : std::string("GIF87a")) out.push_back(static_cast<BYTE>(c));
  PutWord(out, m_nWidth);
  PutWord(out, m_nHeight);
  out.push_back(static_cast<BYTE>(0xF0 | ((depth - 1) & 7)));
  out.push_back(0);  // background colour index
  out.push_back(0);  // pixel aspect
  for (int i = 0; i < colours; ++i) {
    const DWORD rgb = i < static_cast<int>(m_adwPalette.size()) ? m_adwPalette[static_cast<size_t>(i)] : 0;
    out.push_back(static_cast<BYTE>(rgb >> 16));
    out.push_back(static_cast<BYTE>(rgb >> 8));
    out.push_back(static_cast<BYTE>(rgb));
  }
  out.push_back(0x2C);
  PutWord(out, 0);
  PutWord(out, 0);
  PutWord(out, m_nWidth);
  PutWord(out, m_nHeight);
  out.push_back(static_cast<BYTE>((depth - 1) & 7));

  // Top row first: the last row in memory. An index past the colour table would collide with the
  // LZW control codes, so it is drawn as colour 0.
  std::vector<BYTE> pixels;
  pixels.reserve(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight));
  for (int row = m_nHeight - 1; row >= 0; --row) {
    const BYTE* line = m_abPixels.data() + stride * static_cast<size_t>(row);
    for (int x = 0; x < m_nWidth; ++x) pixels.push_back(line[x] < colours ? line[x] : 0);
  }
  CompressImage(out, minimumCodeSize, pixels);

  // A comment extension needs at least one data sub-block, and decoders stumble over one
  // without: an empty comment is left out.
  if (!m_strComment.empty()) {
    out.push_back(0x21);
    out.push_back(0xFE);
    PutSubBlocks(out, ToAnsi(m_strComment));
  }
  out.push_back(0x3B);
  return out;
}

bool CQM_GifSaver::WriteGif(const char* path) const {
  if (!m_bHasImage || !path) return false;
  const std::vector<BYTE> bytes = EncodeGif();
  if (bytes.empty()) return false;
  HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool complete =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "...Completed (filename \"%s\")", path);
  return complete;
}

bool CQM_GifSaver::CaptureScreen(const std::string& comment) {
  m_strComment = comment;
  m_bHasImage = false;
  host::CScreen& screen = host::GetScreen();
  CQM_BitmapSaver capture(nullptr, 0, 0, screen.GetWidth(), screen.GetHeight());
  if (!capture.Capture()) return false;
  // The palette holds the colours the picture uses, padded to a power of two for the file.
  std::vector<DWORD> palette;
  const size_t used = std::min<size_t>(std::max<size_t>(capture.GetColourCount(), 1), 256);
  for (size_t i = 0; i < used; ++i) {
    const RGBQUAD& entry = capture.GetPalette()[i];
    palette.push_back(static_cast<DWORD>(entry.rgbRed) << 16 | static_cast<DWORD>(entry.rgbGreen) << 8 | entry.rgbBlue);
  }
  while (palette.size() < 2 || (palette.size() & (palette.size() - 1))) palette.push_back(0);
  const int width = capture.GetWidth();
  const int height = capture.GetHeight();
  const size_t stride = static_cast<size_t>(CQM_BitmapSaver::RowSize(width, 8));
  const BYTE* start = capture.GetPixels();
  m_abPixels.assign(start, start + stride * static_cast<size_t>(height));
  m_adwPalette = palette;
  m_nWidth = width;
  m_nHeight = height;
  m_bHasImage = true;
  return true;
}
