// The font evaluation file: any root name, the first five fonts, and each fault's message.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/units/EvaluateFontsDialog.h"

namespace EvaluateFontsDialog {
namespace {

TEST(FontEvaluationWords, FontsAndFaults) {
  SFontList list;
  std::string xml = "<Anything><SampleText>Grade 12</SampleText>";
  for (int i = 1; i <= 6; ++i) xml += "<Font><FontSpec>F" + std::to_string(i) + ":%i:0:0:0</FontSpec></Font>";
  xml += "</Anything>";
  EXPECT_EQ(ParseFontEvaluationText(xml, "\\EvaluateFonts.xml", &list), "");
  EXPECT_EQ(list.m_strSampleText, "Grade 12");
  EXPECT_EQ(list.m_astrSpecs[0], "F1:%i:0:0:0");
  EXPECT_EQ(list.m_astrSpecs[4], "F5:%i:0:0:0");

  const struct {
    const char* xml;
    const char* message;
  } faults[] = {
      {"<Fonts><Font><FontSpec>A:%i:0:0:0</FontSpec></Font></Fonts>",
       "Couldn't find expected <SampleText> element in font evaluation file P"},
      {"<Fonts><SampleText>S</SampleText><Font><Other/></Font></Fonts>",
       "Error reading <font> element in font evaluation file P, XML not valid"},
      {"<Fonts><SampleText>S</SampleText>", "Error parsing font evaluation file P"},
  };
  for (const auto& f : faults) {
    SFontList faulty;
    EXPECT_EQ(ParseFontEvaluationText(f.xml, "P", &faulty), f.message) << f.xml;
  }
}

}  // namespace
}  // namespace EvaluateFontsDialog
