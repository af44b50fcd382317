#include "SharedLib/xml/BackedUpXmlDocument.h"

#include <gtest/gtest.h>

#include "host/file/testing/TempRoot.h"

class BackedUpXmlDocumentTest : public host::testing::CTempRootTest {
 protected:
  void Save(const char* value) {
    CBackedUpXmlDocument doc("\\sync.xml");
    doc.CreateRoot("Sync")->SetAttribute("v", value);
    ASSERT_TRUE(doc.SaveWithBackup());
  }
  static std::string Load(CBackedUpXmlDocument& doc) {
    tinyxml2::XMLElement* root = doc.LoadWithBackup();
    return root && root->Attribute("v") ? root->Attribute("v") : "<none>";
  }
};

TEST_F(BackedUpXmlDocumentTest, SavesRotateThroughTmpAndOld) {
  CBackedUpXmlDocument empty("\\sync.xml");
  EXPECT_EQ(empty.LoadWithBackup(), nullptr);
  Save("1");
  EXPECT_FALSE(Exists("sync.xml.old"));
  EXPECT_EQ(ReadHost("sync.xml").rfind("<?xml version=\"1.0\"?>", 0), 0u);
  Save("2");
  EXPECT_FALSE(Exists("sync.xml.tmp"));
  CBackedUpXmlDocument doc("\\sync.xml");
  EXPECT_EQ(Load(doc), "2");
  EXPECT_FALSE(doc.IsLoadedFromBackup());
  EXPECT_NE(ReadHost("sync.xml.old").find("v=\"1\""), std::string::npos);
}

TEST_F(BackedUpXmlDocumentTest, ADamagedOrMissingMainFileFallsBackToOld) {
  const char* const damaged[] = {
      "<Sync v=\"3\"",  // cut short
      // Text after the root element and a stray end tag: not XML, though the parser lets it
      // through. Taken as the document, it saved as a file that no longer parsed, and every later
      // load went back to ".old" and lost what was saved since.
      "<Sync v=\"3\"/>\nx</Sync>\n",
  };
  for (const char* content : damaged) {
    SCOPED_TRACE(content);
    Save("1");
    Save("2");
    WriteHost("sync.xml", content);
    WriteHost("sync.xml.tmp", "<Sync v=\"stale\"/>");
    CBackedUpXmlDocument doc("\\sync.xml");
    EXPECT_EQ(Load(doc), "1");
    EXPECT_TRUE(doc.IsLoadedFromBackup());
    doc.RootElement()->SetAttribute("v", "4");
    ASSERT_TRUE(doc.SaveWithBackup());
    EXPECT_NE(ReadHost("sync.xml").find("v=\"4\""), std::string::npos);
    EXPECT_NE(ReadHost("sync.xml.old").find("v=\"1\""), std::string::npos);  // the good copy stays
    CBackedUpXmlDocument saved("\\sync.xml");
    EXPECT_EQ(Load(saved), "4");
    EXPECT_FALSE(saved.IsLoadedFromBackup());
  }

  // An interruption after the rotation, before the final rename: only ".old" is there.
  std::filesystem::remove(Host("sync.xml"));
  CBackedUpXmlDocument again("\\sync.xml");
  EXPECT_EQ(Load(again), "1");

  // A save whose temporary cannot be written touches nothing else.
  std::filesystem::remove(Host("sync.xml.tmp"));
  MakeFolder("sync.xml.tmp");
  CBackedUpXmlDocument blocked("\\sync.xml");
  blocked.CreateRoot("Sync");
  EXPECT_FALSE(blocked.SaveWithBackup());
  EXPECT_NE(ReadHost("sync.xml.old").find("v=\"1\""), std::string::npos);
}

// A save from a document that did not load the file (a writer that keeps its content elsewhere)
// drops a damaged main file too, instead of making it the backup.
TEST_F(BackedUpXmlDocumentTest, ASaveNeverMakesADamagedMainFileTheBackup) {
  Save("1");
  Save("2");
  WriteHost("sync.xml", "<Sync v=\"2");
  Save("3");
  EXPECT_NE(ReadHost("sync.xml.old").find("v=\"1\""), std::string::npos);
  CBackedUpXmlDocument doc("\\sync.xml");
  EXPECT_EQ(Load(doc), "3");
  Save("4");  // a main file that loads still becomes the backup
  EXPECT_NE(ReadHost("sync.xml.old").find("v=\"3\""), std::string::npos);
}

// With no main file and a document that did not load ".old", the save rotates nothing in: the
// older copy goes, so that a damaged new file never falls back to content older than the last
// save.
TEST_F(BackedUpXmlDocumentTest, ASaveWithNoMainFileLeavesNoOlderCopy) {
  WriteHost("sync.xml.old", "<Sync v=\"stale\"/>");
  Save("1");
  EXPECT_FALSE(Exists("sync.xml.old"));
  WriteHost("sync.xml", "<Sync v=\"1");
  CBackedUpXmlDocument doc("\\sync.xml");
  EXPECT_EQ(Load(doc), "<none>");

  // A text saved the same way.
  std::filesystem::remove(Host("sync.xml"));
  WriteHost("sync.xml.old", "<Sync v=\"stale\"/>");
  CBackedUpXmlDocument text("\\sync.xml");
  ASSERT_TRUE(text.SaveTextWithBackup("<Sync v=\"2\"/>"));
  EXPECT_FALSE(Exists("sync.xml.old"));
  EXPECT_EQ(ReadHost("sync.xml"), "<Sync v=\"2\"/>");
}

TEST_F(BackedUpXmlDocumentTest, AStaleTemporaryIsNeverReadAndTheNextSaveReplacesIt) {
  WriteHost("sync.xml.tmp", "<Sync v=\"half\"/>");
  CBackedUpXmlDocument doc("\\sync.xml");
  EXPECT_EQ(doc.LoadWithBackup(), nullptr);
  Save("3");
  EXPECT_FALSE(Exists("sync.xml.tmp"));
  CBackedUpXmlDocument again("\\sync.xml");
  EXPECT_EQ(Load(again), "3");
}
