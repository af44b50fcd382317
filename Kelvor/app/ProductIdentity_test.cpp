/*
 * Checks the identity texts for several brand and box combinations, the language choice through
 * the registry, and the report template search. The identity tests compare whole lines of the
 * version block, so a changed order or line end fails them. The template tests run on a temporary
 * file tree with the root folder redirected into it, and cover search order, text conversion and
 * logging.
 */
#include "Kelvor/app/ProductIdentity.h"

#include <gtest/gtest.h>

#include "Kelvor/app/ReportTemplate.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/testing/TraceCapture.h"
#include "host/file/testing/TempRoot.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

TEST(ProductIdentity, TextsByBrandAndControlBoxType) {
  struct Case {
    int brand;
    LONG box;
    const char* manufacturer;
    const char* product;
    const char* version;
    const char* boxName;
    // Brand 3 and brand 7 have the same "Unknown" names; this flag is what tells them apart, since
    // only the listed brand has a splash path.
    bool splash;
  } cases[] = {
      {1, 1, "Quenrix Systems", "Stelko", "11.30-44572", "Control Box Type = PX765", true},
      {2, 1, "Brackentide", "Velmantic", "11.30-44572", "Control Box Type = PY455", true},
      {1, 2, "Quenrix Systems", "Stelko", "12.00-44572", "Control Box Type = PX795", true},
      {3, 3, "Unknown", "Unknown", "12.00-44572", "Control Box Type = PX715", true},
      {7, 4, "Unknown", "Unknown", "11.30-44572", "Control Box Type = Unspecified", false},
  };
  for (const Case& c : cases) {
    CProductIdentity identity(c.brand, c.box, 480, 272);
    EXPECT_EQ(identity.GetManufacturer(), c.manufacturer);
    EXPECT_EQ(identity.GetProduct(), c.product);
    EXPECT_EQ(identity.GetSoftwareVersion(), c.version);
    const std::string block = identity.FormatVersionBlock();
    // The box type is the block's last line and has no line end, so the text after the last CR LF,
    // two characters on, is that whole line.
    EXPECT_EQ(block.substr(block.rfind("\r\n") + 2), c.boxName);
    EXPECT_EQ(identity.GetSplashBitmapPath().empty(), !c.splash);
  }
  const CProductIdentity known(2, 2, 480, 272);
  EXPECT_EQ(known.GetProductText(), "Product Manufacturer = Brackentide\r\nProduct = Velmantic");
  EXPECT_EQ(known.GetSplashBitmapPath(), GetInternalDiskFolder() + "\\Splashscreens\\Splash_Velmantic_480x272.bmp");
  const std::string block = known.FormatVersionBlock();
  // Searching backwards from position 0 can match only at the start, so this checks that the block
  // begins with these lines.
  EXPECT_EQ(block.rfind("Kernel Version = N/A\r\nSoftware Version = 12.00-44572\r\nSoftware Date = ", 0), 0u);
  EXPECT_NE(block.find("\r\n" + GetOSVersionText() + "\r\nSVN Build Info = Branches/Stelko%202010%20C2 44572\r\n"),
            std::string::npos);
  EXPECT_EQ(CProductIdentity::GetManagerModeText(true), "Manager Mode = Enabled");
}

// The middle of the version block: build date and time, hardware and GD755 texts, the serial.
TEST(ProductIdentity, VersionBlockBuildAndUnitLines) {
  // Supplies the program's string resources, from which the block takes the "N/A" of the hardware
  // and GD755 lines; the first test leaves those lines unchecked.
  design::testing::CProgramResources resources;
  const CProductIdentity identity(3, 3, 800, 480);
  const std::string block = identity.FormatVersionBlock();
  const std::string expected =
      std::string("Software Date = ") + GetBuildDateText() + " " + GetBuildTimeText() +
      "\r\nHardware Revision = N/A\r\nGD755 Version = N/A\r\nSerial Number = " + GetSerialNumber() + "\r\n";
  EXPECT_NE(block.find("\r\n" + expected), std::string::npos) << block;
  EXPECT_EQ(identity.GetSplashBitmapPath(), GetInternalDiskFolder() + "\\Splashscreens\\Splash_YZQ_800x480.bmp");
  const std::string date = GetBuildDateText();
  // The compiler's date has a fixed width, "Mmm dd yyyy" with a blank-padded day: 3 + 1 + 2 + 1 +
  // 4 = 11 characters, the first space at index 3. The time "hh:mm:ss" has 8.
  ASSERT_EQ(date.size(), 11u) << date;
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(std::string(GetBuildTimeText()).size(), 8u);
}

