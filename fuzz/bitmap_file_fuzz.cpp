// Windows bitmap files through DecodeBitmapFile, as the splash screen and the keypad surround
// read them from the brand folder and the command line: the input is one file. A taken file must
// give a picture within the bounded sizes with one pixel for each of its places, which the
// window system must accept as a bitmap.

#include <cstdlib>

#include "SharedLib/bitmap/BitmapFile.h"
#include "fuzz/FuzzSupport.h"
#include "host/gdi/Gdi.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  for (const char* name : {"splash_200x120.bmp", "splash_200x120_32.bmp", "five_colours_13x7.bmp", "one_bit_11x5.bmp"})
    seeds.AddFile(name, std::string(QUENRIX_TESTDATA_DIR "/ui/pictures/") + name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBitmapFilePixels picture;
  if (DecodeBitmapFile(data, size, &picture) != 0) {
    if (!picture.m_vecPixels.empty() || picture.m_nWidth || picture.m_nHeight) std::abort();
    return 0;
  }
  if (picture.m_nWidth < 1 || picture.m_nWidth > kMaxBitmapFileSide || picture.m_nHeight < 1 ||
      picture.m_nHeight > kMaxBitmapFileSide ||
      picture.m_vecPixels.size() != static_cast<size_t>(picture.m_nWidth) * static_cast<size_t>(picture.m_nHeight))
    std::abort();
  HBITMAP bitmap = CreateBitmapFromPixels(picture);
  if (!bitmap) std::abort();
  DeleteObject(bitmap);
  return 0;
}
