/*
 * Checks the preset reader on real files in a temporary folder and on documents in memory. The
 * fixture points the system root at that folder, so the reader's "\\Primary" and "\\Disk\\psf"
 * paths lead to what Write has put there. The PresetLists tests skip files altogether: they parse
 * strings and check the lists built from them, and the word tables.
 */
#include "Kelvor/machine/PartialSettingsReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SharedLib/testing/TraceCapture.h"
#include "host/file/SystemRoot.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {
// Two machines under a category spelled in lower case, which must still be accepted. The first has
// a default and an English name, a plain value and a nested one; the second has a type word
// missing from the table and no name at all.
const char* const kDocument =
    "<?xml version=\"1.0\"?>\n"
    "<partialsettings><category type=\"zaz model\">"
    "<machine type=\"Rubber Tire Dozer\" reference=\"R1\">"
    "<displayname language=\"\">Standard</displayname>"
    "<displayname language=\"eng\">English</displayname>"
    "<regkey name=\"Machine\\Controls\\ValveType\" type=\"UINT8\">6</regkey>"
    "<regkey name=\"Operation\\ValveCal\\X\" type=\"valvecal\"><Valve Mask=\"1\" SerialNumber=\"7\" Time=\"0\"/></regkey>"
    "</machine>"
    "<machine type=\"rubber tyre dozer\"/>"
    "</category></partialsettings>\n";

class PresetFiles : public ::testing::Test {
 protected:
  // The previous root is saved before it is replaced, and the destructor puts it back before the
  // temporary folder's member is destroyed.
  PresetFiles() : m_previousRoot(host::GetSystemRoot()) {
    host::SetSystemRoot(m_hive.Folder());
    std::filesystem::create_directories(m_hive.Folder() + "/Primary");
    std::filesystem::create_directories(m_hive.Folder() + "/Disk/psf");
  }
  ~PresetFiles() override { host::SetSystemRoot(m_previousRoot); }

  // Scrambling uses the key in force at the time of the call, so a test that needs another key
  // must set it before writing.
  void Write(const std::string& relative, std::string bytes, bool scramble) {
    std::vector<char> data(bytes.begin(), bytes.end());
    if (scramble) ScramblePresetBytes(data);
    std::ofstream(m_hive.Folder() + "/" + relative, std::ios::binary).write(data.data(), data.size());
  }

  CTraceCapture m_log;
  CTemporaryHive m_hive;
  std::string m_previousRoot;
  CPartialSettingsReader m_reader;
};

TEST_F(PresetFiles, ScrambledFilesAreReadAndDuplicatesComeFromThePrimaryFolder) {
  Write("Primary/a.psf", kDocument, true);
  // Unreadable on purpose: Load returning true shows that the duplicate was skipped by name
  // without being parsed.
  Write("Disk/psf/a.psf", "rubbish", false);
  Write("Disk/psf/b.psf", kDocument, true);
  Write("Disk/psf/c.txt", kDocument, true);
  EXPECT_TRUE(m_reader.Load("\\Disk\\psf", "\\Primary", false, "psf"));
  EXPECT_EQ(m_reader.GetFileList(), (std::vector<std::string>{"\\Primary\\a.psf", "\\Disk\\psf\\b.psf"}));
  EXPECT_EQ(m_log.Count("Duplicate PSF file (a.psf) detected - using external flash version"), 1u);
  // Two files with two machines each; c.txt does not match the extension.
  ASSERT_EQ(m_reader.GetMachines().size(), 4u);
  const auto& machine = *m_reader.GetMachines()[0];
  EXPECT_EQ(machine.m_strReference, "R1");
  ASSERT_EQ(machine.m_registryValues.size(), 2u);
  EXPECT_EQ(machine.m_registryValues[0].m_nType, 3);
  EXPECT_EQ(machine.m_registryValues[0].m_strValue, "6");
  EXPECT_EQ(machine.m_registryValues[1].m_nType, 11);
  EXPECT_EQ(machine.m_registryValues[1].m_strValue, "<Valve Mask=\"1\" SerialNumber=\"7\" Time=\"0\"/>");
  EXPECT_EQ(m_reader.GetMessageText(), "");
}

TEST_F(PresetFiles, PlainTextOnlyInDeveloperMode) {
  Write("Primary/a.psf", kDocument, false);
  // The text is recognised as plain but scrambled before parsing, hence the refusal with the kind
  // "Plain Text".
  EXPECT_FALSE(m_reader.Load("\\Disk\\psf", "\\Primary", false, "psf"));
  EXPECT_EQ(m_reader.GetMessageText(), "XML bad Filename:\\Primary\\a.psf, Plain Text\r\n");
  EXPECT_TRUE(m_reader.GetMachines().empty());
  // The same reader is used again. Load clears the earlier results, so just the two machines of
  // this pass are counted.
  EXPECT_TRUE(m_reader.Load("\\Disk\\psf", "\\Primary", true, "psf"));
  EXPECT_EQ(m_reader.GetMachines().size(), 2u);
}

