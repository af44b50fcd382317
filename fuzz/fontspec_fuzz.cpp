// Font specifications through ParseFontSpec and SetFontFromSpec, as a language package's string
// resources give them: the input is one specification text. A parsed record must hold a
// terminated face of at most 31 characters without a colon, and its formatted text must parse
// again into the same record; the table entry is made only when the text parses.

#include <cstdlib>
#include <cstring>
#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  LOGFONT font{};
  std::strcpy(font.lfFaceName, "Tahoma");
  font.lfHeight = 11;
  seeds.Add("tahoma", FormatFontSpec(font));
  font.lfWeight = 700;
  font.lfCharSet = 161;
  std::strcpy(font.lfFaceName, "Liberation Sans");
  seeds.Add("bold_greek", FormatFontSpec(font));
  seeds.Add("four_fields", std::string("Tahoma:11:0:0"));
  seeds.Add("long_face", std::string(40, 'F') + ":11:0:0:0");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string spec(reinterpret_cast<const char*>(data), size);
  LOGFONT font;
  const bool parsed = ParseFontSpec(spec.c_str(), &font);
  if (parsed) {
    const size_t length = strnlen(font.lfFaceName, LF_FACESIZE);
    if (length == 0 || length >= LF_FACESIZE || std::memchr(font.lfFaceName, ':', length)) std::abort();
    LOGFONT again;
    if (!ParseFontSpec(FormatFontSpec(font).c_str(), &again) || std::strcmp(again.lfFaceName, font.lfFaceName) != 0 ||
        again.lfHeight != font.lfHeight || again.lfWeight != font.lfWeight || again.lfItalic != font.lfItalic ||
        again.lfCharSet != font.lfCharSet)
      std::abort();
  }
  if (SetFontFromSpec(0, spec.c_str()) && !parsed) std::abort();
  DeleteFontSlots();
  return 0;
}
