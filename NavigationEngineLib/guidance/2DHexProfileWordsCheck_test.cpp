// The name a 2D excavator profile takes from its file (only for version "1.0" exactly, up to the
// file name's last dot, so dotted names keep their inner dots) and the name it writes.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <string>

#include "NavigationEngineLib/guidance/2DHexProfile.h"

namespace {

bool Deserialise(const char* xml, C2DHexProfile& profile, bool& nameFixed,
                 const std::string& path = "\\Data\\.Profile\\P.profile") {
  tinyxml2::XMLDocument document;
  EXPECT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS);
  return C2DHexProfile::DeserialiseProfile(path, *document.RootElement(), profile, nameFixed);
}

TEST(TwoDHexProfileWordsCheck, OnlyVersionOneTakesTheFileName) {
  const struct {
    const char* version;
    const char* path;
    const char* name;
    bool fixed;
  } cases[] = {
      {"1.0", "\\Data\\.Profile\\Ditch.profile", "Ditch", true},
      {"1.0", "\\Data\\.Profile\\P.profile", "P", false},
      {"1.00", "\\Data\\.Profile\\Ditch.profile", "P", false},
      {"1.0", "\\Data\\.Profile\\Ditch.v2.profile", "Ditch.v2", true},
  };
  for (const auto& c : cases) {
    C2DHexProfile profile;
    bool fixed = false;
    const std::string xml = std::string("<profile name=\"P\" version=\"") + c.version +
                            "\"><coords><coord x=\"-1\" y=\"0\"/></coords></profile>";
    ASSERT_TRUE(Deserialise(xml.c_str(), profile, fixed, c.path)) << c.path;
    EXPECT_EQ(profile.GetName(), c.name) << c.path;
    EXPECT_EQ(fixed, c.fixed) << c.path;
    EXPECT_EQ(profile.GetDirection(), -1) << "a first piece running back";
  }
}

TEST(TwoDHexProfileWordsCheck, ANameTooLongForItsBufferIsWrittenEmpty) {
  // A name whose UTF-8 form does not fit 1024 bytes.
  C2DHexProfile longName(std::string(1100, 'a'));
  ASSERT_TRUE(longName.InsertAtCursor({1, -1}));
  std::string text;
  ASSERT_TRUE(C2DHexProfile::SerialiseProfile(text, longName));
  EXPECT_NE(text.find("<profile name=\"\" version=\"1.0\">"), std::string::npos) << text.substr(0, 80);
  C2DHexProfile fits(std::string(1000, 'b'));
  ASSERT_TRUE(C2DHexProfile::SerialiseProfile(text, fits));
  EXPECT_NE(text.find("<profile name=\"" + std::string(1000, 'b') + "\""), std::string::npos);
}

}  // namespace
