#include "settings/access/SettingsExport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/file/testing/TempRoot.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

class SettingsExport : public host::testing::CTempRootTest {};

TEST_F(SettingsExport, GroupsInOrderNestedAndWellFormed) {
  store::CAppSettings store;
  store::CKeyID<int> i;
  store::CKeyID<std::string> s;
  store::CKeyID<double> d;
  i.Initialise(store, "Machine.A.X", store::MakeIntegerKeyAttributes(1, 0, 9));
  i.Initialise(store, "Machine.A.Y", store::MakeIntegerKeyAttributes(2, 0, 9));
  i.Initialise(store, "Machine.B", store::MakeIntegerKeyAttributes(3, 0, 9));
  s.Initialise(store, "Operation.Name", store::MakeTextKeyAttributes("it's <&>"));
  d.Initialise(store, "Temp.Ignored", store::MakeKeyAttributes(1, 0, 2, 0, 2));

  ASSERT_TRUE(ExportSettingsXml(store, "\\Settings.xml"));
  std::ifstream file(Host("Settings.xml"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string leaf = " min='0' max='9' defaultnum='";
  const std::string expectedStart =
      "<ZVKR.Settings>\r\n    <KelvorData>\r\n        <Machine>\r\n            <A>\r\n"
      "                <X " + leaf + "1' type='int' value='1'/>\r\n"
      "                <Y " + leaf + "2' type='int' value='2'/>\r\n"
      "            </A>\r\n            <B " + leaf + "3' type='int' value='3'/>\r\n        </Machine>\r\n"
      "        <Operation>\r\n";
  EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart) << "no Display group lines between";
  EXPECT_EQ(text.find("Temp"), std::string::npos);
  EXPECT_NE(text.find("it&apos;s &lt;&amp;&gt;"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 37), "    </KelvorData>\r\n</ZVKR.Settings>\r\n");
  if (std::system("which xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + Host("Settings.xml") + "'").c_str()), 0);
  }

  EXPECT_FALSE(ExportSettingsXml(store, "\\NoSuchFolder\\Settings.xml"));
}

TEST_F(SettingsExport, BackupWritesThePersistentFolderFile) {
  store::CKeyID<int> key;
  key.Initialise(store::GetAppSettings(), "Machine.BackupTest.Value", store::MakeIntegerKeyAttributes(4, 0, 9));
  MakeFolder("_Disk/Persist");
  BackupKelvorRegistry();
  EXPECT_NE(ReadHost("_Disk/Persist/Settings.xml").find("<Value  min='0' max='9' defaultnum='4' type='int' value='4'/>"),
            std::string::npos);
}

}  // namespace
