#pragma once
// Screen snapshots as GIF87a files: a global colour table, one image (LZW, not interlaced) and a
// comment extension that carries the snapshot's description.
//
// The writer's input is an 8-bit-per-pixel bottom-up picture with rows padded to 4 bytes and a
// palette of 0x00RRGGBB entries; CaptureScreen fills it from the screen image.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CQM_GifSaver {
 public:
  // Captures the whole screen image into the writer's input (CQM_BitmapSaver): a palette of the
  // screen's colours, most frequent first, its 256 most frequent when it holds more. False when
  // the capture failed; the comment is kept either way.
  bool CaptureScreen(const std::string& comment);

  // Writes the file: false without an image, when the picture is not usable (width or height
  // outside 1..65535, a buffer smaller than the picture, no palette) or when the file cannot be
  // created or fully written.
  bool WriteGif(const char* path) const;

  // The file's bytes, as WriteGif writes them; empty when the input is not usable.
  std::vector<BYTE> EncodeGif() const;

  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<BYTE> m_abPixels;     // bottom-up rows of ((width + 3) & ~3) bytes
  std::vector<DWORD> m_adwPalette;  // 0x00RRGGBB
  bool m_bHasImage = false;
  std::string m_strComment;  // UTF-8; written in the ANSI code page
};
