/*
 * Tests the loading and sorting of receiver files without opening the dialog. The fixture points
 * the system root at a temporary folder, so the "\Storage" paths land there, and WriteFile makes
 * real files with the program's writer. Tests then call LoadReceiverConfigurationFile and check
 * registry entries, log lines and the published change, or call SortReceiverRecords directly where
 * no file is needed.
 */
#include "Kelvor/wizard/SelectConfigurationDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/AppFile.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "host/file/Path.h"
#include "host/file/SystemRoot.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"

namespace {

// The data counts up from 0x10, so Record(1, 6) holds 10 to 15 in hex. None of these equals the 0,
// 1 or 2 that sorting writes, so each byte it sets shows up as a change.
CReceiverConfigurationRecord Record(int type, int length) {
  std::vector<BYTE> data(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) data[i] = static_cast<BYTE>(0x10 + i);
  return CReceiverConfigurationRecord(static_cast<BYTE>(type), data);
}

// A grader's settings and a storage folder below a temporary root.
class ReceiverFiles : public ::testing::Test {
 protected:
  ReceiverFiles() : m_registry(24) {
    // The root is shared by the whole process, so the old one is kept here and put back by the
    // destructor; otherwise later tests would run in this folder.
    m_previousRoot = host::GetSystemRoot();
    host::SetSystemRoot(m_registry.Folder());
    std::filesystem::create_directories(host::MapPath("\\Storage"));
  }
  ~ReceiverFiles() override { host::SetSystemRoot(m_previousRoot); }

  CKelvorRegKey& Navigation() { return *GetSectionKey(ESection::eNavigation); }
  CKelvorRegKey& Application() { return *GetSectionKey(ESection::eCommonApplication); }
  // The file as the program's own writer makes it.
  void WriteFile(const std::string& title, const std::vector<CReceiverConfigurationRecord>& records) {
    // The writer takes its records from the navigation settings, so they pass through the CSIB
    // entry whatever their type. The entry is emptied afterwards; otherwise records left there
    // could be mistaken for the result of a load.
    Navigation().SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, records, eLogNever);
    ASSERT_TRUE(CAppFileWriter(&Navigation()).WriteAppFile("\\Storage\\" + title + ".cfg"));
    Navigation().SetReceiverConfigurationRecords(regid::Navigation::CSIBConfigurationRecords, {}, eLogNever);
  }
  std::vector<CReceiverConfigurationRecord> Stored(CKelvorRegKey& key, const CRegEntryID& id) {
    return key.GetReceiverConfigurationRecords(id);
  }

  CMachineTestRegistry m_registry;
  std::string m_previousRoot;
};

TEST_F(ReceiverFiles, ACSIBOnlyFileStoresItsRecordsAndClearsBothUserEntries) {
  // A user record stored beforehand shows that the load really clears the entry. The type 3 record
  // in the file is an ignored type, so two CSIB records remain.
  Application().SetReceiverConfigurationRecords(regid::CommonApplication::UserConfigurationRecords, {Record(2, 3)},
                                                eLogNever);
  WriteFile("CSIB", {Record(15, 4), Record(15, 9), Record(3, 2)});
  // Created before the load, so that it is there when the change is published.
  CPublishedMessages<CSimpleMessage<EConfigurationChange, unsigned int>> changes;
  EXPECT_EQ(LoadReceiverConfigurationFile("\\Storage", "CSIB"), EReceiverFileResult::eStored);
  EXPECT_EQ(Stored(Navigation(), regid::Navigation::CSIBConfigurationRecords),
            (std::vector<CReceiverConfigurationRecord>{Record(15, 4), Record(15, 9)}));
  EXPECT_TRUE(Stored(Application(), regid::CommonApplication::UserConfigurationRecords).empty());
  EXPECT_TRUE(Stored(Application(), regid::CommonApplication::ExtraUserConfigurationRecords).empty());
  EXPECT_EQ(m_registry.Log().Count("contained no user records...old registry entries deleted"), 1u);
  // Stops the test if no message came, as the next line uses the pointer.
  ASSERT_NE(changes.WaitFor(1), nullptr);
  EXPECT_EQ(static_cast<int>(changes.WaitFor(1)->GetEvent()), 37);
}

