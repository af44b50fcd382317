// Preset documents: every word of the machine type and value type tables, what a document must
// hold to be accepted, and how the preset lists are named, numbered and sorted.
#include <gtest/gtest.h>

#include "Kelvor/machine/PartialSettingsReader.h"

namespace {

// Pins the two word lookups to fixed numbers, so a renumbered code or a dropped word fails here.
TEST(PresetWordTables, EveryWord) {
  // Letter case is ignored, but the rest must match exactly: "dozer" gives 23, while "dozer " with
  // a trailing space gives 34, as do "rubber tyre dozer" and "asphalt-compactor". The spelling
  // with the extra H is the one that yields 39.
  const std::pair<const char*, int> machines[] = {
      {"dozer", 23},          {"Grader", 24},        {"soil-compactor", 32},    {"ASHPHALT-COMPACTOR", 39},
      {"excavator", 25},      {"motor scraper", 26}, {"towed scraper", 27},     {"carry-all scraper", 28},
      {"wheel loader", 30},   {"wheel tractor", 31}, {"Rubber Tire Dozer", 29}, {"rubber tyre dozer", 34},
      {"backhoe loader", 37}, {"miller planer", 36}, {"asphalt-compactor", 34}, {"dozer ", 34},
  };
  // All rows share one expectation, so the word is streamed to show which row failed.
  for (const auto& [word, type] : machines) EXPECT_EQ(MachineTypeFromWord(word), type) << word;
  // Known words map to 1 through 12 whatever their case; "int64" and the empty word both give 0.
  const std::pair<const char*, int> values[] = {
      {"float", 1}, {"DOUBLE", 2}, {"uint8", 3}, {"uint16", 4},    {"uint32", 5},      {"int8", 6},  {"Int16", 7},
      {"int32", 8}, {"string", 9}, {"bool", 10}, {"ValveCal", 11}, {"appsetting", 12}, {"int64", 0}, {"", 0},
  };
  for (const auto& [word, code] : values) EXPECT_EQ(RegistryValueTypeFromWord(word), code) << word;
}

TEST(PresetDocuments, WhatIsAccepted) {
  // The machine count is checked for refused documents too: they must leave no records behind.
  struct Case {
    const char* document;
    bool accepted;
    size_t machines;
  };
  const Case cases[] = {
      {"<partialsettings><category type=\"zaz options\"><machine type=\"dozer\"/></category></partialsettings>", true,
       1},
      {"<partialsettings><category type=\"ZAZ Model\"><machine/><machine/></category>"
       "<category type=\"ZAZ Model\"><machine/></category></partialsettings>",
       true, 2},  // only the first category is read
      {"<partialsettings><category type=\"Other\"><machine/></category></partialsettings>", false, 0},
      {"<settings><category type=\"ZAZ Model\"><machine/></category></settings>", false, 0},
      {"<partialsettings><category type=\"ZAZ Model\"><machine></category></partialsettings>", false, 0},
      {"<partialsettings/>", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // A new reader for each row keeps the machines of one document out of the count of the next.
    CPartialSettingsReader reader;
    EXPECT_EQ(reader.ParseDocument(c.document), c.accepted);
    EXPECT_EQ(reader.GetMachines().size(), c.machines);
  }
}

TEST(PresetDocuments, RecordsKeepNamesValuesAndTheValveTableMarkup) {
  CPartialSettingsReader reader;
  ASSERT_TRUE(reader.ParseDocument(
      "<partialsettings><category type=\"ZAZ Model\">"
      "<machine type=\"grader\" reference=\"G-1\">"
      "<displayname language=\"\">Plain</displayname><displayname language=\"eng\">English</displayname>"
      "<regkey name=\"Machine\\Controls\\ValveModule\" type=\"uint8\">4</regkey>"
      "<regkey name=\"Machine\\Controls\\Cal%DATE%\" type=\"valvecal\"><Valve Mask=\"1\" SerialNumber=\"7\" "
      "Time=\"3\"/></regkey>"
      "</machine></category></partialsettings>"));
  // This has to be an ASSERT, because the next line dereferences the first record.
  ASSERT_EQ(reader.GetMachines().size(), 1u);
  const CPartialSettingsMachine& m = *reader.GetMachines()[0];
  EXPECT_EQ(m.m_strCategory, "ZAZ Model");
  EXPECT_EQ(m.m_strMachineType, "grader");
  EXPECT_EQ(m.m_strReference, "G-1");
  ASSERT_EQ(m.m_displayNames.size(), 2u);
  // The pair holds the text first and the language second, the reverse of their order in the
  // markup.
  EXPECT_EQ(m.m_displayNames[1], (std::pair<std::string, std::string>{"English", "eng"}));
  ASSERT_EQ(m.m_registryValues.size(), 2u);
  EXPECT_EQ(m.m_registryValues[0].m_strName, "Machine\\Controls\\ValveModule");
  EXPECT_EQ(m.m_registryValues[0].m_strValue, "4");
  EXPECT_EQ(m.m_registryValues[0].m_nType, 3);
  // Code 11 is the valvecal type, whose value is kept as the markup of its child element instead
  // of plain text. The checks below look for fragments only, so the exact spacing of that markup
  // stays open.
  EXPECT_EQ(m.m_registryValues[1].m_nType, 11);
  EXPECT_NE(m.m_registryValues[1].m_strValue.find("<Valve"), std::string::npos) << m.m_registryValues[1].m_strValue;
  EXPECT_NE(m.m_registryValues[1].m_strValue.find("SerialNumber=\"7\""), std::string::npos);
}

// Five machines go in and three entries come out. The grader is left out by type, and "ALPHA" is
// dropped because it differs from "Alpha" only in case. The first machine has no "eng" name and
// takes its first name without a language, "beta"; the second is listed by its "eng" name, not by
// the "ENG" or plain one before it.
TEST(PresetLists, NamedByLanguageNumberedInOrderAndSortedByCharacterCode) {
  CPartialSettingsReader reader;
  ASSERT_TRUE(reader.ParseDocument(
      "<partialsettings><category type=\"ZAZ Model\">"
      "<machine type=\"dozer\"><displayname language=\"\">beta</displayname>"
      "<displayname language=\"\">ignored</displayname></machine>"
      "<machine type=\"dozer\"><displayname language=\"ENG\">first</displayname>"
      "<displayname language=\"\">plain</displayname><displayname language=\"eng\">Alpha</displayname></machine>"
      "<machine type=\"dozer\"><displayname language=\"eng\">ALPHA</displayname></machine>"
      "<machine type=\"grader\"><displayname language=\"\">grader one</displayname></machine>"
      "<machine type=\"dozer\"/>"
      "</category></partialsettings>"));
  std::vector<CPresetListEntry> models;
  // The counter is passed in and out: it gives the first number and ends at the next free one.
  uint16_t counter = 1;
  BuildPresetLists(reader.GetMachines(), 23, "eng", &models, nullptr, &counter);
  ASSERT_EQ(models.size(), 3u);
  // Sorted by character code: "" < "Alpha" < "beta".
  EXPECT_EQ(models[0].m_strDisplayName, "");
  EXPECT_EQ(models[1].m_strDisplayName, "Alpha");
  // Numbers follow document order, not sorted order: "beta" comes first in the document and keeps
  // 1 although it sorts last.
  EXPECT_EQ(models[1].m_wEntryNumber, 2);
  EXPECT_EQ(models[2].m_strDisplayName, "beta");
  EXPECT_EQ(models[2].m_wEntryNumber, 1);
  EXPECT_EQ(models[0].m_wEntryNumber, 3);
  // Three entries took 1 to 3, so the skipped machines used up no number.
  EXPECT_EQ(counter, 4);
  for (const auto& entry : models) EXPECT_EQ(entry.m_nMachineType, 23);
}

}  // namespace
