// The font evaluation file (EvaluateFonts.xml) through its reader: the input is the file's text.
// A file that reads must give a sample of at most 99 characters and at most five
// font descriptions, the empty ones after the others; formatting each with a size must leave every
// "%" that does not start "%i" as it was.

#include <cstdlib>
#include <string>

#include "Kelvor/dialogs/units/EvaluateFontsDialog.h"
#include "fuzz/FuzzSupport.h"

using namespace EvaluateFontsDialog;

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("two_fonts", std::string("<Fonts><SampleText>Grade</SampleText><Font><FontSpec>Tahoma:%i:0:0:0</FontSpec>"
                                     "</Font><Font><FontSpec>Tahoma:%i:700:0:0</FontSpec></Font></Fonts>"));
  seeds.Add("six_fonts", std::string("<F><SampleText>x</SampleText><Font><FontSpec>a:%i</FontSpec></Font>"
                                     "<Font><FontSpec>b</FontSpec></Font><Font><FontSpec>c</FontSpec></Font>"
                                     "<Font><FontSpec>d</FontSpec></Font><Font><FontSpec>e</FontSpec></Font>"
                                     "<Font><FontSpec>%s%n</FontSpec></Font></F>"));
  seeds.Add("no_sample", std::string("<F><Font><FontSpec>a</FontSpec></Font></F>"));
  seeds.Add("no_spec", std::string("<F><SampleText>x</SampleText><Font/></F>"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  SFontList list;
  if (!ParseFontEvaluationText(xml, "F", &list).empty()) return 0;
  // Characters, not bytes: every byte but a UTF-8 continuation byte starts one.
  size_t characters = 0;
  for (char c : list.m_strSampleText) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (characters > 99) std::abort();
  bool ended = false;
  for (const std::string& spec : list.m_astrSpecs) {
    if (ended && !spec.empty()) std::abort();
    if (spec.empty()) ended = true;
    const std::string formatted = FormatFontSpec(spec, 12);
    size_t percents = 0, kept = 0;
    for (size_t i = 0; i < spec.size(); ++i)
      if (spec[i] == '%' && (i + 1 >= spec.size() || spec[i + 1] != 'i')) ++percents;
    for (char c : formatted) kept += c == '%';
    if (kept != percents) std::abort();
  }
  return 0;
}
