// The export file's indentation cap for deep names and the attribute texts of absent doubles
// and coordinates.

#include <gtest/gtest.h>

#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsExport.h"

namespace {

class SettingsExportLayout : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    MakeFolder("Out");
  }
};

TEST_F(SettingsExportLayout, DeepNamesStopIndentingAtFortyBlanks) {
  store::CAppSettings keys;
  store::CKeyID<int> deep;
  deep.Initialise(keys, "Display.L3.L4.L5.L6.L7.L8.L9.L10.L11.L12", store::MakeIntegerKeyAttributes(0, 0, 1));
  ASSERT_TRUE(ExportSettingsXml(keys, "\\Out\\Deep.xml"));
  const std::string text = ReadHost("Out/Deep.xml");
  const std::string blanks40(40, ' ');
  EXPECT_NE(text.find("\r\n" + std::string(36, ' ') + "<L9>\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n" + blanks40 + "<L10>\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n" + blanks40 + "<L11>\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n" + blanks40 + "<L12  min='0'"), std::string::npos);
  EXPECT_NE(text.find("\r\n" + blanks40 + "</L10>\r\n" + std::string(36, ' ') + "</L9>\r\n"), std::string::npos);
}

TEST_F(SettingsExportLayout, AbsentDoubleAndCoordinateAttributes) {
  store::CAppSettings keys;
  store::CKeyID<double> absent;
  absent.Initialise(keys, "Display.Absent", store::MakeKeyAttributes(1e308, 1e308, 1e308, 1e308, 1e308));
  store::CKeyID<C3DCoord> coord;
  store::CKeyAttributes coordAttributes;
  coordAttributes.defaultstr = "1,2,3";
  coord.Initialise(keys, "Display.Coord", coordAttributes);
  ASSERT_TRUE(ExportSettingsXml(keys, "\\Out\\Values.xml"));
  const std::string text = ReadHost("Out/Values.xml");
  EXPECT_NE(text.find("        <Absent  nullable='true' type='double'/>\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<Coord  defaultnum='0' defaultstr='1,2,3' type='coord' value='1,2,3'/>"), std::string::npos)
      << text;
}

}  // namespace