TEST(ProductIdentity, LanguageChoice) {
  CTemporaryHive hive;
  EXPECT_EQ(GetLanguageName("\\_Disk\\Languages\\French_Language.dll"), "french");
  EXPECT_EQ(GetLanguageName("German.zip"), "");
  // Nothing has been stored yet, so neither source has a path. This must run before the value is
  // set below.
  EXPECT_EQ(GetLanguageResourcePath("", "Kelvor"), "");
  ASSERT_TRUE(SetSelectedLanguage("Kelvor", "\\_Disk\\Dutch_Language.dll"));
  EXPECT_EQ(GetLanguageResourcePath("", "Kelvor"), "\\_Disk\\Dutch_Language.dll");
  // The stored Dutch package is still there; the command line's path wins over it.
  EXPECT_EQ(GetLanguageResourcePath("\\Res\\Spanish_Language.dll", "Kelvor"), "\\Res\\Spanish_Language.dll");
}

// Puts the program's root folder inside the temporary tree. The root is a process-wide setting, so
// it is saved and put back, and the teardown undoes the steps in reverse order.
class ReportTemplates : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    CTempRootTest::SetUp();
    m_savedRoot = GetRootFolder();
    SetRootFolder("\\JXData");
  }
  void TearDown() override {
    SetRootFolder(m_savedRoot);
    CTempRootTest::TearDown();
  }
  std::string m_savedRoot;
};

TEST_F(ReportTemplates, SearchOrderLanguageFirstAndTextForm) {
  // The literal is split after the byte order mark because a hex escape takes as many hex digits
  // as follow, and the "f" of "french" is one.
  WriteHost("JXData/Designs/Pad/Compactor.french.rpt", "\xEF\xBB\xBF" "french\r\nline\r\n");
  WriteHost("JXData/Designs/Pad/Compactor.rpt", "generic");
  WriteHost("JXData/_Storage Card/Compactor.rpt", "card");
  WriteHost("JXData/_Disk/Templates/Summary.rpt", "disk");
  // A folder with the template's name sits on the card, which is searched before the disk, so the
  // search has to pass over it to reach the real file.
  MakeFolder("JXData/_Storage Card/Summary.rpt");
  const std::string design = "\\JXData\\Designs\\Pad\\pad.dxf";

  // The byte order mark is gone and each CR LF has become a single LF.
  EXPECT_EQ(FindReportTemplate("Compactor", "french", design), "french\nline\n");
  // No english file exists, so the search falls back to the plain name in the design's folder
  // before it tries the card.
  EXPECT_EQ(FindReportTemplate("Compactor", "english", design), "generic");
  EXPECT_EQ(FindReportTemplate("Compactor", "", ""), "card") << "no design: the card comes first";
  EXPECT_EQ(FindReportTemplate("Summary", "", design), "disk") << "a folder named like the file is skipped";
  EXPECT_EQ(FindReportTemplate("Missing", "french", design), "");
}

// A template is UTF-8: a byte that starts no valid sequence reads as U+FFFD (EF BF BD), valid
// multi-byte characters are kept as they are.
TEST_F(ReportTemplates, InvalidBytesBecomeTheReplacementCharacter) {
  // The literal is broken after the FF byte, since the "b" would otherwise be read as another
  // digit of the escape.
  WriteHost("JXData/_Storage Card/Compactor.rpt",
            "a\xFF"
            "b \xC3\xA9t\xC3\xA9\r\n");
  EXPECT_EQ(FindReportTemplate("Compactor", "", ""),
            "a\xEF\xBF\xBD"
            "b \xC3\xA9t\xC3\xA9\n");
}

// Each candidate is named in the log as it is looked at, the one read once more.
TEST_F(ReportTemplates, TheSearchLogsEveryCandidateInOrder) {
  WriteHost("JXData/_Disk/Templates/Compactor.rpt", "disk");
  CTraceCapture trace;
  EXPECT_EQ(FindReportTemplate("Compactor", "french", "\\JXData\\Designs\\Pad\\pad.dxf"), "disk");
  std::vector<std::string> checked;
  // The path starts 4 characters after the position of " at " and runs to the last character that
  // is no line end. Its length is last - (at + 4) + 1, which is last - at - 3.
  for (const std::string& line : trace.Matching("Checking for report template at "))
    checked.push_back(line.substr(line.find(" at ") + 4, line.find_last_not_of("\r\n") - line.find(" at ") - 3));
  // In each folder the language's file comes before the plain one; the folders go from the
  // design's to the card to the disk's templates. Only the last candidate exists, so the whole
  // list is walked.
  EXPECT_EQ(checked,
            (std::vector<std::string>{
                "\\JXData\\Designs\\Pad\\Compactor.french.rpt", "\\JXData\\Designs\\Pad\\Compactor.rpt",
                "\\JXData\\_Storage Card\\Compactor.french.rpt", "\\JXData\\_Storage Card\\Compactor.rpt",
                "\\JXData\\_Disk\\Templates\\Compactor.french.rpt", "\\JXData\\_Disk\\Templates\\Compactor.rpt"}));
  EXPECT_TRUE(trace.Contains("Loading report template from \\JXData\\_Disk\\Templates\\Compactor.rpt"));
}

}  // namespace