TEST_F(PresetFiles, MalformedOrTruncatedFilesAreRefusedAndTheOthersLoad) {
  const std::string document = kDocument;
  Write("Primary/cut.psf", document.substr(0, document.size() / 2), true);
  Write("Primary/good.psf", document, true);
  Write("Primary/other.psf",
        "<?xml version=\"1.0\"?><partialsettings><category type=\"Other\"><machine type=\"dozer\"/></category>"
        "</partialsettings>",
        true);
  EXPECT_FALSE(m_reader.Load("\\Disk\\psf", "\\Primary", false, "psf"));
  // Both come from good.psf: the cut document fails in the parser, and the other one is
  // well-formed but has a category that is not accepted.
  EXPECT_EQ(m_reader.GetMachines().size(), 2u);
  EXPECT_NE(m_reader.GetMessageText().find("XML bad Filename:\\Primary\\cut.psf, Encrypted"), std::string::npos);
  EXPECT_NE(m_reader.GetMessageText().find("XML bad Filename:\\Primary\\other.psf, Encrypted"), std::string::npos);
  EXPECT_TRUE(m_log.Contains("PSF file \\Primary\\cut.psf refused (Encrypted): not well-formed XML"));
  EXPECT_TRUE(m_log.Contains("PSF file \\Primary\\other.psf refused (Encrypted): no category of an accepted type"));
}

TEST_F(PresetFiles, TheKeyIsASetting) {
  SetPresetFileKey("AnotherK1");
  Write("Primary/a.psf", kDocument, true);
  EXPECT_TRUE(m_reader.Load("", "\\Primary", false, "psf"));
  // An empty key brings back the default. The file written with the other key then no longer
  // parses, and later tests find the usual key again.
  SetPresetFileKey("");
  EXPECT_EQ(GetPresetFileKey(), kDefaultPresetFileKey);
  EXPECT_FALSE(m_reader.Load("", "\\Primary", false, "psf"));
}

TEST(PresetLists, DisplayNamesByLanguageOneEntryPerName) {
  CPartialSettingsReader reader;
  ASSERT_TRUE(reader.ParseStoredDocument(kDocument));
  ASSERT_TRUE(reader.AppendStoredDocument(
      "<partialsettings><category type=\"ZAZ Options\"><machine type=\"dozer\"><displayname>Beta</displayname>"
      "</machine><machine type=\"dozer\"><displayname>beta</displayname></machine><machine type=\"dozer\">"
      "<displayname>Alpha</displayname></machine></category></partialsettings>"));
  // A refused document adds nothing, so the five machines parsed so far remain for the lists
  // below.
  EXPECT_FALSE(reader.ParseDocument("<partialsettings><category type=\"Other\"/></partialsettings>"));

  std::vector<CPresetListEntry> models, options;
  uint16_t counter = 1;
  BuildPresetLists(reader.GetMachines(), 29, "ENG", &models, &options, &counter);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].m_strDisplayName, "English");
  EXPECT_EQ(models[0].m_wEntryNumber, 1);
  EXPECT_TRUE(options.empty());
  models.clear();
  // The counter goes on from the previous call: this entry gets 2, although the list was cleared.
  BuildPresetLists(reader.GetMachines(), 29, "deu", &models, nullptr, &counter);
  EXPECT_EQ(models[0].m_strDisplayName, "Standard");
  models.clear();
  BuildPresetLists(reader.GetMachines(), 34, "deu", &models, nullptr, &counter);
  ASSERT_EQ(models.size(), 1u);  // the "tyre" spelling is a generic machine
  EXPECT_EQ(models[0].m_strDisplayName, "");

  // "Beta" is numbered 4, "beta" is dropped as the same name, and "Alpha" gets 5. Sorting then
  // puts Alpha first, so the numbers here run 5, 4.
  BuildPresetLists(reader.GetMachines(), 23, "eng", nullptr, &options, &counter);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].m_strDisplayName, "Alpha");
  EXPECT_EQ(options[1].m_strDisplayName, "Beta");
}

TEST(PresetLists, TheMachinesOfADocumentShareOneCopyOfIt) {
  // A copy for each machine made a preset file of 200 KB with 20000 machines take 4 GB.
  std::string text = "<partialsettings><category type=\"ZAZ Model\">";
  for (int i = 0; i < 1000; ++i) text += "<machine/>";
  text += "</category></partialsettings>";
  CPartialSettingsReader reader;
  ASSERT_TRUE(reader.ParseStoredDocument(text));
  ASSERT_EQ(reader.GetMachines().size(), 1000u);
  const auto& first = reader.GetMachines().front()->m_pSourceDocument;
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, text);
  // Compares the pointers and not the text, so equal but separate copies would fail.
  for (const auto& machine : reader.GetMachines()) EXPECT_EQ(machine->m_pSourceDocument, first);
}

TEST(PresetLists, Words) {
  EXPECT_EQ(MachineTypeFromWord("MILLER PLANER"), 36);
  EXPECT_EQ(MachineTypeFromWord("ashphalt-compactor"), 39);
  EXPECT_EQ(MachineTypeFromWord(""), 34);
  EXPECT_EQ(RegistryValueTypeFromWord("AppSetting"), 12);
  // A word outside the table gives 0, which is none of the listed codes.
  EXPECT_EQ(RegistryValueTypeFromWord("long"), 0);
}
}  // namespace
