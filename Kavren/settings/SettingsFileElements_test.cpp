// The settings file's indentation of deep names, and what reading its elements takes and skips.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "Kavren/settings/KeyAttributes.h"
#include "Kavren/settings/SettingsFile.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace kavren {
namespace {

// The lines between "<Data>" and "</Data>".
std::string Body(store::CAppSettings& s) {
  const std::string text = FormatSettingsFile(s, store::LATEST_REVISION);
  const size_t begin = text.find("    <Data>\r\n");
  const size_t end = text.find("    </Data>\r\n");
  EXPECT_NE(begin, std::string::npos) << text;
  EXPECT_NE(end, std::string::npos) << text;
  if (begin == std::string::npos || end == std::string::npos) return text;
  return text.substr(begin + 12, end - begin - 12);
}

// Four blanks a level from level 2, and no deeper than level 10.
TEST(SettingsFileElements, DeepNamesStopIndentingAtLevelTen) {
  store::CAppSettings s;
  store::CKeyID<int> deep;
  deep.Initialise(s, "Display.B.C.D.E.F.G.H.I.J.K", NumberKey(1));
  const std::string body = Body(s);
  EXPECT_NE(body.find("\r\n" + std::string(40, ' ') + "<J>\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\r\n" + std::string(40, ' ') + "<K  defaultnum='1' type='int' value='1'/>\r\n"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("\r\n" + std::string(36, ' ') + "<H>\r\n"), std::string::npos) << body;
}

// The "__type__" and "__value__" attributes stand in for missing "type" and "value"; elements
// below a key and entries of an unknown type are not read.
TEST(SettingsFileElements, ReadingTakesTheFallbackAttributesAndSkipsWhatIsBelowAKey) {
  store::CAppSettings s;
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse("<Data><Machine><_7up __type__='int' __value__='5'/>"
                      "<Top type='int' value='3'><Inner type='int' value='4'/></Top>"
                      "<Odd type='blob' value='1'/></Machine></Data>"),
            tinyxml2::XML_SUCCESS);
  ReadSettingsData(s, *doc.RootElement(), "");
  store::CKeyID<int> seven, top, inner, odd;
  ASSERT_TRUE(seven.Find(s, "Machine.7up"));
  EXPECT_EQ(seven.GetValue(), 5);
  ASSERT_TRUE(top.Find(s, "Machine.Top"));
  EXPECT_EQ(top.GetValue(), 3);
  EXPECT_FALSE(inner.Find(s, "Machine.Top.Inner"));
  EXPECT_FALSE(odd.Find(s, "Machine.Odd"));
}

}  // namespace
}  // namespace kavren