TEST_F(ReceiverFiles, EightUserRecordsStoreThreeAndThreeAndDropTwo) {
  std::vector<CReceiverConfigurationRecord> records;
  // None of these types is ignored, CSIB (15) or General Controls (1), so the records arrive
  // unchanged. Types 2, 4 and 5 go to the first entry, 6, 7 and 9 to the second, and 11 and 12 are
  // dropped.
  for (int type : {2, 4, 5, 6, 7, 9, 11, 12}) records.push_back(Record(type, 2));
  WriteFile("EIGHT", records);
  EXPECT_EQ(LoadReceiverConfigurationFile("\\Storage", "EIGHT"), EReceiverFileResult::eStored);
  EXPECT_EQ(Stored(Application(), regid::CommonApplication::UserConfigurationRecords),
            (std::vector<CReceiverConfigurationRecord>(records.begin(), records.begin() + 3)));
  EXPECT_EQ(Stored(Application(), regid::CommonApplication::ExtraUserConfigurationRecords),
            (std::vector<CReceiverConfigurationRecord>(records.begin() + 3, records.begin() + 6)));
  EXPECT_EQ(m_registry.Log().Count("contained more than six user records...some records have been discarded"), 1u);
}

TEST_F(ReceiverFiles, GeneralControlsRecordsGetTheirBytesAndShortOnesAreDropped) {
  // Length 5 has no byte at index 5 and is dropped with a log line; length 6 gets two bytes set,
  // and length 7 also has index 6 cleared, from 16 hex to 0.
  const SReceiverRecordLists lists = SortReceiverRecords({Record(1, 5), Record(1, 6), Record(1, 7)});
  ASSERT_EQ(lists.m_user.size(), 2u);
  CReceiverConfigurationRecord six = Record(1, 6);
  six.m_abData[1] = 2;
  six.m_abData[5] = 1;
  EXPECT_EQ(lists.m_user[0], six);
  CReceiverConfigurationRecord seven = Record(1, 7);
  seven.m_abData[1] = 2;
  seven.m_abData[5] = 1;
  seven.m_abData[6] = 0;
  EXPECT_EQ(lists.m_user[1], seven);
  EXPECT_EQ(m_registry.Log().Count("General Controls record illegal length...ignoring"), 1u);
}

// The record types the receiver takes elsewhere are left out and do not count as user records.
TEST_F(ReceiverFiles, IgnoredRecordTypesTakeNoUserPlace) {
  std::vector<CReceiverConfigurationRecord> records;
  // The ignored types come first, so one that slipped through would take m_user[0] and push the
  // last of the six real user records into the dropped count.
  for (const int type : {0, 3, 8, 10, 16, 32, 33, 34, 36}) records.push_back(Record(type, 4));
  for (const int type : {2, 4, 5, 6, 7, 9}) records.push_back(Record(type, 4));
  // A CSIB record goes to its own list, so it does not raise the dropped count even though both
  // user lists are full.
  records.push_back(Record(15, 4));
  const SReceiverRecordLists lists = SortReceiverRecords(records);
  ASSERT_EQ(lists.m_user.size(), 3u);
  ASSERT_EQ(lists.m_extraUser.size(), 3u);
  EXPECT_EQ(lists.m_user[0].m_bType, 2);
  EXPECT_EQ(lists.m_extraUser[2].m_bType, 9);
  EXPECT_EQ(lists.m_nDropped, 0);
  ASSERT_EQ(lists.m_csib.size(), 1u);
}

TEST_F(ReceiverFiles, CorruptLargeOrOutsideFilesAreRefusedAndNothingIsWritten) {
  // This record must still be there at the end, which shows that no refused file reached the user
  // entry.
  Application().SetReceiverConfigurationRecords(regid::CommonApplication::UserConfigurationRecords, {Record(2, 3)},
                                                eLogNever);
  std::ofstream(host::MapPath("\\Storage") + "/BAD.cfg") << "not an application file";
  // One byte over the limit: 1048577 bytes.
  std::ofstream(host::MapPath("\\Storage") + "/BIG.cfg")
      << std::string(CSelectConfigurationDialog::kMaxFileSize + 1, 'x');
  EXPECT_EQ(LoadReceiverConfigurationFile("\\Storage", "BAD"), EReceiverFileResult::eUnreadable);
  EXPECT_EQ(LoadReceiverConfigurationFile("\\Storage", "BIG"), EReceiverFileResult::eUnreadable);
  // The path leads to a file that exists, so it is the title check that refuses it, not a failed
  // open.
  EXPECT_EQ(LoadReceiverConfigurationFile("\\Storage", "..\\Storage\\BAD"), EReceiverFileResult::eRefusedName);
  EXPECT_EQ(Stored(Application(), regid::CommonApplication::UserConfigurationRecords).size(), 1u);
}

}  // namespace
