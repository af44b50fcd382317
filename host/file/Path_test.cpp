#include "host/file/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/file/testing/TempRoot.h"
#include "host/win/WinError.h"

namespace {

using PathTest = host::testing::CTempRootTest;

TEST_F(PathTest, MapsWindowsFormsOntoTheRoot) {
  struct Case {
    const char* windows;
    std::string host;  // relative to the root; "" is the root itself
  } cases[] = {
      {R"(\A\B)", "/A/B"},
      {R"(C:\A\B)", "/A/B"},
      {R"(x:\A\B)", "/A/B"},
      {"c:/A/B", "/A/B"},
      {R"(/A\B/)", "/A/B"},
      {R"(\\A\\\B)", "/A/B"},
      {R"(\A\.\B)", "/A/B"},
      {R"(\A\..\B)", "/B"},
      {R"(\..\..\B)", "/B"},
      {R"(\A\..\..\..)", ""},
      {R"(\)", ""},
      {"C:", ""},
      {"C:A", "/A"},
      {R"(\\?\C:\A)", "/A"},
      {R"(\_Storage Card\Log\Log_1.txt)", "/_Storage Card/Log/Log_1.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::MapPath(c.windows), m_root + c.host) << c.windows;
}

TEST_F(PathTest, RelativePathsStayRelative) {
  // Names that will not exist in the test's working directory.
  EXPECT_EQ(host::MapPath(R"(qx_none\Sub\f.txt)"), "qx_none/Sub/f.txt");
  EXPECT_EQ(host::MapPath(R"(.\qx_none\..\g.txt)"), "g.txt");
  EXPECT_EQ(host::MapPath(R"(..\qx_none)"), "../qx_none");
  EXPECT_EQ(host::MapPath("."), ".");
  EXPECT_EQ(host::MapPath(""), "");
}

TEST_F(PathTest, ResolvesExistingComponentsIgnoringCase) {
  WriteHost("JXData/Designs/Site.dxf");
  EXPECT_EQ(host::MapPath(R"(\jxdata\DESIGNS\site.DXF)"), Host("JXData/Designs/Site.dxf"));
  // Missing components keep the spelling given, below the resolved ones.
  EXPECT_EQ(host::MapPath(R"(\jxdata\NewFolder\New.txt)"), Host("JXData/NewFolder/New.txt"));
  EXPECT_EQ(host::MapPath(R"(\JXDATA\designs\..\Other\x)"), Host("JXData/Other/x"));
}

TEST_F(PathTest, ExactNameWinsThenFirstInByteOrder) {
  MakeFolder("abc");
  MakeFolder("Abc");
  MakeFolder("ABC");
  EXPECT_EQ(host::MapPath(R"(\abc)"), Host("abc"));
  EXPECT_EQ(host::MapPath(R"(\Abc)"), Host("Abc"));
  EXPECT_EQ(host::MapPath(R"(\aBC)"), Host("ABC"));
}

TEST_F(PathTest, GivesTheLastComponentAsWritten) {
  WriteHost("Log/Log_a.txt");
  std::string given;
  EXPECT_EQ(host::MapPath(R"(\LOG\LOG_A.txt)", &given), Host("Log/Log_a.txt"));
  EXPECT_EQ(given, "LOG_A.txt");
  host::MapPath(R"(\)", &given);
  EXPECT_EQ(given, "");
}

TEST_F(PathTest, ConfineAcceptsNamesAndSubFolders) {
  WriteHost("Out/Sub/b.txt");
  struct Case {
    const char* untrusted;
    const char* windows;
  } cases[] = {
      {"a.txt", R"(\Out\a.txt)"},
      {R"(Sub\b.txt)", R"(\Out\Sub\b.txt)"},
      {"sub/B.TXT", R"(\Out\sub\B.TXT)"},
      {R"(.\c.txt)", R"(\Out\c.txt)"},
      {R"(New\Deeper\d.txt)", R"(\Out\New\Deeper\d.txt)"},
      {"...", R"(\Out\...)"},
  };
  for (const Case& c : cases) {
    std::string result;
    ASSERT_TRUE(host::ConfinePath(R"(\Out)", c.untrusted, &result)) << c.untrusted;
    EXPECT_EQ(result, c.windows);
  }
  std::string result;
  ASSERT_TRUE(host::ConfinePath(R"(\Out\)", "a.txt", &result));
  EXPECT_EQ(result, R"(\Out\a.txt)");
  ASSERT_TRUE(host::ConfineHostPath(Host("Out"), R"(SUB\b.txt)", &result));
  EXPECT_EQ(result, Host("Out/Sub/b.txt"));
}

TEST_F(PathTest, ConfineRefusesWhatLeavesTheFolder) {
  MakeFolder("Out/Sub");
  const std::string refused[] = {
      "",           "..",          R"(..\x)",     R"(Sub\..\..\x)", R"(Sub\..\x)", "../x", R"(\x)", "/x",
      R"(C:\x)",    "C:x",         "a:b",         R"(\\server\x)",  ".",          R"(.\)", std::string("a\0b", 3),
  };
  for (const std::string& name : refused) {
    std::string result = "untouched";
    EXPECT_FALSE(host::ConfinePath(R"(\Out)", name, &result)) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << name;
    EXPECT_EQ(result, "untouched");
  }
}

TEST_F(PathTest, ConfineRefusesSymlinksThatPointOutside) {
  MakeFolder("Out/Inside");
  MakeFolder("Elsewhere");
  ASSERT_EQ(symlink(Host("Elsewhere").c_str(), Host("Out/escape").c_str()), 0);
  ASSERT_EQ(symlink("../Elsewhere/secret", Host("Out/Inside/relative").c_str()), 0);
  ASSERT_EQ(symlink(Host("Out/Inside").c_str(), Host("Out/inlink").c_str()), 0);
  ASSERT_EQ(symlink(Host("Out/gone").c_str(), Host("Out/dangling").c_str()), 0);
  std::string result;
  for (const char* name : {"escape", R"(escape\x.txt)", R"(ESCAPE\x.txt)", R"(Inside\relative)", "dangling"}) {
    EXPECT_FALSE(host::ConfinePath(R"(\Out)", name, &result)) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << name;
  }
  EXPECT_TRUE(host::ConfinePath(R"(\Out)", R"(inlink\x.txt)", &result));
  EXPECT_EQ(result, R"(\Out\inlink\x.txt)");
  EXPECT_FALSE(host::ConfineHostPath(Host("Out"), R"(escape\x.txt)", &result));
}

}  // namespace
